#pragma once

#include "glimra/gfx/fontStyle.h"
#include "glimra/gfx/scaledFont.h"

#include <cstdint>
#include <string>

namespace glimra::ui {

class FontCollection;

/**
 * The framework's description of a font: family, weight, width, slant and
 * size in pixels. A plain value that loads nothing; styles hold them, and the
 * text-layout cache keys on them. It becomes the canvas layer's font,
 * `gfx::ScaledFont` (a typeface at a size), through `toScaledFont`, which
 * asks a font collection for the typeface each time.
 * Values are stored as given; only `fontStyle` pins them to valid ranges.
 */
class Font {
public:
    std::string family; // empty: the application's UI family
    std::int32_t weight = 400; // 400 regular, 600 semibold, 700 bold
    std::int32_t width = 5;    // 1 ultra-condensed … 5 normal … 9 ultra-expanded
    std::int32_t slant = 0;    // 0 upright, 1 italic, 2 oblique
    float size = 13;           // device pixels

    Font() = default;
    Font(std::string family, std::int32_t weight, std::int32_t slant, float size, std::int32_t width = 5)
        : family(std::move(family))
        , weight(weight)
        , width(width)
        , slant(slant)
        , size(size)
    {
    }
    Font(std::string family, const gfx::FontStyle& style, float size)
        : family(std::move(family))
        , weight(style.weight)
        , width(style.width)
        , slant(style.slant)
        , size(size)
    {
    }

    /**
     * Weight pinned to 0..1000, width to 1..9; the slant's low byte read as
     * unsigned, anything above 2 taken as 2 (so -1 becomes oblique).
     */
    gfx::FontStyle fontStyle() const;

    /**
     * The font at its size with the typeface `fonts` matches for it: an empty
     * family stands for the collection's UI family. When no typeface matches
     * (an unknown family), or without a collection, fontconfig's default face
     * for the style is used, so text never disappears for want of a font.
     * Anti-aliased, with subpixel positioning.
     */
    gfx::ScaledFont toScaledFont(FontCollection* fonts) const;
    /** `toScaledFont` with the installed text resources' collection (see TextResources). */
    gfx::ScaledFont toScaledFont() const;

    /** Equal when the family bytes and all four numbers are equal (sizes as floats). */
    friend bool operator==(const Font& a, const Font& b)
    {
        return a.family == b.family && a.weight == b.weight && a.width == b.width && a.slant == b.slant
            && a.size == b.size;
    }
};

} // namespace glimra::ui
