#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/dragSession.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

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

    source.pressMouse({ 250, 100 });
    source.moveMouse({ 260, 110 });
    ASSERT_NE(platform.activeDrag(), nullptr);
    source.moveMouse({ 270, 120 });
    // The image follows the pointer over the source window, hot spot under it.
    EXPECT_EQ(platform.activeDrag()->imagePosition(), (Point { 260, 115 }));
    source.moveMouse({ 450, 50 }); // over the other window (screen 400,0)
    source.releaseMouse({ 450, 50 });
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(),
        EventLog({ "plain:press(50,100)", "plain:enter(60,110)", "target:dragEnter(50,50)", "target:dragMove(50,50)",
            "target:drop:v1.0(50,50)" }));

    // Escape cancels: the window under the pointer sees the drag leave, nothing is dropped.
    source.pressMouse({ 250, 100 });
    source.moveMouse({ 260, 110 });
    source.moveMouse({ 450, 60 });
    source.pressKey(Key::Escape);
    EXPECT_EQ(platform.activeDrag(), nullptr);
    EXPECT_EQ(take(), EventLog({ "plain:press(50,100)", "target:dragEnter(50,60)", "target:dragLeave" }));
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
