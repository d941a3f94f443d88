// fitTextToWidth, what the search results and the tasks popups show their
// rows with: never wider than asked, cut between clusters, in every script,
// and a line of kilobytes fitted with a handful of layouts.

#include "desktop/mainWindow/textFitting.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/complexTextLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/textLayoutCache.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/textResources.h"
#include "tests/glimra/text/systemFontsTest.h"

#include <gtest/gtest.h>

#include <optional>

using vantor::desktop::fitTextToWidth;
using vantor::desktop::WhenNothingFits;

namespace {

const std::string ellipsis = "\xE2\x80\xA6";

class TextFitting : public SystemFontsTest {
protected:
    void SetUp() override
    {
        SystemFontsTest::SetUp();
        resources.emplace(fonts, cache);
    }
    void TearDown() override { resources.reset(); }

    glimra::ui::TextLayoutCache cache { 64, fonts };
    std::optional<glimra::ui::TextResources> resources;
    const glimra::ui::Font font { "Inter", 400, 0, 13 };
};

/** The text without the marks that keep a cut paragraph in its direction. */
std::string withoutMarks(std::string text)
{
    for (const std::string_view mark : { "\xE2\x80\x8E", "\xE2\x80\x8F" }) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, mark.size());
    }
    return text;
}

} // namespace

TEST_F(TextFitting, AFittedTextIsNeverWiderThanAskedAndEndsWhereAClusterDoes)
{
    const std::string texts[] = {
        "Merge branch 'feature/parser' into main",
        "תיקון באג בקובץ הראשי (עמית כהן)",
        "Fix באג in the מנתח module",
        "إصلاح خطأ في الملف الرئيسي",
        "हिन्दी में सुधार और नया दस्तावेज़",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 family \xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",
        "broken \xFF\xFE bytes \xD7 in שלום \xE2\x82",
        "\xE0\xA2\x90\xD7\x90\xD7\x91\xCD\xB9\xEF\xBF\xB0 and more words", // U+0890, two letters, U+0379, U+FFF0
    };
    const glimra::ui::TextMeasurer measure(font);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const float full = measure.advance(text);
        EXPECT_EQ(fitTextToWidth(text, font, full, WhenNothingFits::drawNothing), text);
        for (float width = 0; width < full; width += 0.75f) {
            const std::string fitted = fitTextToWidth(text, font, width, WhenNothingFits::drawNothing);
            if (fitted.empty()) {
                EXPECT_EQ(fitTextToWidth(text, font, width, WhenNothingFits::drawEllipsis), ellipsis);
                continue;
            }
            ASSERT_LE(measure.advance(fitted), width) << fitted;
            const std::string plain = withoutMarks(fitted); // a mark may keep the ellipsis beside the last words
            ASSERT_EQ(plain.substr(plain.size() - ellipsis.size()), ellipsis);
            const std::string kept = plain.substr(0, plain.size() - ellipsis.size());
            ASSERT_EQ(text.substr(0, kept.size()), kept);
            ASSERT_TRUE(glimra::ui::isGraphemeBoundary(text, kept.size()));
        }
    }
}

// Fitting a 4 KB Hebrew subject took a layout of every prefix (over a second);
// it lays out what shows, and checks what it cut.
TEST_F(TextFitting, AFourKilobyteLineIsFittedWithAHandfulOfLayouts)
{
    std::string subject;
    while (subject.size() < 4096)
        subject += "תיקון באג בקובץ הראשי של הפרויקט ";
    const std::size_t before = glimra::ui::complexLayoutCount();
    const std::string fitted = fitTextToWidth(subject, font, 336, WhenNothingFits::drawEllipsis);
    EXPECT_LE(glimra::ui::complexLayoutCount() - before, 6u);
    EXPECT_LE(glimra::ui::TextMeasurer(font).advance(fitted), 336);
    EXPECT_GT(fitted.size(), 40u);
}
