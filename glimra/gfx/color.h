#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace glimra::gfx {

/** A colour as 0xAARRGGBB, not premultiplied. */
using Color = std::uint32_t;

constexpr std::uint8_t alphaOf(Color c) { return static_cast<std::uint8_t>(c >> 24); }
constexpr std::uint8_t redOf(Color c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t greenOf(Color c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t blueOf(Color c) { return static_cast<std::uint8_t>(c); }

constexpr Color makeArgb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (Color(a) << 24) | (Color(r) << 16) | (Color(g) << 8) | Color(b);
}

/** The colour with its alpha byte replaced. */
constexpr Color withAlpha(Color c, std::uint8_t alpha) { return (c & 0x00ffffffu) | (Color(alpha) << 24); }

/** Relative luminance as the WCAG defines it, of the opaque colour: 0 black, 1 white. */
inline double relativeLuminance(Color c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(redOf(c)) + 0.7152 * channel(greenOf(c)) + 0.0722 * channel(blueOf(c));
}

/** Contrast between two opaque colours as the WCAG defines it: 1 for equal colours, 21 for black on white. */
inline double contrastRatio(Color a, Color b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace glimra::gfx
