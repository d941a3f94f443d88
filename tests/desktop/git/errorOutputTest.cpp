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
        { "one byte too many, an empty line", { "head line\n", "\n", "last line\n" },
          "head line\n[1 byte of error output left out]\nlast line\n" },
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

// Memory stays bounded whatever is written: the beginning and the end are kept,
// the rest dropped as it comes.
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

// The beginning is kept up to a byte count, which may fall inside a UTF-8
// sequence: its start is left out of the text, not shown as broken bytes.
TEST(ErrorOutput, TheBeginningKeepsNoSequenceItsEndCutShort)
{
    ErrorOutput output(10);
    output.append("fatal: Zo\xC3\xAB"); // the cut falls between the two bytes of "ë"
    output.append(std::string(100, 'x') + "\nthe end\n");
    EXPECT_EQ(output.text(), "fatal: Zo\n[103 bytes of error output left out]\nthe end\n");
}
