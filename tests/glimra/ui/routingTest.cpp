#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <limits>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// window 400x300
// └─ page (0,0 200x200)
//    ├─ button (10,10 50x20), takes focus
//    └─ label (10,100 50x20), a leaf that does not take focus
class Routing : public ::testing::Test {
protected:
    Routing()
    {
        window.setVisible(true);
        page = window.addChild(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 200, 200 }));
        button = page->addChild(std::make_unique<RecordingWidget>("button", log, Rect { 10, 10, 60, 30 }));
        button->takesFocus = true;
        label = page->addChild(std::make_unique<RecordingWidget>("label", log, Rect { 10, 100, 60, 120 }));
    }

    offscreen::OffscreenWindow& native() { return OffscreenApplication::windowOf(window); }
    EventLog take() { return std::exchange(log, {}); }

    OffscreenApplication app;
    EventLog log;
    Window window { Rect { 0, 0, 400, 300 }, "routing" };
    RecordingWidget* page = nullptr;
    RecordingWidget* button = nullptr;
    RecordingWidget* label = nullptr;
};

} // namespace

TEST_F(Routing, PressReachesTheDeepestWidgetAndFocusesOnlyControls)
{
    native().pressMouse({ 20, 15 });
    EXPECT_EQ(take(), EventLog({ "button:press(10,5)" }));
    EXPECT_TRUE(button->hasFocus());

    native().releaseMouse({ 20, 15 });
    take();
    native().pressMouse({ 20, 105 }); // a leaf that does not take focus leaves it where it was
    native().releaseMouse({ 20, 105 });
    EXPECT_TRUE(button->hasFocus());

    native().pressMouse({ 150, 150 }); // the page's empty background clears it
    EXPECT_EQ(window.focusWidget(), nullptr);
    EXPECT_EQ(take(), EventLog({ "label:press(10,5)", "label:release(10,5)", "page:press(150,150)" }));
}

TEST_F(Routing, PressedWidgetKeepsThePointerUntilRelease)
{
    native().moveMouse({ 20, 15 });
    native().pressMouse({ 20, 15 });
    native().moveMouse({ 100, 15 });  // leaves the button
    native().moveMouse({ 30, 105 });  // over the label: it sees nothing while the button holds the press
    native().moveMouse({ 25, 15 });   // back over the button
    native().moveMouse({ 20, 105 });
    native().releaseMouse({ 20, 105 });
    EXPECT_EQ(take(),
        EventLog({
            "page:enter(20,15)", "button:enter(10,5)", "button:move(10,5)", //
            "button:press(10,5)", //
            "button:leave(90,5)", "button:move(90,5)", //
            "button:move(20,95)", //
            "button:enter(15,5)", "button:move(15,5)", //
            "button:leave(10,95)", "button:move(10,95)", //
            "button:release(10,95)", // the page gets no release of its own
            "label:enter(10,5)", // hover resumes where the pointer is
        }));
}

TEST_F(Routing, SlotThatAcceptsThePressStopsTheHandlerButNotOtherSlots)
{
    int slotsRun = 0;
    button->mousePressed.connect([&](MouseButtonPressEvent& e) {
        ++slotsRun;
        e.accept();
    });
    button->mousePressed.connect([&](MouseButtonPressEvent& e) {
        ++slotsRun;
        EXPECT_TRUE(e.isAccepted());
    });
    native().pressMouse({ 20, 15 });
    EXPECT_EQ(slotsRun, 2);
    EXPECT_EQ(take(), EventLog {});
}

TEST_F(Routing, WheelBubblesThroughTheAncestorsUnderThePointer)
{
    auto* scroll = page->addChild(std::make_unique<RecordingWidget>("scroll", log, Rect { 100, 10, 190, 190 }));
    auto* list = scroll->addChild(std::make_unique<RecordingWidget>("list", log, Rect { 0, 0, 90, 90 }));
    (void)list;

    native().scroll({ 110, 20 }, 0, -1); // nobody accepts: every widget under the pointer, innermost first
    EXPECT_EQ(take(), EventLog({ "list:wheel(10,10)", "scroll:wheel(10,10)", "page:wheel(110,20)" }));
    scroll->acceptsWheel = true;
    EXPECT_TRUE(window.dispatchMouseWheel({ 110, 20 }, 0, -1));
    EXPECT_EQ(take(), EventLog({ "list:wheel(10,10)", "scroll:wheel(10,10)" }));
    scroll->acceptsWheel = false;
    EXPECT_FALSE(window.dispatchMouseWheel({ 110, 20 }, 0, -1));
    EXPECT_EQ(take(), EventLog({ "list:wheel(10,10)", "scroll:wheel(10,10)", "page:wheel(110,20)" }));
}

TEST_F(Routing, KeysBubbleFromTheFocusWidgetWithAFreshEventPerLevel)
{
    button->setFocus(true);
    bool pageSawAccepted = true;
    button->keyPressed.connect([](KeyPressEvent& e) { EXPECT_FALSE(e.isAccepted()); });
    page->keyPressed.connect([&](KeyPressEvent& e) { pageSawAccepted = e.isAccepted(); });

    EXPECT_FALSE(window.onKeyPress(Key::Escape, KeyModifier::None, ""));
    EXPECT_EQ(take(), EventLog({ "button:key:4", "page:key:4" })); // and the window, which records nothing
    EXPECT_FALSE(pageSawAccepted);

    page->acceptsKeys = true;
    EXPECT_TRUE(window.onKeyPress(Key::Escape, KeyModifier::None, ""));
    EXPECT_EQ(take(), EventLog({ "button:key:4", "page:key:4" }));

    button->acceptsKeys = true;
    EXPECT_TRUE(window.onKeyPress(Key::Character, KeyModifier::None, "x"));
    EXPECT_EQ(take(), EventLog({ "button:key:x" }));
}

TEST_F(Routing, HidingTheFocusedWidgetOrAnAncestorClearsFocus)
{
    button->acceptsKeys = true;
    struct Case {
        const char* name;
        Widget* hidden;
    };
    for (const Case& c : { Case { "the widget", button }, Case { "its ancestor", page } }) {
        SCOPED_TRACE(c.name);
        button->setFocus(true);
        ASSERT_TRUE(button->hasFocus());
        c.hidden->setVisible(false);
        EXPECT_EQ(window.focusWidget(), nullptr);
        window.onKeyPress(Key::Character, KeyModifier::None, "q");
        EXPECT_EQ(take(), EventLog {}); // the hidden button must not get the key
        c.hidden->setVisible(true);
    }
    button->setFocus(true);
    label->setVisible(false); // hiding something else keeps the focus
    EXPECT_TRUE(button->hasFocus());
}

TEST_F(Routing, FocusingAWidgetUnderAHiddenAncestorChangesNothing)
{
    page->setVisible(false);
    button->setFocus(true);
    EXPECT_EQ(window.focusWidget(), nullptr);
}

TEST_F(Routing, DragStartsOnlyBeyondFivePixelsAndOnlyWithData)
{
    page->setDragEnabled(true);
    int starts = 0;
    std::string payload;
    page->dragStarted.connect([&](DragStartEvent& e) {
        ++starts;
        if (!payload.empty())
            e.data().setText(payload);
    });
    auto& platform = app.offscreen();

    native().pressMouse({ 150, 150 });
    native().moveMouse({ 155, 150 }); // exactly 5 pixels: an ordinary move
    EXPECT_EQ(starts, 0);
    native().moveMouse({ 154, 154 }); // 4 by 4 (32): a drag start, but the slot gives no data
    EXPECT_EQ(starts, 1);
    native().moveMouse({ 170, 170 }); // disarmed until the next press
    native().releaseMouse({ 170, 170 });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(),
        EventLog({ "page:press(150,150)", "page:enter(155,150)", "page:move(155,150)", "page:move(154,154)",
            "page:move(170,170)", "page:release(170,170)" }));

    payload = "main";
    std::string carried;
    platform.queueInput([&] {
        EXPECT_NE(platform.activeDrag(), nullptr);
        carried = window.dragTracker().payload().text();
        native().releaseMouse({ 160, 160 });
    });
    native().pressMouse({ 150, 150 });
    native().moveMouse({ 160, 160 }); // the drag runs until the queued release
    EXPECT_EQ(carried, "main");
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(), EventLog({ "page:press(150,150)" })); // no move event for the move that started the drag
}

TEST_F(Routing, ADragStartsFromAPressAnyDistanceAway)
{
    // The press point can lie far outside (content scrolled under a held button): the
    // distance must not overflow into a small one.
    Widget far(Rect { 0, 0, 100, 100 });
    far.setDragEnabled(true);
    int starts = 0;
    far.dragStarted.connect([&](DragStartEvent&) { ++starts; });
    far.dispatchMousePress({ std::numeric_limits<std::int32_t>::min(), 0 }, MouseButton::Left, KeyModifier::None);
    far.dispatchMouseMove({ std::numeric_limits<std::int32_t>::max(), 0 });
    EXPECT_EQ(starts, 1);
}

TEST_F(Routing, StartingADragEndsThePressChainAboveTheSource)
{
    // The release of the press that starts a drag never reaches the tree. If the
    // window kept its link to the page, the next press would go to the page
    // wherever it lands.
    auto* other = window.addChild(std::make_unique<RecordingWidget>("other", log, Rect { 250, 0, 400, 300 }));
    button->setDragEnabled(true);
    button->dragStarted.connect([](DragStartEvent& e) { e.data().setText("x"); });

    app.offscreen().queueInput([&] {
        EXPECT_NE(app.offscreen().activeDrag(), nullptr);
        native().releaseMouse({ 300, 100 }); // ends the drag (nobody takes the drop)
    });
    native().pressMouse({ 20, 15 });
    native().moveMouse({ 40, 25 });
    ASSERT_EQ(app.offscreen().activeDrag(), nullptr);
    take();

    native().pressMouse({ 300, 100 });
    EXPECT_EQ(take(), EventLog({ "other:press(50,100)" }));
    (void)other;
}

TEST_F(Routing, EnterTravelsInwardAndLeaveOutward)
{
    native().moveMouse({ 20, 15 });
    native().leaveMouse();
    EXPECT_EQ(take(), EventLog({ "page:enter(20,15)", "button:enter(10,5)", "button:move(10,5)", "button:leave(10,5)",
                          "page:leave(20,15)" }));
}
