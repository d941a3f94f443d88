#include "common/textHelpers.h"

#include <gtest/gtest.h>

using namespace vantor;

TEST(AuthorInitials, TakesTheFirstCharacterOfTheFirstTwoWords)
{
    struct Case { const char* name; const char* initials; };
    const Case cases[] = {
        {"jane doe", "JD"},
        {"Ada King Lovelace", "AK"},
        {"  \xC3\xA9mile zola", "\xC3\xA9Z"},  // é is copied, not upper-cased
        {"x", "X"},
        {"", ""},
        {"a\tb", "AB"},                          // tabs separate words
        {"   ", " "},                            // blanks only: the first blank
        {"\xE6\x9D\x8E \xE5\xB0\x8F", "\xE6\x9D\x8E\xE5\xB0\x8F"}, // two CJK names
        {"jo\xC3", "J"},                         // a sequence cut at the end is skipped whole
        {"\xC3", "\xC3"},                        // a lone lead byte as the only character
        {"9lives club", "9C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(authorInitials(c.name), c.initials) << '"' << c.name << '"';
}

TEST(Utf8SequenceLength, ClassifiesLeadBytes)
{
    struct Case { unsigned char byte; std::size_t length; };
    const Case cases[] = {
        {0x00, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, // continuation bytes count as one
        {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 1}, {0xFF, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8SequenceLength(c.byte), c.length) << int(c.byte);
}

TEST(IsAllHex, TakesDigitsOfEitherCaseAndNothingElse)
{
    EXPECT_TRUE(isAllHex("00aAfF9"));
    EXPECT_FALSE(isAllHex(""));
    EXPECT_FALSE(isAllHex("12g"));
}

TEST(CountedNoun, IsSingularForOneAloneAndPluralForNoneAndMany)
{
    struct Case {
        std::size_t count;
        const char* text;
    };
    const Case cases[] = { { 0, "0 changes" }, { 1, "1 change" }, { 2, "2 changes" }, { 11, "11 changes" },
        { 21, "21 changes" }, { 1000000, "1000000 changes" } };
    for (const Case& c : cases)
        EXPECT_EQ(vantor::countedNoun(c.count, "change", "changes"), c.text);
    EXPECT_EQ(vantor::countedNoun(1, "entry", "entries"), "1 entry") << "not a plural made by a rule";
    EXPECT_EQ(vantor::countedNoun(3, "entry", "entries"), "3 entries");
}

TEST(CutText, KeepsTheHeadWithoutSplittingACharacter)
{
    struct Case { std::string text; std::size_t max; std::string cut; };
    const std::string marker(cutMarker);
    const Case cases[] = {
        {"short", 5, "short"},                      // at the limit: untouched
        {"longer", 4, "long" + marker},
        {"ab\xC3\xA9", 3, "ab" + marker},            // é would be split: dropped whole
        {"a\xF0\x9F\x98\x80z", 4, "a" + marker},       // so is a four-byte emoji
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80" + marker},
        {"\x80\x80\x80\x80\x80", 4, "\x80" + marker}, // stray continuation bytes: at most three dropped
        {"abc", 0, marker},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        cutText(text, c.max);
        EXPECT_EQ(text, c.cut) << '"' << c.text << "\" " << c.max;
    }
}

TEST(TextConversion, ReplacesMalformedInputAndRoundTripsTheRest)
{
    struct Case { std::string_view utf8; std::wstring wide; };
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"a\xFF" "b", L"a\uFFFDb"},             // a byte that never starts a sequence
        {"\xE2\x82" "x", L"\uFFFDx"},            // a cut sequence becomes one replacement
        {"\xC0\xAF", L"\uFFFD\uFFFD"},           // overlong encodings are refused
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
    };
    for (const auto& c : cases) {
        auto wide = tryToWide(c.utf8);
        ASSERT_TRUE(wide.has_value());
        EXPECT_EQ(*wide, c.wide) << "input of " << c.utf8.size() << " bytes";
    }

    auto utf8 = tryToUtf8(L"\u00E9t\u00E9 \U0001F600");
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(*utf8, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");

    std::wstring surrogate = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(tryToUtf8(surrogate).value(), "a\xEF\xBF\xBD" "b");
}
