// The conflict-marker parser and writer on the texts git writes, and on the
// texts it does not: markers that are not markers, conflicts never closed,
// CRLF and mixed endings, missing final newlines, markers of another length
// than the path's conflict-marker-size, bytes that are not UTF-8.

#include "desktop/conflicts/conflictMarkers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace vantor::desktop;
using namespace std::string_view_literals;

namespace {

using Lines = std::vector<std::string>;

/** The blocks in a compact form: "common:a|b" or "conflict:a|b/c". */
std::vector<std::string> describe(const ConflictFile& file)
{
    auto join = [](const Lines& lines) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "|" : "") + lines[i];
        return text;
    };
    std::vector<std::string> blocks;
    for (const ConflictBlock& block : file.blocks)
        blocks.push_back(block.kind == ConflictBlock::conflict ? "conflict:" + join(block.ours) + "/" + join(block.theirs)
                                                                : "common:" + join(block.lines));
    return blocks;
}

} // namespace

TEST(ConflictMarkers, ParsesWhatGitWritesAndLeavesLookalikesAsText)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string> blocks;
        bool endsWithNewline;
        int markerSize = defaultConflictMarkerSize; // the path's conflict-marker-size
    };
    const Case cases[] = {
        { "labels on the markers", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic\n", { "conflict:a/b" }, true },
        { "diff3 base section dropped", "<<<<<<< ours\na\n||||||| base\nx\ny\n=======\nb\n>>>>>>> theirs",
          { "conflict:a/b" }, false },
        { "common text around two conflicts", "top\n<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\nmid\n<<<<<<<\n=======\nc\n>>>>>>>\nend\n",
          { "common:top", "conflict:a/b", "common:mid", "conflict:/c", "common:end" }, true },
        { "adjacent conflicts", "<<<<<<<\na\n=======\nb\n>>>>>>>\n<<<<<<<\nc\n=======\nd\n>>>>>>>\n",
          { "conflict:a/b", "conflict:c/d" }, true },
        // Eight brackets, a tab after the marker and an indented marker are ordinary lines.
        { "lookalike markers", "<<<<<<<< x\n<<<<<<<\tx\n  <<<<<<< x\n=======\n>>>>>>>\n",
          { "common:<<<<<<<< x|<<<<<<<\tx|  <<<<<<< x|=======|>>>>>>>" }, true },
        // Conflicts do not nest: an open marker inside a side is that side's text; a second separator is theirs.
        { "nested-looking text", "<<<<<<< a\n<<<<<<< b\nx\n=======\ny\n=======\nz\n>>>>>>> c\n",
          { "conflict:<<<<<<< b|x/y|=======|z" }, true },
        { "a base marker in theirs is text", "<<<<<<<\na\n=======\n||||||| x\n>>>>>>>\n", { "conflict:a/||||||| x" }, true },
        // Never closed: both sides come back as text, the markers are lost.
        { "unclosed conflict", "a\n<<<<<<< HEAD\nb\n=======\nc", { "common:a", "common:b|c" }, false },
        { "empty text", "", {}, true },
        { "one empty line", "\n", { "common:" }, true },
        { "CRLF", "top\r\n<<<<<<< HEAD\r\na\r\n=======\r\nb\r\n>>>>>>> topic\r\n", { "common:top", "conflict:a/b" },
          true },
        { "diff3 base with CRLF",
          "<<<<<<< ours\r\na\r\n||||||| merged common ancestors\r\nx\r\n=======\r\nb\r\n>>>>>>> theirs\r\n",
          { "conflict:a/b" }, true },
        // The close marker is the last line, unterminated, with the carriage return of a CRLF file.
        { "bare close marker ending in CR without a newline", "<<<<<<<\r\na\r\n=======\r\nb\r\n>>>>>>>\r",
          { "conflict:a/b" }, false },
        { "labelled close marker ending in CR without a newline", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic\r",
          { "conflict:a/b" }, false },
        { "mixed endings, the last in CR", "<<<<<<<\na\n=======\r\nb\n>>>>>>>\r", { "conflict:a/b" }, false },
        { "no final newline", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic", { "conflict:a/b" }, false },
        { "labels with spaces", "<<<<<<< HEAD:src/a b.txt\na\n=======\nb\n>>>>>>> topic:src/a b.txt\n",
          { "conflict:a/b" }, true },
        // conflict-marker-size=10: ten-byte markers; seven-byte ones are text of the sides.
        { "marker size 10", "<<<<<<<<<< HEAD\n<<<<<<< x\n==========\n=======\n>>>>>>>>>> topic\n",
          { "conflict:<<<<<<< x/=======" }, true, 10 },
        { "seven-byte markers are text at size 10", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> topic\n",
          { "common:<<<<<<< HEAD|a|=======|b|>>>>>>> topic" }, true, 10 },
        { "ten-byte markers are text at size 7", "<<<<<<<<<<\na\n==========\nb\n>>>>>>>>>>\n",
          { "common:<<<<<<<<<<|a|==========|b|>>>>>>>>>>" }, true },
        { "diff3 base at size 10", "<<<<<<<<<< ours\na\n|||||||||| base\nx\n==========\nb\n>>>>>>>>>> theirs\n",
          { "conflict:a/b" }, true, 10 },
        { "a size that is not positive is 7", "<<<<<<<\na\n=======\nb\n>>>>>>>\n", { "conflict:a/b" }, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConflictFile file = parseConflictMarkers(c.text, c.markerSize);
        EXPECT_EQ(describe(file), c.blocks);
        EXPECT_EQ(file.endsWithNewline, c.endsWithNewline);
    }
}

TEST(ConflictMarkers, TellsWhetherATextStillHoldsAWholeConflict)
{
    struct Case {
        const char* name;
        std::string_view text;
        int markerSize;
        bool holds;
    };
    const Case cases[] = {
        { "resolved text", "a\nb\n", 7, false },
        { "a whole conflict", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n", 7, true },
        { "the last line ends in CR", "<<<<<<<\r\na\r\n=======\r\nb\r\n>>>>>>>\r", 7, true },
        // Longer markers count whatever the file's size: git writes them for conflicts inside a merge base.
        { "nine-byte markers in a side", "x\n<<<<<<<<< base\na\n=========\nb\n>>>>>>>>> other\ny\n", 7, true },
        { "the file's own short size", "<<<\na\n===\nb\n>>>\n", 3, true },
        { "short markers of another size", "<<<\na\n===\nb\n>>>\n", 7, false },
        { "sizes do not mix", "<<<<<<<\na\n========\nb\n>>>>>>>\n", 7, false },
        { "no separator", "<<<<<<<\na\n>>>>>>>\n", 7, false },
        { "never closed", "<<<<<<<\na\n=======\nb\n", 7, false },
        { "a marker followed by a tab", "<<<<<<<\ta\n=======\nb\n>>>>>>>\n", 7, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holdsConflictMarkers(c.text, c.markerSize), c.holds);
    }
}

TEST(ConflictMarkers, ComposesTheChosenSidesInTheFileOwnLineEndings)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<int> choices;
        std::string_view composed;
    };
    const Case cases[] = {
        { "ours", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n", { 1 }, "a\n" },
        { "theirs", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n", { 2 }, "b\n" },
        { "undecided markers normalised", "<<<<<<< HEAD\na\n=======\nb\n>>>>>>> t\n", { 0 },
          "<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs\n" },
        { "undecided diff3 without final newline", "<<<<<<<\na\n|||||||\nx\n=======\nb\n>>>>>>>", {},
          "<<<<<<< ours\na\n=======\nb\n>>>>>>> theirs" },
        { "choices shorter than conflicts", "<<<<<<<\na\n=======\nb\n>>>>>>>\n<<<<<<<\nc\n=======\nd\n>>>>>>>\n", { 2 },
          "b\n<<<<<<< ours\nc\n=======\nd\n>>>>>>> theirs\n" },
        { "empty side chosen", "x\n<<<<<<<\n=======\n>>>>>>>\ny\n", { 1 }, "x\ny\n" },
        // A CRLF file stays CRLF, markers included; resolving one conflict changes no other line.
        { "CRLF file", "top\r\n<<<<<<< HEAD\r\na\r\n=======\r\nb\r\n>>>>>>> t\r\nend\r\n", { 2 }, "top\r\nb\r\nend\r\n" },
        { "CRLF undecided", "<<<<<<< HEAD\r\na\r\n=======\r\nb\r\n>>>>>>> t\r\n", { 0 },
          "<<<<<<< ours\r\na\r\n=======\r\nb\r\n>>>>>>> theirs\r\n" },
        // Mixed endings: each line keeps its own.
        { "mixed endings", "lf\ncrlf\r\n<<<<<<<\na\r\nb\n=======\nc\n>>>>>>>\nlast\r\n", { 1 }, "lf\ncrlf\r\na\r\nb\nlast\r\n" },
        { "no final newline after a chosen side", "x\n<<<<<<<\na\n=======\nb\n>>>>>>>", { 2 }, "x\nb" },
        { "unclosed conflict keeps both sides", "a\n<<<<<<< HEAD\nb\n=======\nc", {}, "a\nb\nc" },
        // Bytes are bytes: Latin-1 text and a lone carriage return pass through.
        { "not UTF-8", "caf\xE9\n<<<<<<<\n\xFF\xFE\n=======\nb\n>>>>>>>\n", { 1 }, "caf\xE9\n\xFF\xFE\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composeMergedText(parseConflictMarkers(c.text), c.choices), c.composed);
    }
}

TEST(ConflictMarkers, AFileWithoutConflictsComposesBackToTheSameBytes)
{
    const std::string_view texts[] = {
        "",
        "\n",
        "a\nb\n",
        "a\r\nb\r\n",
        "a\r\nb\nc\r\n",          // mixed
        "a\nb",                   // no final newline
        "a\r\nb\r",               // an unterminated last line keeps its carriage return
        "a\r\r\n\r\n",            // one CR belongs to the ending, the other to the line
        "=======\n>>>>>>> x\r\n", // a separator and a close marker outside a conflict are text
        "caf\xE9\r\n\x00\x01\n"sv, // not UTF-8, NUL included
    };
    for (std::string_view text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_EQ(composeMergedText(parseConflictMarkers(text), {}), text);
    }
}

TEST(ConflictMarkers, SplitsLinesAndMarkersAsGitWritesThem)
{
    bool endsWithNewline = true;
    const TextLines lines = splitTextLines("a\n\nb", endsWithNewline);
    EXPECT_EQ(lines.lines, (Lines { "a", "", "b" }));
    EXPECT_FALSE(endsWithNewline);

    struct Case {
        std::string_view line;
        bool matches;
    };
    const Case cases[] = { { "<<<<<<<", true }, { "<<<<<<< ours", true }, { "<<<<<<<<", false },
                           { "<<<<<<<\tours", false }, { " <<<<<<<", false }, { "<<<<<<", false } };
    for (const Case& c : cases)
        EXPECT_EQ(matchesMarker(c.line, "<<<<<<<"), c.matches) << c.line;
}

TEST(ConflictMarkers, TellsTextTheViewCanShowFromBytesItCannot)
{
    EXPECT_TRUE(isViewableText(""));
    EXPECT_TRUE(isViewableText("plain\r\ntext ✓ ünïcode\n"));
    EXPECT_FALSE(isViewableText(std::string_view("a\0b", 3))) << "NUL: binary";
    EXPECT_FALSE(isViewableText("caf\xE9\n")) << "Latin-1";
    EXPECT_FALSE(isViewableText("\xC3")) << "a cut sequence";
    EXPECT_FALSE(isViewableText("\x89PNG\r\n\x1A\n"));
}
