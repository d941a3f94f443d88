#pragma once

// Text in a converted font, for painters that keep a `gfx::ScaledFont` and
// caches of their own (a table's cells, a diff's lines): laid out with the
// per-character fallback that `drawText` has, not through the shared
// text-layout cache. A character the font's typeface lacks comes from a face
// in that typeface's own style, so a bold face's fallback is bold too. Text
// the typeface has whole costs what a layout in it alone costs. Right-to-left
// and complex-script text is laid out and shaped as `drawText` lays it out.
// The fallback is the installed `TextResources`' collection; without one, the
// typeface alone lays the text out. UI thread only.

#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/shapedText.h"

#include <string_view>

namespace glimra::ui {

/** The laid-out text with its advance width; an empty blob for text without glyphs. */
ShapedText layoutWithFallback(std::string_view text, const gfx::ScaledFont& font);
/** The width `layoutWithFallback` gives the text, without laying it out. */
float advanceWithFallback(std::string_view text, const gfx::ScaledFont& font);

} // namespace glimra::ui
