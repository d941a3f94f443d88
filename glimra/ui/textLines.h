#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glimra::ui {

/**
 * Cuts text into lines at every line feed. A carriage return right before a
 * line feed, or at the very end, is dropped. The piece after the last line
 * feed is always a line, so empty text gives one empty line and text ending in
 * a line feed ends with an empty line.
 */
std::vector<std::string> splitLines(std::string_view text);

} // namespace glimra::ui
