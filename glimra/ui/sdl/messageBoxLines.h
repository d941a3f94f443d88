#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glimra::ui::sdl {

/**
 * `text` broken into lines of at most `maxCharacters` characters (code
 * points; one at least) for SDL's message box, which breaks its text only at
 * line feeds and is as wide as its longest line. A line too long breaks at
 * the last space that fits (the space is dropped), else after the last path
 * separator ('/' or '\\') that fits, else after its `maxCharacters`th
 * character. Nothing else of the text changes: no word is cut away.
 */
std::string messageBoxLines(std::string_view text, std::size_t maxCharacters);

} // namespace glimra::ui::sdl
