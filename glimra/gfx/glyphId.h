#pragma once

#include <cstdint>

namespace glimra::gfx {

/** A glyph's index in its typeface; 0 is the "missing character" glyph. */
using GlyphId = std::uint16_t;

} // namespace glimra::gfx
