#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/dragSession.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <optional>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

TEST(DataTransfer, TextIsStoredUnderBothTextTypesAndReadFromEither)
{
    DataTransfer data;
    data.setText("feature/ü");
    EXPECT_EQ(data.formats(), (std::vector<std::string> { "text/plain", "text/plain;charset=utf-8" }));
    EXPECT_EQ(data.text(), "feature/ü");

    DataTransfer plainOnly;
    plainOnly.setData("text/plain", { 'a', '\0', 'b' });
    EXPECT_EQ(plainOnly.text(), std::string("a\0b", 3)); // bytes as stored

    DataTransfer none;
    none.setData("application/x-vantor-ref", { 'x' });
    EXPECT_EQ(none.text(), "");
    EXPECT_TRUE(none.data("image/png").empty());
    EXPECT_FALSE(none.hasFormat("image/png")); // reading a missing type adds nothing
}

namespace {

// window 300x200: area (drop-enabled) holds row (drop-enabled); plain is neither
class DragOver : public ::testing::Test {
protected:
    DragOver()
    {
        window.setVisible(true);
        area = window.addChild(std::make_unique<RecordingWidget>("area", log, Rect { 0, 0, 200, 200 }));
        area->setDropEnabled(true);
        row = area->addChild(std::make_unique<RecordingWidget>("row", log, Rect { 10, 10, 110, 30 }));
        row->setDropEnabled(true);
        plain = window.addChild(std::make_unique<RecordingWidget>("plain", log, Rect { 200, 0, 300, 200 }));
    }
    EventLog take() { return std::exchange(log, {}); }

    OffscreenApplication app;
    EventLog log;
    Window window { Rect { 0, 0, 300, 200 }, "drag" };
    RecordingWidget* area = nullptr;
    RecordingWidget* row = nullptr;
    RecordingWidget* plain = nullptr;
    const std::vector<std::string> types { "text/plain" };
};

} // namespace

TEST_F(DragOver, TargetChangesDeliverLeaveEnterMoveInThatOrder)
{
    auto& tracker = window.dragTracker();
    tracker.dragMove({ 50, 50 }, types, DropAction::Copy); // no drag entered: nothing
    EXPECT_EQ(take(), EventLog {});

    tracker.dragEnter({ 50, 50 }, types, DropAction::Copy);
    tracker.dragMove({ 20, 20 }, types, DropAction::Copy);
    tracker.dragMove({ 50, 50 }, types, DropAction::Copy);
    tracker.dragMove({ 250, 50 }, types, DropAction::Copy); // nothing drop-enabled there
    tracker.dragLeave();
    EXPECT_EQ(take(),
        EventLog({ "area:dragEnter(50,50)", //
            "area:dragLeave", "row:dragEnter(10,10)", "row:dragMove(10,10)", //
            "row:dragLeave", "area:dragEnter(50,50)", "area:dragMove(50,50)", //
            "area:dragLeave" }));
    EXPECT_FALSE(tracker.isActive());
}

TEST_F(DragOver, DropLandsAtTheLastMoveAndReportsWhetherItWasTaken)
{
    auto& tracker = window.dragTracker();
    EXPECT_FALSE(tracker.drop({ 20, 20 }, DataTransfer {}, DropAction::Copy)); // idle: discarded

    DataTransfer data;
    data.setText("topic");
    tracker.dragEnter({ 20, 20 }, types, DropAction::Copy | DropAction::Move);
    tracker.dragMove({ 25, 22 }, types, DropAction::Copy | DropAction::Move);
    EXPECT_TRUE(tracker.drop({ 90, 90 }, data, DropAction::Copy | DropAction::Move));
    EXPECT_EQ(take(), EventLog({ "row:dragEnter(10,10)", "row:dragMove(15,12)", "row:drop:topic(15,12)" }));
    EXPECT_EQ(tracker.target(), nullptr); // and no leave follows a drop
    EXPECT_FALSE(tracker.isActive());
}

TEST_F(DragOver, InProcessDragBetweenWindowsWithImageAndCancel)
{
    Window other(400, 0, 200, 200, "other");
    other.setVisible(true);
    auto* target = other.addChild(std::make_unique<RecordingWidget>("target", log, Rect { 0, 0, 200, 200 }));
    target->setDropEnabled(true);
    plain->setDragEnabled(true);
    plain->dragStarted.connect([](DragStartEvent& e) {
        e.data().setText("v1.0");
        e.setDragImage({ glimra::gfx::Bitmap::allocate(16, 8), { 10, 5 } });
    });
    auto& source = OffscreenApplication::windowOf(window);
    auto& platform = app.offscreen();

    std::optional<Point> imageAt;
    platform.queueInput([&] { source.moveMouse({ 270, 120 }); });
    platform.queueInput([&] {
        ASSERT_NE(platform.activeDrag(), nullptr);
        imageAt = platform.activeDrag()->imagePosition();
        source.moveMouse({ 450, 50 }); // over the other window (screen 400,0)
    });
    platform.queueInput([&] { source.releaseMouse({ 450, 50 }); });
    source.pressMouse({ 250, 100 });
    source.moveMouse({ 260, 110 }); // the drag runs until the release
    // The image follows the pointer over the source window, hot spot under it.
    EXPECT_EQ(imageAt, (Point { 260, 115 }));
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(),
        EventLog({ "plain:press(50,100)", "plain:enter(60,110)", "target:dragEnter(50,50)", "target:dragMove(50,50)",
            "target:drop:v1.0(50,50)" }));

    // Escape cancels: the window under the pointer sees the drag leave, nothing is dropped.
    platform.queueInput([&] { source.moveMouse({ 450, 60 }); });
    platform.queueInput([&] { source.pressKey(Key::Escape); });
    source.pressMouse({ 250, 100 });
    source.moveMouse({ 260, 110 });
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(), EventLog({ "plain:press(50,100)", "target:dragEnter(50,60)", "target:dragLeave" }));
}

namespace {

// A question over the drag's window, with one button that answers it.
class Question {
public:
    explicit Question(Window& parent)
        : dialog(&parent, Rect { 40, 40, 240, 140 }, "Merge Branch")
    {
        auto* merge = dialog.addChild(std::make_unique<PushButton>(Rect { 10, 10, 110, 40 }, "Merge"));
        merge->clicked.connect([this](ButtonClickEvent&) { dialog.done(1); });
    }
    /** The user clicks Merge. */
    void clickMerge()
    {
        auto& native = OffscreenApplication::windowOf(dialog);
        native.pressMouse({ 60, 25 });
        native.releaseMouse({ 60, 25 });
    }

    Dialog dialog;
};

} // namespace

TEST_F(DragOver, WhatADropStartsRunsOnceTheDragHasEndedAndAnswersInput)
{
    // A drop handler posts its question, as the sidebar's merge does: the
    // question must run in the loop the drag started from, not inside the
    // drag's own, where the drag would take its clicks.
    plain->setDragEnabled(true);
    plain->dragStarted.connect([](DragStartEvent& e) { e.data().setText("topic"); });
    Question question(window);
    bool dragReturned = false;
    std::optional<bool> askedAfterTheDrag;
    int answer = -1;
    area->dropped.connect([&](DropEvent& event) {
        event.setDropAccepted(true);
        app.post([&] {
            askedAfterTheDrag = dragReturned;
            answer = question.dialog.exec();
        });
    });
    auto& source = OffscreenApplication::windowOf(window);
    auto& platform = app.offscreen();

    platform.queueInput([&] { source.moveMouse({ 50, 50 }); });
    platform.queueInput([&] { source.releaseMouse({ 50, 50 }); });
    platform.queueInput([&] { question.clickMerge(); });
    source.pressMouse({ 250, 100 });
    source.moveMouse({ 260, 110 }); // the drag runs until the release drops it
    dragReturned = true;
    EXPECT_FALSE(askedAfterTheDrag.has_value()) << "asked inside the drag";
    platform.processPending(); // the loop the drag started from runs what the drop posted
    EXPECT_EQ(askedAfterTheDrag, true);
    EXPECT_EQ(answer, 1) << "the question answers a click";
    EXPECT_FALSE(platform.hasQueuedInput());
    EXPECT_EQ(take(),
        EventLog({ "plain:press(50,100)", "plain:enter(60,110)", "area:dragEnter(50,50)", "area:dragMove(50,50)",
            "area:drop:topic(50,50)" }));
}

TEST_F(DragOver, AModalLoopThatOpensWhileADragRunsEndsTheDragFirst)
{
    // Work posted before the drag began, or a timer, may ask a question while
    // the drag runs: the drag is cancelled, so the question gets the input.
    struct Case {
        const char* name;
        bool byTimer;
    };
    const Case cases[] = { { "posted before the drag", false }, { "a timer during the drag", true } };
    plain->setDragEnabled(true);
    plain->dragStarted.connect([](DragStartEvent& e) { e.data().setText("topic"); });
    auto& source = OffscreenApplication::windowOf(window);
    auto& platform = app.offscreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Question question(window);
        int answer = -1;
        const auto ask = [&] { answer = question.dialog.exec(); };
        Timer timer;
        ScopedConnection fired = timer.onExpired().connect([&] {
            timer.stop();
            ask();
        });
        if (c.byTimer)
            timer.setExpirationInterval(std::chrono::milliseconds(100));
        else
            app.post(ask);

        platform.queueInput([&] { source.moveMouse({ 50, 50 }); });
        if (c.byTimer)
            platform.queueInput([&] { platform.advanceClock(std::chrono::milliseconds(100)); }); // the user holds still
        platform.queueInput([&] { question.clickMerge(); });
        source.pressMouse({ 250, 100 });
        source.moveMouse({ 260, 110 });
        EXPECT_EQ(answer, 1) << "the question answers a click";
        EXPECT_EQ(platform.activeDrag(), nullptr);
        EXPECT_FALSE(platform.hasQueuedInput());
        // Nothing was dropped, and the window takes input again.
        source.moveMouse({ 60, 60 });
        EXPECT_EQ(take(),
            EventLog({ "plain:press(50,100)", "plain:enter(60,110)", "area:dragEnter(50,50)", "area:dragLeave",
                "plain:leave(-140,60)", "area:enter(60,60)", "area:move(60,60)" }));
        source.leaveMouse();
        take();
    }
}

TEST_F(DragOver, FilesDroppedFromAnotherProgramReachTheWidgetUnderThePointer)
{
    DataTransfer files;
    files.setData("text/uri-list", { 'f', 'i', 'l', 'e', ':', '/', '/', '/', 'r' });
    EXPECT_TRUE(OffscreenApplication::windowOf(window).dropFromOutside({ 50, 50 }, files));
    EXPECT_FALSE(OffscreenApplication::windowOf(window).dropFromOutside({ 250, 50 }, files));
    EXPECT_EQ(take(), EventLog({ "area:dragEnter(50,50)", "area:dragMove(50,50)", "area:drop:(50,50)" }));
}

TEST(DragImage, BlendsAtThreeQuartersOpacityInsideTheClipOnly)
{
    auto target = glimra::gfx::Bitmap::allocate(4, 1);
    target.erase(0xffffffff);
    auto image = glimra::gfx::Bitmap::allocate(2, 1);
    image.erase(0xffff0000);
    blendDragImage(target, image, { 1, 0 }, { 0, 0, 2, 1 }); // the clip leaves out the image's second pixel
    EXPECT_EQ(target.pixel(0, 0), 0xffffffffu);
    // 75 % red over white: red stays full, green and blue keep a quarter of the white.
    EXPECT_EQ(target.pixel(1, 0), 0xffff4040u);
    EXPECT_EQ(target.pixel(2, 0), 0xffffffffu);
}
