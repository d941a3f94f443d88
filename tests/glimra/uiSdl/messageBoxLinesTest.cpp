// SDL's message box breaks its text only at line feeds and grows as wide as
// its longest line: a start-up failure naming a long path was one line wider
// than the screen. The text is broken for it, and nothing of it is lost.

#include "glimra/ui/sdl/messageBoxLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using glimra::ui::sdl::messageBoxLines;

namespace {

std::size_t characters(const std::string& line)
{
    return std::ranges::count_if(line, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; });
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
        lines.push_back(text.substr(start, feed - start));
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

TEST(MessageBoxLines, BreaksAtSpacesThenAfterPathSeparatorsThenWhereItMust)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t width;
        std::string lines;
    };
    const Case cases[] = {
        { "short enough", "Error: no display", 20, "Error: no display" },
        { "at the last space that fits, dropped", "one two three four", 9, "one two\nthree\nfour" },
        { "a space just past the width", "abcd efgh", 4, "abcd\nefgh" },
        { "a path after its separators", "/home/someone/data/vantor.db", 12, "/home/\nsomeone/\ndata/\nvantor.db" },
        { "a space before a long path", "database /home/someone/vantor.db: locked", 16,
          "database\n/home/someone/\nvantor.db:\nlocked" },
        { "a word longer than a line", "abcdefghij", 4, "abcd\nefgh\nij" },
        { "its own line feeds kept", "first line\n\nthird", 40, "first line\n\nthird" },
        { "a leading space is no place to break", " abcdef", 3, " ab\ncde\nf" },
        { "characters, not bytes", "ééééé ééé", 5, "ééééé\nééé" },
        { "none", "", 10, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(messageBoxLines(c.text, c.width), c.lines);
    }
}

TEST(MessageBoxLines, AFailureNamingALongPathKeepsEveryCharacterInLinesThatFit)
{
    std::string folder = "/home/someone";
    for (int i = 0; i < 12; ++i)
        folder += "/a folder named at length " + std::to_string(i);
    const std::string text = "Error: cannot open settings database " + folder + "/vantor.db: file is not a database";
    const std::string lines = messageBoxLines(text, 50);
    for (const std::string& line : linesOf(lines))
        EXPECT_LE(characters(line), 50u) << line;
    // Only the spaces where lines break are gone: every other character is there, in its order.
    const auto withoutBreaks = [](std::string text) {
        std::erase_if(text, [](char byte) { return byte == ' ' || byte == '\n'; });
        return text;
    };
    EXPECT_EQ(withoutBreaks(lines), withoutBreaks(text));
    EXPECT_GT(std::ranges::count(lines, '\n'), 5);
}
