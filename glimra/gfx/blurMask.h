#pragma once

// Internal to the canvas layer: Gaussian blur of alpha masks. Cairo has none.

#include "glimra/gfx/cairoHandles.h"

#include <cstdint>
#include <vector>

namespace glimra::gfx {

/**
 * Blurs an 8-bit alpha mask in place with an approximate Gaussian of standard
 * deviation `sigma`: three box passes per direction. Pixels beyond the edges
 * count as transparent, so the mask must have room for the spread
 * (`blurPadding`).
 */
void blurAlphaMask(std::uint8_t* data, int width, int height, int stride, float sigma);

/** How far a blur of `sigma` spreads beyond the shape, in whole pixels. */
int blurPadding(float sigma);

/** A shape whose blurred mask can be reused: its kind, size, corner radii and pixel phase. */
struct BlurShapeKey {
    enum class Kind : std::uint8_t { Rect, RoundRect, Oval } kind;
    float width, height, rx, ry, sigma;
    std::uint8_t phaseX, phaseY; // the shape's offset into its first pixel, in eighths
    bool stroke;
    float strokeWidth;

    friend bool operator==(const BlurShapeKey&, const BlurShapeKey&) = default;
};

/**
 * Blurred masks of recent shapes, least recently used out. The UI draws the
 * same shadows every frame; blurring them again each time would cost more
 * than the rest of the frame.
 */
class BlurMaskCache {
public:
    static BlurMaskCache& forThisThread();

    /** A new reference to the mask, or null when it is not cached. */
    cairo_surface_t* find(const BlurShapeKey& key);
    void insert(const BlurShapeKey& key, cairo_surface_t* mask);

    static constexpr std::size_t capacity = 64;
    static constexpr std::size_t byteBudget = 16u << 20; // a few window-sized shadows

private:
    struct Entry {
        BlurShapeKey key;
        CairoSurface mask;
    };
    std::vector<Entry> m_entries; // most recently used last
};

} // namespace glimra::gfx
