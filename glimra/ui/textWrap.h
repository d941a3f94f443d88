#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glimra::ui {

class TextMeasurer;

/**
 * Text broken into display lines no wider than `maxWidth` as `measure`
 * measures them. The text is cut at line feeds (splitLines) and each line made
 * printable (printableLine); a line too wide breaks at the last space after
 * its first character that fits (the space is dropped), else after the last
 * path separator that fits ('/' or '\\'), else at whole characters, one at
 * least. Empty text gives no lines. Each line keeps the direction of the
 * line of text it was cut from (see inParagraphDirection), however it is laid
 * out: the line that starts with a Hebrew name in an English sentence still
 * reads left to right. The text is laid out once, and each line measured.
 */
std::vector<std::string> wrapText(std::string_view text, float maxWidth, const TextMeasurer& measure);

} // namespace glimra::ui
