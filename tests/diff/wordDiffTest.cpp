#include "diff/wordDiff.h"

#include <gtest/gtest.h>

#include <random>

using namespace vantor::diff;

namespace {

// Spans as "=same", "-removed" or "+added", joined by "|".
std::string describe(const std::vector<WordDiffSpan>& spans)
{
    std::string out;
    for (const WordDiffSpan& span : spans) {
        if (!out.empty())
            out += "|";
        out += (span.kind == WordDiffSpan::Same ? "=" : span.kind == WordDiffSpan::Removed ? "-" : "+") + span.text;
    }
    return out;
}

std::string joined(const std::vector<WordDiffSpan>& spans)
{
    std::string text;
    for (const WordDiffSpan& span : spans)
        text += span.text;
    return text;
}

} // namespace

TEST(TokenizeForWordDiff, WordsAreRunsAndEveryOtherByteStandsAlone)
{
    struct Case {
        std::string_view text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        { "", {} },
        { "a  = foo_bar(1)", { "a", " ", " ", "=", " ", "foo_bar", "(", "1", ")" } },
        { "\tx\t", { "\t", "x", "\t" } },
        // A multi-byte character is part of its word and never split.
        { "\xc3\xa4", { "\xc3\xa4" } },
        { "caf\xc3\xa9 au lait", { "caf\xc3\xa9", " ", "au", " ", "lait" } },
        { "x=\xe2\x82\xac;", { "x", "=", "\xe2\x82\xac", ";" } },
        // Broken sequences stay whole runs too: no token starts inside one.
        { "a\xff\xfe-b", { "a\xff\xfe", "-", "b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokenizeForWordDiff(c.text), c.tokens);
    }
}

TEST(ComputeWordDiff, MarksChangedRunsOnEachSide)
{
    struct Case {
        const char* name;
        std::string_view oldText, newText;
        std::string oldSpans, newSpans;
    };
    const Case cases[] = {
        { "one number", "int x = 1;", "int x = 2;", "=int x = |-1|=;", "=int x = |+2|=;" },
        { "identical", "same text", "same text", "=same text", "=same text" },
        { "empty old", "", "abc", "", "+abc" },
        { "empty new", "abc", "", "-abc", "" },
        { "both empty", "", "", "", "" },
        { "insertion", "f(a)", "f(a, b)", "=f(a)", "=f(a|+, b|=)" },
        // A change inside an accented word replaces the whole word, never half a character.
        { "inside a multi-byte word", "caf\xc3\xa9 ok", "caf\xc3\xa8 ok", "-caf\xc3\xa9|= ok", "+caf\xc3\xa8|= ok" },
        { "completely different", "abc", "xyz", "-abc", "+xyz" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WordDiff diff = computeWordDiff(c.oldText, c.newText);
        EXPECT_EQ(describe(diff.oldSpans), c.oldSpans);
        EXPECT_EQ(describe(diff.newSpans), c.newSpans);
    }
}

TEST(ComputeWordDiff, LongPairsFallBackToWholeLines)
{
    auto tokens = [](int count, char letter) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i % 2) ? ' ' : letter; // alternating one-byte word and blank tokens
        return text;
    };
    // 251 × 251 cells: over the limit, so the whole lines count as changed.
    WordDiff over = computeWordDiff(tokens(250, 'a'), tokens(250, 'b'));
    EXPECT_EQ(describe(over.oldSpans), "-" + tokens(250, 'a'));
    EXPECT_EQ(describe(over.newSpans), "+" + tokens(250, 'b'));

    // 201 × 201 cells: compared token by token, so the shared blanks are unchanged.
    WordDiff under = computeWordDiff(tokens(200, 'a'), tokens(200, 'b'));
    EXPECT_EQ(under.oldSpans.size(), 200u);
    EXPECT_EQ(under.oldSpans[1].kind, WordDiffSpan::Same);

    // A line of millions of tokens beside a short one never builds a table.
    std::string huge(4'000'000, '.');
    WordDiff lopsided = computeWordDiff(huge, "x");
    EXPECT_EQ(describe(lopsided.newSpans), "+x");
    EXPECT_EQ(joined(lopsided.oldSpans), huge);
}

// Whatever the texts, each side's spans join back into that side's text,
// neighbouring spans differ in kind, and a side holds only its own kinds.
TEST(ComputeWordDiff, SpansAlwaysRebuildTheirSide)
{
    std::mt19937 random(108);
    const std::string_view pieces[] = { "a", "b", "foo", " ", "(", ")", "\xc3\xa9", "\xff", "\t", "_x", "1" };
    auto make = [&] {
        std::string text;
        for (int n = int(random() % 12); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string oldText = make();
        std::string newText = make();
        SCOPED_TRACE(oldText + " => " + newText);
        WordDiff diff = computeWordDiff(oldText, newText);
        EXPECT_EQ(joined(diff.oldSpans), oldText);
        EXPECT_EQ(joined(diff.newSpans), newText);
        auto check = [](const std::vector<WordDiffSpan>& spans, std::int32_t changedKind) {
            for (std::size_t i = 0; i < spans.size(); ++i) {
                EXPECT_FALSE(spans[i].text.empty());
                EXPECT_TRUE(spans[i].kind == WordDiffSpan::Same || spans[i].kind == changedKind);
                if (i > 0) {
                    EXPECT_NE(spans[i].kind, spans[i - 1].kind);
                }
                // No span begins with a continuation byte: characters are never cut.
                EXPECT_NE(static_cast<unsigned char>(spans[i].text[0]) & 0xC0, 0x80);
            }
        };
        check(diff.oldSpans, WordDiffSpan::Removed);
        check(diff.newSpans, WordDiffSpan::Added);
    }
}
