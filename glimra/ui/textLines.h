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

/** Columns between tab stops when a tab is expanded for display. */
inline constexpr int tabStopColumns = 4;

/**
 * One line as it is displayed: each tab becomes the spaces up to the next tab
 * stop (counting code points as columns), and every other control character
 * (C0, DEL, C1) is dropped: fonts draw them as boxes. `firstColumn` is the
 * column the text starts at when it is a later piece of a line drawn on its
 * own, so its tabs reach the line's stops. The result has one column per
 * code point, as the line's columns are counted.
 */
std::string printableLine(std::string_view line, int firstColumn = 0);

/** Whether printableLine gives the line back as it is: it holds no control character. */
bool isPrintableLine(std::string_view line);

} // namespace glimra::ui
