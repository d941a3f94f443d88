// Text cut to a width, as labels, popups, dialogs and toasts cut it: elided
// never wider than asked, wrapped without losing a character, and laid out
// once however long the line, in every script.

#include "glimra/ui/clusterPrefixes.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"
#include "glimra/ui/textWrap.h"
#include "tests/glimra/text/systemFontsTest.h"

#include <gtest/gtest.h>

using namespace glimra;

namespace {

/** The text without the direction marks that keep a piece of a paragraph in its direction. */
std::string withoutMarks(std::string text)
{
    for (const std::string_view mark : { "\xE2\x80\x8E", "\xE2\x80\x8F" }) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, mark.size());
    }
    return text;
}

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Text in every script the client is used with, and bytes that are not UTF-8.
const std::string scriptTexts[] = {
    "Fix the parser for src/main/parser.cpp and its tests",
    "תיקון באג בקובץ הראשי של הפרויקט",
    "Fix באג in the מנתח module",
    "إصلاح خطأ في الملف الرئيسي للمشروع",
    "हिन्दी में सुधार और नया दस्तावेज़",
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 family \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 flag",
    "Nguye\xCC\x82\xCC\x83n and 初始提交 on the way",
    "broken \xFF\xFE bytes \xD7 \xE2\x82 in שלום \xC0\xAF text",
};

class TextCutting : public SystemFontsTest {
protected:
    void SetUp() override
    {
        SystemFontsTest::SetUp();
        resources.emplace(fonts, cache);
        measure.emplace(font); // its face from the installed collection
    }
    void TearDown() override
    {
        measure.reset();
        resources.reset();
    }

    ui::TextLayoutCache cache { 64, fonts };
    std::optional<ui::TextResources> resources;
    const ui::Font font { "Inter", 400, 0, 16 };
    std::optional<ui::TextMeasurer> measure;
};

} // namespace

// However shaping joins the ellipsis to the letters before it, what is shown
// is never wider than asked: an unassigned character measured 0 at the end of
// a prefix but as wide as its box once the ellipsis followed it, and the text
// came back 81 pixels wide for 65.
TEST_F(TextCutting, ElidedTextIsNeverWiderThanAsked)
{
    std::vector<std::string> texts(std::begin(scriptTexts), std::end(scriptTexts));
    texts.push_back("\xE0\xA2\x90\xD7\x90\xD7\x91\xCD\xB9\xEF\xBF\xB0 and more words"); // U+0890, two letters, U+0379, U+FFF0
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const float full = measure->advance(text);
        EXPECT_EQ(ui::elideText(text, font, full + 1), text);
        for (float width = 1; width < full; width += 0.5f) {
            const std::string elided = ui::elideText(text, font, width);
            if (elided == "...")
                continue; // not even one cluster fits
            ASSERT_LE(measure->advance(elided), width) << elided;
            const std::string plain = withoutMarks(elided);
            const std::string kept = plain.substr(0, plain.size() - 3);
            ASSERT_EQ(plain.substr(plain.size() - 3), "...");
            ASSERT_EQ(text.substr(0, kept.size()), kept) << "a prefix of the text";
            ASSERT_TRUE(ui::isGraphemeBoundary(text, kept.size())) << "cut between clusters";
        }
    }
}

// Each line fits (or is one cluster that cannot), and the lines with the
// spaces they broke at make up the text again; Latin breaks where it always
// has: at the last space that fits, else after a path separator, else inside
// the word.
TEST_F(TextCutting, WrappedLinesFitAndKeepEveryCharacter)
{
    for (const std::string& text : scriptTexts) {
        for (const float width : { 30.0f, 90.0f, 160.0f }) {
            SCOPED_TRACE(testing::Message() << text << " at " << width);
            const std::vector<std::string> lines = ui::wrapText(text, width, *measure);
            std::string joined;
            for (const std::string& line : lines) {
                const std::string plain = withoutMarks(line);
                ASSERT_FALSE(plain.empty());
                if (measure->advance(line) > width)
                    EXPECT_EQ(ui::nextGraphemeBoundary(plain, 0), plain.size()) << "too wide: " << line;
                if (!joined.empty() && text[joined.size()] == ' ')
                    joined += ' ';
                joined += plain;
            }
            EXPECT_EQ(joined, text);
        }
    }

    struct Case {
        std::string text;
        std::string widthOf; // the wrap width is this text's
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { "the quick brown fox jumps", "the quick brown", { "the quick brown", "fox jumps" } },
        { "open src/main/parser.cpp", "src/main/pa", { "open", "src/main/", "parser.cpp" } },
        { "unbreakable", "unbrea", { "unbrea", "kable" } },
        { "two  spaces here", "spaces", { "two ", "spaces", "here" } },
        { "first\n\nthird", "first third", { "first", "", "third" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::wrapText(c.text, measure->advance(c.widthOf), *measure), c.lines);
    }
}

// Cutting lays a line out once, not once a prefix: a long Hebrew line is
// elided with a handful of layouts, and wrapped with about one a line.
TEST_F(TextCutting, ALongLineIsLaidOutOnceNotOnceAPrefix)
{
    const std::string hebrew = repeated("תיקון באג בקובץ הראשי ", 4096);
    std::size_t before = ui::complexLayoutCount();
    const std::string elided = ui::elideText(hebrew, font, 300);
    EXPECT_LE(measure->advance(elided), 300);
    EXPECT_LE(ui::complexLayoutCount() - before, 6u);

    before = ui::complexLayoutCount();
    const std::vector<std::string> lines = ui::wrapText(hebrew, 400, *measure);
    EXPECT_GT(lines.size(), 30u);
    EXPECT_LE(ui::complexLayoutCount() - before, lines.size() + 4);
}

// The widths of a line's clusters add up to the line's width, however its
// characters fall into clusters, runs and directions: a combining mark with
// no letter before it, after a direction mark, made a cluster that spanned
// the letter drawn between its two parts, so its clusters summed to 28.2
// pixels for a line 18.9 wide, and text cut by them came out far too short.
// A wrapped line is never wider than asked, unless it is one cluster: it was
// measured without the mark that keeps it in its paragraph's direction, and
// the mark changes how the marks that start the line are shaped.
TEST_F(TextCutting, TheWidthsOfALinesClustersAddUpToTheLine)
{
    std::vector<std::string> texts(std::begin(scriptTexts), std::end(scriptTexts));
    texts.push_back("\u200F\u102Cu"); // a right-to-left mark, a Myanmar vowel sign, a letter
    texts.push_back("\u094D\U0001F600\u05D0aa\u094D"); // a virama, an emoji, a Hebrew letter, two Latin...
    texts.push_back("\u094D\u094D\U0001F600\u202E\u05D0\u202C\U0001F600"); // ...a right-to-left override
    texts.push_back("a\u200F\u0301b \u05D0\u0301\u200Ec \u202B\u0915\u094D\u202C d");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const ui::LaidOutLine line = measure->layout(text);
        const ui::ClusterPrefixes prefixes(line);
        EXPECT_NEAR(prefixes.width(0, prefixes.count()), line.shaped.width, 0.01f);
        for (float width = 5; width < line.shaped.width + 1; width += 1) {
            for (const std::string& wrapped : ui::wrapText(text, width, *measure)) {
                const std::string plain = withoutMarks(wrapped);
                if (measure->advance(wrapped) > width)
                    ASSERT_EQ(ui::nextGraphemeBoundary(plain, 0), plain.size())
                        << "at " << width << ": " << wrapped << " is " << measure->advance(wrapped) << " wide";
            }
        }
    }
}

// Elided, a text keeps as much of its beginning as fits: what it leaves of
// the width is less than its widest cluster and the ellipsis. Cut by cluster
// widths that added up to more than the line, a search result fitted 33
// pixels of such text into 160.
TEST_F(TextCutting, ElidedTextKeepsAsMuchOfItsBeginningAsFits)
{
    std::vector<std::string> texts(std::begin(scriptTexts), std::end(scriptTexts));
    texts.push_back(repeated("\u200F\u102Cu ", 120));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        float widestCluster = 0;
        for (std::size_t at = 0; at < text.size(); at = ui::nextGraphemeBoundary(text, at))
            widestCluster = std::max(widestCluster, measure->advance(text.substr(at, ui::nextGraphemeBoundary(text, at) - at)));
        for (const float width : { 60.0f, 160.0f }) {
            if (measure->advance(text) <= width)
                continue;
            const std::string elided = ui::elideText(text, font, width);
            EXPECT_GT(measure->advance(elided), width - widestCluster - measure->advance("..."))
                << "at " << width << ": " << elided;
        }
    }
}

