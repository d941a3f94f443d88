/*
 * Checks that handlers and slots may delete widgets, popups, timers or the window itself while the
 * event that called them is still being delivered. Most tests share a fixture with a small widget
 * tree in an offscreen window, whose widgets write what they receive to one log and hand the same
 * text to an afterEvent hook, where the deletion happens. Input enters through the native window,
 * the window or its drag tracker; the log, the focus and the remaining children then show who was
 * still reached. Frames and timers are driven by hand through processPending and advanceClock, so
 * a deferred deletion can be observed before and after it happens.
 */
#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dragSession.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/offscreen/offscreenPlatform.h"
#include "glimra/ui/offscreen/offscreenWindow.h"
#include "glimra/ui/popup.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

using namespace glimra::ui;
using namespace std::chrono_literals;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// window > page > panel > field (focused)
class Lifetime : public ::testing::Test {
protected:
    // Child rectangles are relative to their parent, so the point (30,30) that the tests use is
    // (30,30) in the page, (20,20) in the panel and (10,10) in the field.
    Lifetime()
    {
        window.setVisible(true);
        page = window.addChild(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 300, 300 }));
        panel = page->addChild(std::make_unique<RecordingWidget>("panel", log, Rect { 10, 10, 200, 200 }));
        field = panel->addChild(std::make_unique<RecordingWidget>("field", log, Rect { 10, 10, 100, 40 }));
        field->takesFocus = true;
    }
    offscreen::OffscreenWindow& native() { return OffscreenApplication::windowOf(window); }

    // Declaration order matters: members are destroyed in reverse, so the window and its widgets
    // go first, while the log they write to and the application still exist.
    OffscreenApplication app;
    EventLog log;
    Window window { Rect { 0, 0, 400, 400 }, "lifetime" };
    // Borrowed pointers into the tree, which owns the widgets. They are not cleared by
    // removeChild, so after a test removes one of them it may only look at what is left, such as
    // page->children().
    RecordingWidget* page = nullptr;
    RecordingWidget* panel = nullptr;
    RecordingWidget* field = nullptr;
};

} // namespace

// The exact log is the point: one entry from the field and none from panel or page. The focus must
// be null as well, since the focused field went with the panel.
TEST_F(Lifetime, KeyHandlerThatDeletesItsOwnAncestorEndsTheBubbling)
{
    // Escape closes the panel that holds the focused field: bubbling must not
    // go on to the field's (freed) parent.
    field->setFocus(true);
    // Removing the panel also destroys the field that holds this function, so the removal has to
    // be the last thing the lambda does.
    field->afterEvent = [this](const std::string& event) {
        if (event.starts_with("key"))
            page->removeChild(panel);
    };
    EXPECT_TRUE(window.onKeyPress(Key::Escape, KeyModifier::None, ""));
    EXPECT_EQ(log, EventLog({ "field:key:4" }));
    EXPECT_EQ(window.focusWidget(), nullptr);
    EXPECT_TRUE(page->children().empty());
}

// The page goes between the release and the next move, so whatever the window remembers about the
// widget under the mouse or the pressed one must not outlive it.
TEST_F(Lifetime, MouseHandlerThatDeletesItsPageLetsTheWindowGoOn)
{
    // Starts at x 300, where the page ends, and so survives its removal; a press at (350,30) in
    // the window arrives here as (50,30).
    auto* other = window.addChild(std::make_unique<RecordingWidget>("other", log, Rect { 300, 0, 400, 400 }));
    field->afterEvent = [this](const std::string& event) {
        if (event.starts_with("release"))
            window.removeChild(page); // a button that closes its own page
    };
    native().moveMouse({ 30, 30 });
    native().pressMouse({ 30, 30 });
    native().releaseMouse({ 30, 30 });
    native().moveMouse({ 350, 30 });
    native().pressMouse({ 350, 30 });
    EXPECT_EQ(log.back(), "other:press(50,30)");
    (void)other;
}

TEST_F(Lifetime, WidgetDestroyedByItsOwnMoveAndEnterHandlers)
{
    field->afterEvent = [this](const std::string& event) {
        if (event.starts_with("enter"))
            panel->removeChild(field);
    };
    // Matches the move alone, so an enter event of the panel's own does not remove it too early.
    panel->afterEvent = [this](const std::string& event) {
        if (event.starts_with("move"))
            page->removeChild(panel);
    };
    native().moveMouse({ 30, 30 }); // field's enter destroys it; the panel then gets the move and destroys itself
    native().moveMouse({ 31, 31 });
    // Takes no position: the leave is reported at the last move, (31,31), and goes to the page,
    // the deepest widget left at that point.
    native().leaveMouse();
    EXPECT_TRUE(page->children().empty());
    EXPECT_EQ(log.back(), "page:leave(31,31)");
}

// Part of the check is the fixture's teardown: its window is destroyed with a focused field, a
// drag still over that field and a popup of its own.
TEST_F(Lifetime, ClosingAWindowWithFocusDragTargetAndPopupsFreesItCleanly)
{
    field->setFocus(true);
    field->setDropEnabled(true);
    native().dropFromOutside({ 30, 30 }, DataTransfer {}); // leaves the tracker idle again
    // No leave or drop follows, so the field is still the drag target when the window is
    // destroyed.
    window.dragTracker().dragEnter({ 30, 30 }, { "text/plain" }, DropAction::Copy);
    ASSERT_EQ(window.dragTracker().target(), field);

    // A local of the test body, so it is destroyed before the fixture's window; popupOfClosing
    // below covers the opposite order.
    auto kept = std::make_unique<Popup>(field, 50, 50); // its creator owns it
    window.openPopup(kept.get());
    window.addPopup(std::make_unique<Popup>(field, 60, 60));

    auto owned = std::make_unique<Window>(Rect { 0, 0, 100, 100 }, "closing");
    Window* closing = owned.get();
    closing->addChild(std::make_unique<Widget>(Rect { 0, 0, 10, 10 }))->setDropEnabled(true);
    closing->dragTracker().dragEnter({ 5, 5 }, { "text/plain" }, DropAction::Copy);
    auto popupOfClosing = std::make_unique<Popup>(closing->children().front().get(), 20, 20);
    closing->openPopup(popupOfClosing.get());
    closing->close();
    // The popup opened on this window still exists here, and its anchor is destroyed along with
    // the window.
    owned.reset();          // children go while the window is whole
    popupOfClosing.reset(); // a popup whose window is gone must not reach back into it
    // Only the fixture's window is left in the application's list.
    EXPECT_EQ(app.windows().size(), 1u);
}

TEST_F(Lifetime, PopupThatClosesItselfFromItsHandlerIsDeletedAtTheNextFrame)
{
    // Reports its destruction through a reference to the test's own flag, which can still be read
    // once the popup is gone.
    struct SelfClosing : Popup {
        SelfClosing(Widget* anchor, bool& deleted)
            : Popup(anchor, 50, 50)
            , deleted(deleted)
        {
        }
        ~SelfClosing() override { deleted = true; }
        void mousePressEvent(MouseButtonPressEvent&) override
        {
            close();
            EXPECT_FALSE(deleted); // still alive inside its own handler
            EXPECT_FALSE(isOpen());
        }
        bool& deleted;
    };
    bool deleted = false;
    window.addPopup(std::make_unique<SelfClosing>(field, deleted));
    native().pressMouse({ 10, 10 });
    EXPECT_FALSE(deleted);
    // Closing takes the popup off the open list at once, while the object itself stays until the
    // next frame.
    EXPECT_TRUE(window.openPopups().empty());
    native().releaseMouse({ 10, 10 }); // the release goes to the tree now
    app.offscreen().processPending();  // the next frame deletes it
    EXPECT_TRUE(deleted);
}

// Both widgets accept drops, so the panel could take over as soon as the field is gone. It does so
// at the next move, not within the enter that destroyed the field.
TEST_F(Lifetime, DropTargetDestroyedByItsEnterHandlerGetsNothingMore)
{
    field->setDropEnabled(true);
    panel->setDropEnabled(true);
    field->dragEntered.connect([this](DragEnterEvent&) { panel->removeChild(field); });
    auto& tracker = window.dragTracker();
    tracker.dragEnter({ 30, 30 }, { "text/plain" }, DropAction::Copy);
    EXPECT_EQ(tracker.target(), nullptr);
    // The panel has not seen this drag yet, so it gets an enter before the move, both at (31,31)
    // less its offset of 10, which is (21,21).
    tracker.dragMove({ 31, 31 }, { "text/plain" }, DropAction::Copy);
    EXPECT_EQ(tracker.target(), panel);
    EXPECT_EQ(log, EventLog({ "panel:dragEnter(21,21)", "panel:dragMove(21,21)" }));
}

// Both timers fall due in the same 100 ms step. The first one's callback destroys the second,
// which must then be passed over although it was already due.
TEST_F(Lifetime, TimerDeletedByAnEarlierCallbackOfTheSameTickIsNotCalled)
{
    auto first = std::make_unique<Timer>(100ms);
    auto second = std::make_unique<Timer>(100ms);
    int secondExpiries = 0;
    first->onExpired().connect([&] { second.reset(); });
    second->onExpired().connect([&] { ++secondExpiries; });
    app.offscreen().advanceClock(100ms);
    EXPECT_EQ(secondExpiries, 0);
    EXPECT_EQ(second, nullptr);
}

TEST(DragSessionLifetime, ASlotMayCloseTheSourceWindowDuringTheDrag)
{
    // The slot runs inside the session's own callback; closing the source window ends the drag.
    struct Case {
        const char* name;
        bool closeOnEnter;
    };
    // The first case closes the window on the queued move that enters the target; the second needs
    // a queued release as well, because its slot runs on the drop.
    const Case cases[] = { { "dragEntered", true }, { "dropped", false } };
    OffscreenApplication app;
    auto& platform = app.offscreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        Window window { Rect { 0, 0, 300, 200 }, "drag" };
        window.setVisible(true);
        auto* source = window.addChild(std::make_unique<RecordingWidget>("source", log, Rect { 200, 0, 300, 200 }));
        source->setDragEnabled(true);
        source->dragStarted.connect([](DragStartEvent& e) { e.data().setText("v1.0"); });
        auto* target = window.addChild(std::make_unique<RecordingWidget>("target", log, Rect { 0, 0, 200, 200 }));
        target->setDropEnabled(true);
        int closes = 0;
        // Closing does not destroy the window, which is a local of this loop pass; its native
        // window therefore stays usable for the checks below.
        auto close = [&] {
            ++closes;
            window.close();
        };
        if (c.closeOnEnter)
            target->dragEntered.connect([&](DragEnterEvent&) { close(); });
        else
            target->dropped.connect([&](DropEvent&) { close(); });

        auto& native = OffscreenApplication::windowOf(window);
        // Queued before the press because the drag runs its own loop inside the moveMouse call
        // that starts it, so the test cannot send input itself until that call returns.
        platform.queueInput([&] { native.moveMouse({ 50, 50 }); });
        if (!c.closeOnEnter)
            platform.queueInput([&] { native.releaseMouse({ 50, 50 }); });
        native.pressMouse({ 250, 100 });
        native.moveMouse({ 240, 100 }); // the drag runs until the window closes under it
        // Catches both a slot that never ran and one that was called again after the close.
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(platform.activeDrag(), nullptr);
        EXPECT_FALSE(platform.hasQueuedInput()) << "the drag ended before it took all it was given";
        platform.forgetQuit(); // closing the window asked the loops to end; the next case's drag runs one
    }
    // Input goes on normally in a new window.
    EventLog log;
    Window next { Rect { 0, 0, 100, 100 }, "next" };
    next.setVisible(true);
    next.addChild(std::make_unique<RecordingWidget>("after", log, Rect { 0, 0, 100, 100 }));
    OffscreenApplication::windowOf(next).pressMouse({ 5, 5 });
    EXPECT_EQ(log, EventLog({ "after:press(5,5)" }));
}

// The window stays and only the anchor goes: removing it must close the popup, clear its anchor
// and take it off the window's list, since the popup object lives on.
TEST(PopupLifetime, APopupOutlivingItsAnchorIsClosedAndForgetsIt)
{
    OffscreenApplication app;
    EventLog log;
    Window window { Rect { 0, 0, 300, 200 }, "popups" };
    window.setVisible(true);
    auto* anchor = window.addChild(std::make_unique<RecordingWidget>("anchor", log, Rect { 10, 10, 60, 30 }));
    Popup popup(anchor, 100, 50); // kept by its creator
    window.openPopup(&popup);
    ASSERT_TRUE(popup.isOpen());

    window.removeChild(anchor);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_EQ(popup.anchor(), nullptr);
    EXPECT_TRUE(window.openPopups().empty());
    popup.placeNearAnchor(0); // nothing to read
}
