/*
 * Checks conversion between UTF-8 and UTF-16 in both directions, where malformed input turns into
 * U+FFFD and the text around it survives.
 */
#include "glimra/ui/textConversion.h"

#include <gtest/gtest.h>

using namespace glimra::ui;

TEST(TextConversion, Utf8ToUtf16)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The number of replacements matters: E2 82 is a valid start cut short and gives one, while in
    // ED A0 80 and C0 AF no byte can continue the one before it, so each gives its own.
    const Case cases[] = {
        { "empty", "", u"" },
        { "e acute", "\xC3\xA9", u"\u00E9" },
        { "astral plane becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00" },
        { "stray continuation byte", "a\x80z", u"a\uFFFDz" },
        { "cut-off sequence", "\xE2\x82", u"\uFFFD" },
        { "encoded surrogate is malformed", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" },
        { "overlong slash is malformed", "\xC0\xAF", u"\uFFFD\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWide(c.utf8), c.utf16);
    }
}

TEST(TextConversion, Utf16ToUtf8)
{
    EXPECT_EQ(toNarrow(u""), "");
    EXPECT_EQ(toNarrow(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(toNarrow(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toNarrow(std::u16string(1, char16_t(0xD83D))), "\xEF\xBF\xBD"); // lone high surrogate
    EXPECT_EQ(toNarrow(u"\xDE00x"), "\xEF\xBF\xBDx");                           // lone low surrogate
    // The pointer overload treats null as empty text.
    EXPECT_EQ(toUtf8(nullptr), "");
    EXPECT_EQ(toUtf8(u""), "");
    EXPECT_EQ(toUtf8(u"git\u00E9"), "git\xC3\xA9");
    // Round trip of well-formed text.
    std::string text = "Vantor \xE2\x80\x94 r\xC3\xA9po \xF0\x9F\x8C\xB3";
    // The text mixes two-, three- and four-byte sequences with ASCII.
    EXPECT_EQ(toNarrow(toWide(text)), text);
}
