// A name set into a longer text: isolated when it could reorder the text
// around it, left alone (and on the simple layout) when it cannot.

#include "common/isolatedName.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantor;

namespace {

const std::string fsi = "\u2068";
const std::string pdi = "\u2069";

} // namespace

TEST(IsolatedName, IsolatesOnlyANameThatCanReorderItsNeighbours)
{
    struct Case {
        const char* what;
        std::string name;
        bool isolated;
    };
    const Case cases[] = {
        { "Latin", "feature/login-2", false },
        { "accented Latin", "caf\xC3\xA9.png", false },
        { "Greek and Cyrillic", "Καλημέρα-Привет", false },
        { "Chinese", "功能/登录", false },
        { "Devanagari, which stacks but runs left to right", "हिन्दी-सुधार", false },
        { "an emoji", "fix-\xF0\x9F\x90\x9B", false },
        { "bytes that are not UTF-8", "bad\xFF\xC3name", false },
        { "the empty name", "", false },
        { "Hebrew", "תיקון/כניסה", true },
        { "Persian with a Latin extension", "یادداشت.txt", true },
        { "Arabic inside a Latin name", "fix-مرحبا-2", true },
        { "Arabic-Indic digits alone", "v\xD9\xA3", true },  // v٣
        { "Hebrew presentation forms", "\xEF\xAC\xAA", true }, // שׁ as one character
        { "a right-to-left override", "abc\u202Edef", true },
        { "a right-to-left mark", "abc\u200F", true },
        { "Hebrew after bytes that are not UTF-8", "\xFF\xD7\xA9", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(canReorderNeighbours(c.name), c.isolated);
        EXPECT_EQ(isolatedName(c.name), c.isolated ? fsi + c.name + pdi : c.name);
    }
}

// A name holding isolates of its own is isolated as a whole: the isolate it
// opens is closed before its end, and a stray pop of its own is dropped, so
// that the name's isolate ends exactly where the name does.
TEST(IsolatedName, KeepsTheNamesOwnIsolatesInside)
{
    struct Case {
        const char* what;
        std::string name;
        std::string isolated;
    };
    const Case cases[] = {
        { "a pop that would end the isolate early", "a\u2069b", fsi + "ab" + pdi },
        { "an isolate the name leaves open", "a\u2067b", fsi + "a\u2067b" + pdi + pdi },
        { "isolates the name opens and closes", "\u2066a\u2069\u2068b\u2069", fsi + "\u2066a\u2069\u2068b\u2069" + pdi },
        { "a pop after the name's own are closed", "\u2066a\u2069\u2069b", fsi + "\u2066a\u2069b" + pdi },
        { "an embedding the name leaves open (the pop ends it)", "\u202Bab", fsi + "\u202Bab" + pdi },
        // Bytes that only spell a pop or an isolate in a form UTF-8 forbids are
        // neither: the layout draws them as replacements, and they stay.
        { "an overlong pop", "\xD7\xA9\xF0\x82\x81\xA9", fsi + "\xD7\xA9\xF0\x82\x81\xA9" + pdi },
        { "an overlong isolate", "\xD7\xA9\xF0\x82\x81\xA7", fsi + "\xD7\xA9\xF0\x82\x81\xA7" + pdi },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isolatedName(c.name), c.isolated);
    }
}
