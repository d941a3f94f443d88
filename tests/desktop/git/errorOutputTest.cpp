#include "desktop/git/errorOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vantor::desktop::ErrorOutput;

TEST(ErrorOutput, KeepsItsEndsAndSaysWhatItLeftOut)
{
    struct Case {
        const char* name;
        std::vector<std::string> appended; // one append each
        std::string text;
    };
    // Ten bytes kept of each end.
    const Case cases[] = {
        { "nothing", {}, "" },
        { "fits both ends", { "0123456789", "abcdefghij" }, "0123456789abcdefghij" },
        { "one byte too many, the end's first line cut away", { "head line\n", "x", "tail\nlast\n" },
          "head line\n[6 bytes of error output left out]\nlast\n" },
        { "the end in pieces", { "0123456789", "warning: a\n", "warning: b\n", "fatal: c\n" },
          "0123456789\n[22 bytes of error output left out]\nfatal: c\n" },
        { "one large write, the end a whole line", { std::string(100, 'w') + "\nfatal: end" },
          "wwwwwwwwww\n[91 bytes of error output left out]\nfatal: end" },
        { "an end without a line break keeps nothing of it", { "0123456789", std::string(30, 'z') },
          "0123456789\n[30 bytes of error output left out]\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorOutput output(10);
        std::uint64_t written = 0;
        for (const std::string& bytes : c.appended) {
            output.append(bytes);
            written += bytes.size();
        }
        EXPECT_EQ(output.text(), c.text);
        EXPECT_EQ(output.written(), written);
    }
}

TEST(ErrorOutput, HoldsLittleOfAnyAmountWritten)
{
    ErrorOutput output(100);
    std::string line = "warning: one more line of many\n";
    for (int i = 0; i < 100000; ++i)
        output.append(line);
    output.append("fatal: the cause\n");
    const std::string text = output.text();
    EXPECT_LT(text.size(), 300u);
    EXPECT_TRUE(text.starts_with(line));
    EXPECT_TRUE(text.ends_with(line + "fatal: the cause\n")) << text;
    EXPECT_EQ(output.written(), 100000 * line.size() + 17);
}

// A run stopped past its bound says so on one line, quoting the first and the
// last line it wrote that hold more than blanks, as far as they are kept.
TEST(ErrorOutput, TheWordsOfARunStoppedPastItsBoundQuoteItsFirstAndLastLines)
{
    const std::string heading = "git commit was stopped: it wrote more than 4 MiB of error output";
    struct Case {
        const char* name;
        std::size_t keptEachEnd;
        std::vector<std::string> appended;
        std::string words; // after the heading
    };
    const Case cases[] = {
        { "nothing written", 10, {}, "" },
        { "kept whole: blank lines and trailing blanks pass over", 64,
          { "\n  \r\nlint: start\nmiddle\nlint: failed \r\n\n" }, ", beginning \"lint: start\" and ending \"lint: failed\"" },
        { "ends kept", 10, { "first\nrest", std::string(50, 'x'), "\nend line\n" },
          ", beginning \"first\" and ending \"end line\"" },
        // The writer was stopped in the middle of a line: its half is no line of its.
        { "the half of a last line", 10, { "first\nrest", std::string(50, 'x'), "\nend\nlin" },
          ", beginning \"first\" and ending \"end\"" },
        // The end kept no whole line: nothing of it can be quoted without its start.
        { "one line without end", 10, { std::string(40, 'y') }, ", beginning \"yyyyyyyyyy\"" },
        { "a beginning of blank lines", 10, { "\n\n\n\n\n\n\n\n\n\n", std::string(30, 'z'), "\nfatal: x\n" },
          ", ending \"fatal: x\"" },
        // A NUL, an escape sequence and bytes that are no UTF-8 read U+FFFD.
        { "control characters and broken UTF-8", 64, { std::string("\x1b[31mred\xff\0!\n", 12) },
          ", beginning \"\uFFFD[31mred\uFFFD\uFFFD!\" and ending \"\uFFFD[31mred\uFFFD\uFFFD!\"" },
        { "a long line is cut", 8192, { std::string(300, 'a') + "\n" },
          ", beginning \"" + std::string(200, 'a') + " [cut]\" and ending \"" + std::string(200, 'a') + " [cut]\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorOutput output(c.keptEachEnd);
        for (const std::string& bytes : c.appended)
            output.append(bytes);
        EXPECT_EQ(vantor::desktop::errorOutputPastBoundWords("git commit", 4194304, output), heading + c.words);
    }
}
