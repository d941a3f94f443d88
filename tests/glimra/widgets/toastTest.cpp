#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/button.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/theme.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toastStyle.h"
#include "glimra/ui/toaster.h"

#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

class ToastTest : public vantor::test::WidgetFixture {
protected:
    ToastTest() { page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 })); }
    Toaster& toaster() { return window.toaster(); }
    const Toast& toast(std::size_t i) { return *toaster().toasts()[i]; }
    /** A window point on the toast where `hit` holds. */
    template<typename Hit>
    Point pointWhere(const Toast& t, Hit hit)
    {
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                if (hit(Point { x, y }))
                    return t.geometry().topLeft() + Point { x, y };
            }
        }
        ADD_FAILURE() << "no such point";
        return {};
    }
    Point closeButton(const Toast& t)
    {
        return pointWhere(t, [&](Point p) { return t.hitsCloseButton(p); });
    }
    Point body(const Toast& t)
    {
        return pointWhere(t, [&](Point p) { return !t.hitsCloseButton(p) && t.actionAt(p) < 0; });
    }
    Point actionButton(const Toast& t, int index)
    {
        return pointWhere(t, [&](Point p) { return t.actionAt(p) == index; });
    }

    EventLog log;
    RecordingWidget* page = nullptr;
};

} // namespace

TEST_F(ToastTest, IdsCountUpAndAreNeverReused)
{
    const auto first = toaster().show({ .title = "one" });
    toaster().dismiss(first);
    toaster().dismiss(99); // unknown: nothing
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(toaster().show({ .title = "two" }), 2u);
}

TEST_F(ToastTest, ToastsStackFromTheirCorner)
{
    const auto style = currentTheme()->toastStyle();
    toaster().show({ .title = "old", .durationMs = 0 });
    toaster().show({ .title = "new", .durationMs = 0 });
    const int h0 = toast(0).height();
    const int h1 = toast(1).height();
    const int x = int(800 - style->margin - style->width);
    EXPECT_EQ(toast(0).geometry().topLeft(), (Point { x, int(600 - style->margin) - h0 }));
    EXPECT_EQ(toast(1).geometry().topLeft(), (Point { x, int(600 - style->margin - h0 - style->spacing) - h1 }));

    toaster().setCorner(Toaster::TopLeft);
    EXPECT_EQ(toast(0).geometry().topLeft(), (Point { int(style->margin), int(style->margin) }));
    EXPECT_EQ(toast(1).geometry().top, int(style->margin + h0 + style->spacing));

    native().resizeTo({ 1000, 700 }); // the window lays them out again
    toaster().setCorner(Toaster::BottomRight);
    EXPECT_EQ(toast(0).geometry().right, int(1000 - style->margin));
    EXPECT_EQ(toast(0).geometry().bottom, int(700 - style->margin));
}

TEST_F(ToastTest, ToastsExpireOnTheVirtualClock)
{
    toaster().show({ .title = "brief", .durationMs = 1000 });
    toaster().show({ .title = "stays", .durationMs = 0 });
    EXPECT_TRUE(toaster().isTicking());
    advance(500);
    EXPECT_NEAR(toast(0).remainingFraction(), 0.5f, 0.04f);
    EXPECT_FLOAT_EQ(toast(1).remainingFraction(), -1);
    advance(540);
    ASSERT_EQ(toaster().toasts().size(), 1u);
    EXPECT_EQ(toast(0).title(), "stays");
    EXPECT_TRUE(toaster().isTicking()); // it ticks while any toast is left
    toaster().dismiss(toast(0).id());
    advance(40);
    EXPECT_FALSE(toaster().isTicking());
}

TEST_F(ToastTest, PressesOnToastsNeverReachTheWidgetsBelow)
{
    toaster().show({ .title = "here", .durationMs = 0 });
    click(body(toast(0)), MouseButton::Right);
    click(body(toast(0)));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(toaster().toasts().size(), 1u);

    press(body(toast(0))); // a press on the body and a release on the close button dismisses
    release(closeButton(toast(0)));
    EXPECT_TRUE(toaster().toasts().empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ToastTest, OutsideItsCardsTheToastersCornerBelongsToTheWidgetsBelow)
{
    // A button filling the corner the toasts stack in, inside a panel that logs the wheel the button leaves.
    auto* corner = add(std::make_unique<RecordingWidget>("corner", log, Rect { 400, 300, 800, 600 }));
    auto* button = corner->addChild(std::make_unique<PushButton>(Rect { 0, 0, 400, 300 }, "Under"));
    int clicks = 0;
    button->clicked.connect([&](ButtonClickEvent&) { ++clicks; });
    toaster().show({ .title = "old", .durationMs = 0 });
    toaster().show({ .title = "new", .durationMs = 0 });
    const Rect oldest = toast(0).geometry();
    const Rect newest = toast(1).geometry();

    struct Case {
        const char* name;
        Point point;
    };
    const Case uncovered[] = {
        { "in the margin below the stack", { oldest.left + 20, oldest.bottom + 4 } },
        { "in the margin beside the stack", { oldest.right + 4, oldest.top + 10 } },
        { "in the gap between two toasts", { oldest.left + 20, oldest.top - 5 } },
        { "above the stack", { newest.left + 20, newest.top - 5 } },
    };
    for (const auto& c : uncovered) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(toaster().contains(c.point));
        move(closeButton(toast(1))); // from a card, whose close button lights up ...
        EXPECT_TRUE(toast(1).isCloseHovered());
        move(c.point); // ... to the button, which does now
        EXPECT_FALSE(toast(1).isCloseHovered());
        EXPECT_EQ(button->state(), Button::Hovered);
        const int before = clicks;
        click(c.point);
        EXPECT_EQ(clicks, before + 1);
        log.clear();
        native().scroll(c.point, 0, -1);
        EXPECT_EQ(log, EventLog { "corner:wheel(" + std::to_string(c.point.x - 400) + "," + std::to_string(c.point.y - 300) + ")" });
    }

    // The cards keep their clicks: the body's goes nowhere, the close button's dismisses.
    const int before = clicks;
    click(body(toast(1)));
    const Point close = closeButton(toast(1));
    click(close);
    EXPECT_EQ(clicks, before);
    ASSERT_EQ(toaster().toasts().size(), 1u);
    EXPECT_EQ(toast(0).title(), "old");
    click(close); // where the dismissed toast was, the button is reached
    EXPECT_EQ(clicks, before + 1);
}

TEST_F(ToastTest, ActionsRunOnAReleaseOverTheSameButton)
{
    std::vector<int> ran;
    ToastOptions options;
    options.title = "Pushed";
    options.durationMs = 0;
    options.actions = { { "Open", [&] { ran.push_back(0); } }, { "Undo", [&] { ran.push_back(1); } } };
    toaster().show(std::move(options));
    press(actionButton(toast(0), 0));
    release(actionButton(toast(0), 1)); // another button: nothing
    EXPECT_TRUE(ran.empty());
    ASSERT_EQ(toaster().toasts().size(), 1u);

    move(actionButton(toast(0), 1));
    EXPECT_EQ(toast(0).hoveredAction(), 1);
    click(actionButton(toast(0), 1));
    EXPECT_EQ(ran, std::vector<int> { 1 });
    EXPECT_TRUE(toaster().toasts().empty()); // and the toast goes
}

TEST_F(ToastTest, TheRemainingTimeBarShrinks)
{
    toaster().show({ .title = "timed", .durationMs = 1000 });
    advance(750);
    const auto picture = frame();
    const Toast& t = toast(0);
    const auto style = currentTheme()->toastStyle();
    // Along the toast's last row: the bar's colour covers about a quarter of the width.
    int covered = 0;
    for (int x = t.geometry().left; x < t.geometry().right; ++x) {
        for (int y = t.geometry().bottom - int(style->progressHeight) - 2; y < t.geometry().bottom; ++y) {
            if (picture.pixel(x, y) == style->progressColor) {
                ++covered;
                break;
            }
        }
    }
    EXPECT_NEAR(double(covered) / t.width(), 0.25, 0.06);
}

TEST_F(ToastTest, ADisabledWindowsToastsTakeNoClicksButStillExpire)
{
    int ran = 0;
    ToastOptions options;
    options.title = "t";
    options.durationMs = 500;
    options.actions = { { "Go", [&] { ++ran; } } };
    toaster().show(std::move(options));
    const Point go = actionButton(toast(0), 0);
    window.setEnabled(false);
    click(go);
    EXPECT_EQ(ran, 0);
    advance(600);
    EXPECT_TRUE(toaster().toasts().empty());
}

TEST_F(ToastTest, TheStackHidesNoControlAndFollowsThePageBelow)
{
    const auto style = currentTheme()->toastStyle();
    const int margin = int(style->margin);
    // A footer's button in the corner the toasts stack in, and a field across the page above it.
    auto* footerButton = page->addChild(std::make_unique<PushButton>(Rect { 680, 556, 784, 584 }, "Commit"));
    auto* field = page->addChild(std::make_unique<PushButton>(Rect { 300, 470, 790, 500 }, "Field"));
    toaster().show({ .title = "Committed", .message = "main 1a2b3c4", .durationMs = 0 });
    const auto stack = [&] { return toast(0).geometry(); };
    EXPECT_FALSE(stack().intersects(footerButton->geometry()));
    EXPECT_FALSE(stack().intersects(field->geometry()));
    EXPECT_EQ(stack().bottom, field->geometry().top - margin) << "just above the nearest control it would hide";
    const Point commit { 730, 570 };
    EXPECT_FALSE(toaster().contains(commit));

    // The page below changes: the stack finds its place again at the next tick.
    field->setVisible(false);
    advance(40);
    EXPECT_EQ(stack().bottom, footerButton->geometry().top - margin);
    footerButton->setVisible(false);
    advance(40);
    EXPECT_EQ(stack().bottom, 600 - margin) << "back in the corner";

    // A list taller than the stack only loses a few rows under it.
    auto* list = page->addChild(std::make_unique<RecordingWidget>("list", log, Rect { 420, 100, 800, 600 }));
    list->setFocusable(true);
    advance(40);
    EXPECT_EQ(stack().bottom, 600 - margin);

    // From a top corner the stack moves down below what it would hide.
    toaster().setCorner(Toaster::TopRight);
    EXPECT_EQ(stack().top, margin);
    auto* toolbarButton = page->addChild(std::make_unique<PushButton>(Rect { 700, 10, 790, 40 }, "Tasks"));
    advance(40);
    EXPECT_EQ(stack().top, toolbarButton->geometry().bottom + margin);

    // With controls all down the column there is no clear place: the corner, as before.
    for (int y = 40; y < 600; y += 40)
        page->addChild(std::make_unique<PushButton>(Rect { 600, y, 790, y + 30 }, "Row"));
    advance(40);
    EXPECT_EQ(stack().top, margin);
}

TEST_F(ToastTest, ALongMessageShowsAFewLinesAndMoreShowsItWhole)
{
    const auto style = currentTheme()->toastStyle();
    std::string message = "error: failed to push some refs to '/srv/a/remote/at/a/long/path/that/takes/lines.git'";
    for (int i = 0; i < 12; ++i)
        message += "\nhint: line " + std::to_string(i) + " of what git had to say";
    toaster().show({ .title = "Push failed", .message = message, .durationMs = 0 });
    const Toast& shown = toast(0);
    EXPECT_TRUE(shown.isTruncated());
    ASSERT_EQ(shown.lines().size(), std::size_t(style->maxMessageLines));
    EXPECT_TRUE(shown.lines().front().starts_with("error: failed to push")) << "the first line, where a failure says what failed";
    EXPECT_TRUE(shown.lines().front().ends_with("…"));
    EXPECT_EQ(shown.lines().back(), "hint: line 11 of what git had to say") << "and the end, where it says why";
    EXPECT_LE(shown.height(), 200);

    std::string asked;
    app.post([&] {
        auto* box = dynamic_cast<MessageBox*>(app.windows().back());
        ASSERT_NE(box, nullptr);
        asked = box->title() + ": " + box->text();
        box->done(1);
    });
    click(actionButton(shown, shown.moreButtonIndex()));
    EXPECT_EQ(asked, "Push failed: " + message);
    EXPECT_TRUE(toaster().toasts().empty()) << "read whole, the toast is done";

    toaster().show({ .title = "Pushed", .message = "main → origin", .durationMs = 0 });
    EXPECT_FALSE(toast(0).isTruncated());
    EXPECT_EQ(toast(0).moreButtonIndex(), -1);
}

// A message too long for a toast keeps its first line and its end: the rows
// of the last lines that fit whole after the first row, in every script. A
// message of one line, or a last line too tall alone, keeps its head.
TEST_F(ToastTest, ACutMessageKeepsItsFirstLineAndItsEnd)
{
    const auto style = currentTheme()->toastStyle();
    const float column = style->textColumnWidth(false);
    const auto rowsOf = [&](const std::string& text) { return style->wrapLines(text, column); };
    const std::string hebrew = "\u05d4\u05e7\u05d5\u05de\u05d9\u05d8 \u05e0\u05d3\u05d7\u05d4: \u05e9\u05dc\u05d5\u05e9\u05d9\u05dd "
                               "\u05e7\u05d1\u05e6\u05d9\u05dd \u05dc\u05dc\u05d0 \u05db\u05d5\u05ea\u05e8\u05ea \u05e8\u05d9\u05e9\u05d9\u05d5\u05df";
    const std::string arabic = "\u0631\u0641\u0636 \u0627\u0644\u062e\u0637\u0627\u0641: \u0627\u0644\u0641\u0631\u0639 \u0645\u062d\u0645\u064a";
    const std::string cjk = "\u63d0\u4ea4\u88ab\u62d2\u7edd\uff1a\u4e09\u5341\u4e2a\u6587\u4ef6\u7f3a\u5c11\u8bb8\u53ef\u8bc1"
                            "\u5934\u90e8\u4fe1\u606f\uff0c\u8bf7\u5148\u8fd0\u884c\u8bb8\u53ef\u8bc1\u811a\u672c\u518d\u63d0\u4ea4";
    std::string names;
    for (int i = 1; i <= 30; ++i)
        names += "\nsrc/file" + std::to_string(i) + ".c";
    struct Case {
        const char* name;
        std::string message;
        std::string firstRowFrom; // the line the first row is the head of
        std::string end;          // the last lines, shown whole; empty: the head of `headOf`
        std::string headOf;
    };
    const Case cases[] = {
        { "a verdict, names, a reason", "lint: the commit is refused, 30 files lack a licence header:" + names
              + "\nlint: run make licences to add them",
          "lint: the commit is refused", "src/file29.c\nsrc/file30.c\nlint: run make licences to add them", "" },
        { "right to left, first and last", hebrew + names + "\n" + arabic, hebrew.substr(0, 10), "src/file29.c\nsrc/file30.c\n" + arabic, "" },
        { "a reason of characters without spaces", "lint: refused" + names + "\n" + cjk, "lint: refused", "src/file30.c\n" + cjk, "" },
        { "one line", std::string(40, 'x') + " " + cjk + " " + cjk + " " + cjk, "", "", std::string(40, 'x') + " " + cjk + " " + cjk + " " + cjk },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> rows = style->shownLines(c.message, column);
        ASSERT_EQ(rows.size(), std::size_t(style->maxMessageLines));
        if (!c.headOf.empty()) {
            const std::vector<std::string> head = rowsOf(c.headOf);
            EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.end() - 1), std::vector<std::string>(head.begin(), head.begin() + 3));
            EXPECT_TRUE(rows.back().ends_with("…"));
            continue;
        }
        EXPECT_TRUE(rows.front().starts_with(c.firstRowFrom)) << rows.front();
        EXPECT_TRUE(rows.front().ends_with("…")) << rows.front();
        const std::vector<std::string> end = rowsOf(c.end);
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()), end);
    }

    // A last line too tall for the rows after the first: its head.
    const std::string tall = std::string(30, 'y') + " " + cjk + " " + cjk + " " + cjk;
    const std::vector<std::string> rows = style->shownLines("first\nsecond\n" + tall, column);
    ASSERT_EQ(rows.size(), std::size_t(style->maxMessageLines));
    EXPECT_EQ(rows.front(), "first…");
    EXPECT_EQ(rows[1], rowsOf(tall).front());
    EXPECT_TRUE(rows.back().ends_with("…"));

    // A first line too long with a short end: as much of the first line as the end leaves room for.
    const std::vector<std::string> longFirst = style->shownLines(tall + "\nrefused", column);
    ASSERT_EQ(longFirst.size(), std::size_t(style->maxMessageLines));
    const std::vector<std::string> tallRows = rowsOf(tall);
    EXPECT_EQ(longFirst[0], tallRows[0]);
    EXPECT_EQ(longFirst[1], tallRows[1]);
    EXPECT_TRUE(longFirst[2].ends_with("…")) << longFirst[2];
    EXPECT_EQ(longFirst[3], "refused");
}

TEST_F(ToastTest, WithoutRoomForTheWholeStackTheOldestWaitAndAreCounted)
{
    const int margin = int(currentTheme()->toastStyle()->margin);
    // Controls down the toasts' column, with room for two short toasts between the last two.
    PushButton* header = nullptr;
    for (int y = 20; y < 330; y += 40)
        header = page->addChild(std::make_unique<PushButton>(Rect { 400, y, 790, y + 30 }, "Row"));
    auto* footer = page->addChild(std::make_unique<PushButton>(Rect { 400, 560, 790, 590 }, "Commit"));
    for (int i = 1; i <= 3; ++i)
        toaster().show({ .title = "Failed " + std::to_string(i), .message = "It did not work.", .durationMs = 0 });
    const int room = footer->geometry().top - header->geometry().bottom - 2 * margin;
    ASSERT_LT(2 * toast(0).height() + 10, room);
    ASSERT_GT(3 * toast(0).height() + 20, room);

    EXPECT_FALSE(toast(0).isVisible());
    EXPECT_TRUE(toast(1).isVisible());
    EXPECT_TRUE(toast(2).isVisible());
    EXPECT_EQ(toast(1).hiddenCount(), 1) << "the oldest shown tells of the one waiting";
    EXPECT_EQ(toast(2).hiddenCount(), 0);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(toast(i).geometry().intersects(header->geometry()));
        EXPECT_FALSE(toast(i).geometry().intersects(footer->geometry()));
    }

    click(closeButton(toast(2)));
    ASSERT_EQ(toaster().toasts().size(), 2u);
    EXPECT_TRUE(toast(0).isVisible()) << "room again: the waiting toast shows";
    EXPECT_EQ(toast(0).hiddenCount(), 0);
}

// A toast held back for want of room has not been read: it gets its whole
// time once it shows, however long it waited.
TEST_F(ToastTest, AToastWaitingForRoomKeepsItsTimeUntilItShows)
{
    // Controls down the toasts' column leave room for two short toasts, as above.
    for (int y = 20; y < 330; y += 40)
        page->addChild(std::make_unique<PushButton>(Rect { 400, y, 790, y + 30 }, "Row"));
    page->addChild(std::make_unique<PushButton>(Rect { 400, 560, 790, 590 }, "Commit"));
    toaster().show({ .title = "waits", .message = "It did not work.", .durationMs = 1000 });
    toaster().show({ .title = "second", .message = "It did not work.", .durationMs = 0 });
    toaster().show({ .title = "third", .message = "It did not work.", .durationMs = 900 });
    ASSERT_FALSE(toast(0).isVisible());

    advance(950); // "third" expires; "waits" has room now
    ASSERT_EQ(toaster().toasts().size(), 2u);
    EXPECT_EQ(toast(0).title(), "waits");
    EXPECT_TRUE(toast(0).isVisible());
    EXPECT_GT(toast(0).remainingFraction(), 0.9f) << "the time it waited did not count";

    advance(500);
    EXPECT_EQ(toaster().toasts().size(), 2u) << "half its time shown";
    advance(600);
    ASSERT_EQ(toaster().toasts().size(), 1u) << "its whole time shown";
    EXPECT_EQ(toast(0).title(), "second");
}

TEST_F(ToastTest, ThePointerMovingOntoAToastLeavesTheWidgetBelow)
{
    // Taller than the stack, so the toast may lie over it.
    auto* button = add(std::make_unique<PushButton>(Rect { 400, 200, 800, 600 }, "Under"));
    toaster().show({ .title = "here", .durationMs = 0 });
    const Point beside { 420, 580 };
    ASSERT_FALSE(toaster().contains(beside));
    move(beside);
    ASSERT_EQ(button->state(), Button::Hovered);
    move(body(toast(0)));
    EXPECT_EQ(button->state(), Button::Normal) << "no hover stuck under the toast";
    move(beside);
    EXPECT_EQ(button->state(), Button::Hovered);
}
