/*
 * Splits text at line feeds and turns a line into what can be drawn, working on UTF-8 bytes
 * throughout. isPrintableLine and printableLine share two control tests, so a line the first
 * accepts is copied unchanged by the second. A tab counts as a control character in those tests,
 * so printableLine must expand it before it drops the rest.
 */
#include "glimra/ui/textLines.h"

#include <algorithm>

namespace glimra::ui {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    auto add = [&](std::string_view line) {
        // Only one carriage return goes: "a\r\r\n" gives "a\r".
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
    };
    std::size_t start = 0;
    for (std::size_t feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        add(text.substr(start, feed - start));
        start = feed + 1;
    }
    add(text.substr(start));
    return lines;
}

namespace {

// C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
bool isC1Control(std::string_view line, std::size_t i)
{
    return static_cast<unsigned char>(line[i]) == 0xc2 && i + 1 < line.size()
        && static_cast<unsigned char>(line[i + 1]) >= 0x80 && static_cast<unsigned char>(line[i + 1]) <= 0x9f;
}

bool isC0OrDelete(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

} // namespace

bool isPrintableLine(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (isC0OrDelete(static_cast<unsigned char>(line[i])) || isC1Control(line, i))
            return false;
    }
    return true;
}

std::string printableLine(std::string_view line, int firstColumn)
{
    if (isPrintableLine(line))
        return std::string(line);
    std::string shown;
    shown.reserve(line.size());
    int column = std::max(0, firstColumn);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte == '\t') {
            // From 1 to 4, never 0: column 3 takes one space, column 4 takes four.
            const int spaces = tabStopColumns - column % tabStopColumns;
            shown.append(std::size_t(spaces), ' ');
            column += spaces;
            continue;
        }
        if (isC0OrDelete(byte))
            continue;
        if (isC1Control(line, i)) {
            // Skips the second byte as well, which would otherwise be kept as a stray continuation
            // byte.
            ++i;
            continue;
        }
        shown.push_back(char(byte));
        if ((byte & 0xc0) != 0x80)
            ++column; // a lead byte or ASCII starts a code point
    }
    return shown;
}

} // namespace glimra::ui
