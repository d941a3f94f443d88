#pragma once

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

} // namespace glimra::gfx
