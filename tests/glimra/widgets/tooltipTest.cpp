/*
 * Drives a window's tooltip with simulated pointer moves, presses, keys and a clock the test
 * advances, then reads what the window's tooltip controller shows. The fixture nests a button
 * without tooltip text in a panel that has some, so a pointer on the button has to find the
 * panel's text. The delay runs from a pointer move, so the tests move first, let 500 pass, and
 * then look.
 */
#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/menu.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/tooltip.h"
#include "glimra/ui/tooltipController.h"

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// A panel with tooltip text holding a button without any.
class TooltipTest : public vantor::test::WidgetFixture {
protected:
    TooltipTest()
    {
        panel = add(std::make_unique<RecordingWidget>("panel", log, Rect { 100, 100, 400, 300 }));
        panel->setTooltip("Panel help");
        // The rectangle is relative to the panel: in the window the button covers x 110 to 210 and
        // y 110 to 140.
        button = panel->addChild(std::make_unique<RecordingWidget>("button", log, Rect { 10, 10, 110, 40 }));
    }
    TooltipController& tips() { return window.tooltipController(); }

    EventLog log;
    RecordingWidget* panel = nullptr;
    RecordingWidget* button = nullptr;
};

} // namespace

TEST_F(TooltipTest, ARestingPointerShowsTheNearestTextAfterTheDelay)
{
    move({ 120, 120 }); // over the button, inside the panel
    // One step short of the delay, so that the next step proves the tooltip comes at exactly 500.
    advance(499);
    EXPECT_EQ(tips().tooltip(), nullptr);
    advance(1);
    ASSERT_NE(tips().tooltip(), nullptr);
    EXPECT_EQ(tips().tooltip()->text(), "Panel help");
    EXPECT_EQ(tips().tooltip()->geometry().topLeft(), (Point { 132, 138 }));

    move({ 121, 120 }); // the smallest move hides it and starts again
    EXPECT_EQ(tips().tooltip(), nullptr);
    advance(500);
    EXPECT_NE(tips().tooltip(), nullptr);

    move({ 600, 500 }); // nothing with tooltip text there
    advance(1000);
    EXPECT_EQ(tips().tooltip(), nullptr);
}

TEST_F(TooltipTest, TheTooltipStaysInsideTheWindow)
{
    window.setTooltip("Window help");
    // Both points miss the panel and get the window's text. The first wants its corner at (802,
    // 608), outside the 800 × 600 window, so both coordinates are pulled back; the second wants
    // (22, 28).
    for (Point pointer : { Point { 790, 590 }, Point { 10, 10 } }) {
        move(pointer);
        advance(500);
        ASSERT_NE(tips().tooltip(), nullptr);
        const Size size = tips().tooltip()->size();
        const Point wanted = pointer + Point { 12, 18 };
        EXPECT_EQ(tips().tooltip()->geometry().topLeft(),
            (Point { std::min(wanted.x, 800 - size.width), std::min(wanted.y, 600 - size.height) }));
        EXPECT_GE(tips().tooltip()->geometry().left, 0);
        EXPECT_LE(tips().tooltip()->geometry().right, 800);
    }
}

TEST_F(TooltipTest, PressesKeysAndPopupsCancelIt)
{
    move({ 120, 120 });
    press({ 120, 120 }); // while it waits: nothing is shown after the delay
    advance(600);
    EXPECT_EQ(tips().tooltip(), nullptr);
    release({ 120, 120 });

    // The press ended the earlier wait, so a new move is needed to start another.
    move({ 130, 120 });
    advance(500);
    ASSERT_NE(tips().tooltip(), nullptr);
    key(Key::Character, KeyModifier::None, "a");
    EXPECT_EQ(tips().tooltip(), nullptr);

    move({ 140, 120 });
    advance(500);
    ASSERT_NE(tips().tooltip(), nullptr);
    Menu menu;
    menu.addAction("x", nullptr);
    window.addPopup(std::make_unique<MenuPopup>(panel, &menu, nullptr)); // opening a popup hides it
    EXPECT_EQ(tips().tooltip(), nullptr);
}

TEST_F(TooltipTest, AShownTooltipIsPaintedOverEverything)
{
    move({ 120, 120 });
    advance(500);
    const auto picture = frame();
    // Taken while the tooltip is up: the move below removes it, and its geometry with it.
    const Rect area = tips().tooltip()->geometry();
    // The dark tooltip background (0xff303030 in the light theme) near its middle, left of the text.
    EXPECT_EQ(picture.pixel(area.left + 3, area.top + area.height() / 2), 0xff303030u);
    move({ 600, 500 });
    const auto after = frame();
    EXPECT_NE(after.pixel(area.left + 3, area.top + area.height() / 2), 0xff303030u);
}
