/*
 * Checks a card's layout to the pixel, how it passes presses and Tab on to its content and footer,
 * and how a spinner's angle follows the clock. Each test adds widgets to the fixture's window,
 * drives them with setters, clicks, keys or clock steps, and compares the result. Recording
 * widgets fill the card and write what they receive into a log shared through the fixture. Within
 * a test the expected numbers build on the steps before, so the steps cannot be reordered.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/card.h"
#include "glimra/ui/cardStyle.h"
#include "glimra/ui/spinner.h"
#include "glimra/ui/spinnerStyle.h"
#include "glimra/ui/textPainter.h"

#include <cmath>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {
class CardTest : public vantor::test::WidgetFixture {
protected:
    EventLog log;
};
} // namespace

TEST_F(CardTest, ContentAndFooterAreLaidOutBelowTheHeader)
{
    auto* card = add(std::make_unique<Card>(Rect { 0, 0, 400, 300 }));
    card->setTitle("Remote");
    auto* content = static_cast<RecordingWidget*>(nullptr);
    card->setContent(std::make_unique<RecordingWidget>("content", log));
    content = static_cast<RecordingWidget*>(card->content());
    const int header = int(std::trunc(card->style()->measureHeader("Remote", "")));
    EXPECT_EQ(content->geometry(), (Rect { 24, 24 + header + 16, 376, 276 }));

    // The footer ends 24 above the card's bottom, at 276, and starts at 276 - 36 = 240. The
    // content gives way by a gap of 16 and ends at 224.
    card->setFooter(std::make_unique<RecordingWidget>("footer", log)); // no height yet: 36
    EXPECT_EQ(card->footer()->geometry(), (Rect { 24, 240, 376, 276 }));
    EXPECT_EQ(content->geometry().bottom, 224);

    card->setDescription("Where to push"); // a description under the title moves the content down
    EXPECT_GT(content->geometry().top, 24 + header + 16);
    card->setTitle(""); // without a title nothing of the header counts
    EXPECT_EQ(content->geometry().top, 24);

    card->setGeometry({ 0, 0, 500, 400 }); // every resize lays them out again
    EXPECT_EQ(card->footer()->geometry(), (Rect { 24, 340, 476, 376 }));
}

TEST_F(CardTest, PressesFindTheFooterFirstAndTabReachesInside)
{
    auto* card = add(std::make_unique<Card>(Rect { 0, 0, 400, 300 }));
    auto content = std::make_unique<RecordingWidget>("content", log);
    content->takesFocus = true;
    card->setContent(std::move(content));
    auto footer = std::make_unique<RecordingWidget>("footer", log);
    footer->takesFocus = true;
    card->setFooter(std::move(footer));
    card->content()->setGeometry({ 24, 24, 376, 276 }); // overlapping the footer
    click({ 100, 250 });
    // Positions are logged relative to the widget: 100 - 24 = 76 and 250 - 240 = 10. The content
    // covers the point too and would have logged (76,226).
    EXPECT_EQ(log.front(), "footer:press(76,10)");
    window.setFocus(false);
    key(Key::Tab);
    EXPECT_EQ(window.focusWidget(), card->content());
    key(Key::Tab);
    EXPECT_EQ(window.focusWidget(), card->footer());
}

TEST_F(CardTest, SpinnersTurnOnlyWhileVisible)
{
    auto* spinner = add(std::make_unique<Spinner>(Rect { 10, 10, 58, 58 }));
    EXPECT_EQ(spinner->preferredSize(), (Size { 48, 48 }));
    EXPECT_TRUE(spinner->isAnimating());
    // A step of 16 ms turns the spinner by 6 degrees: 59 steps make 354, and the 60th wraps to 0.
    // Three more give 18, which must outlast the ten hidden steps.
    advance(16 * 59);
    EXPECT_FLOAT_EQ(spinner->angle(), 354);
    advance(16);
    EXPECT_FLOAT_EQ(spinner->angle(), 0);
    advance(16 * 3);
    spinner->setVisible(false);
    advance(16 * 10);
    EXPECT_FLOAT_EQ(spinner->angle(), 18);
    spinner->setVisible(true); // on from where it was
    advance(16);
    EXPECT_FLOAT_EQ(spinner->angle(), 24);

    Spinner labelled("Loading history");
    const Size preferred = labelled.preferredSize();
    EXPECT_GE(preferred.height, 48);
    // The width is that of the wider part, ring or label. The text is rounded up so that its last
    // pixel fits.
    EXPECT_EQ(preferred.width, std::max(48, int(std::ceil(textAdvance("Loading history", labelled.style()->labelFont)))));
}
