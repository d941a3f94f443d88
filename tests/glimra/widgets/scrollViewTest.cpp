#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/scrollView.h"

#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;

namespace {

// A 200 × 100 scroll view at (10, 10); bars 8 px thick (the theme's).
class ScrollViewTest : public vantor::test::WidgetFixture {
protected:
    ScrollViewTest()
    {
        view = add(std::make_unique<ScrollView>(Rect { 10, 10, 210, 110 }));
        view->scrolled.connect([this](int x, int y) { emitted.push_back({ x, y }); });
    }
    Widget* setContent(int width, int height)
    {
        auto content = std::make_unique<Widget>(Rect { 0, 0, width, height });
        Widget* plain = content.get();
        view->setContent(std::move(content));
        return plain;
    }

    ScrollView* view = nullptr;
    std::vector<Point> emitted;
};

} // namespace

TEST_F(ScrollViewTest, BarsAndLimitsFollowTheContentExtent)
{
    struct Case {
        const char* name;
        Size content;
        bool vertical, horizontal;
        int maxX, maxY;
    };
    const Case cases[] = {
        { "taller", { 200, 400 }, true, false, 8, 300 }, // the vertical bar narrows the viewport: 8 px to scroll sideways
        { "exact height, wider", { 300, 100 }, false, true, 100, 8 }, // and the horizontal bar shortens it
        { "smaller", { 100, 50 }, false, false, 0, 0 },
        { "both", { 300, 400 }, true, true, 108, 308 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setContent(c.content.width, c.content.height);
        EXPECT_EQ(view->needsVerticalScrollbar(), c.vertical);
        EXPECT_EQ(view->needsHorizontalScrollbar(), c.horizontal);
        EXPECT_EQ(view->maxScrollX(), c.maxX);
        EXPECT_EQ(view->maxScrollY(), c.maxY);
        view->setScrollPosition(100000, 100000);
        EXPECT_EQ(view->scrollX(), c.maxX);
        EXPECT_EQ(view->scrollY(), c.maxY);
        view->setScrollPosition(-5, -5);
        EXPECT_EQ(view->scrollX(), 0);
        EXPECT_EQ(view->scrollY(), 0);
    }
}

TEST_F(ScrollViewTest, SettersEmitUnlessTheValueIsTheCurrentOne)
{
    setContent(200, 400);
    view->setScrollY(0);
    EXPECT_TRUE(emitted.empty());
    view->setScrollY(-10); // clamped back to 0, yet it was asked to move
    EXPECT_EQ(emitted, (std::vector<Point> { { 0, 0 } }));
    view->setScrollY(50);
    EXPECT_EQ(emitted.back(), (Point { 0, 50 }));

    // A smaller content pulls the offset back without a signal.
    emitted.clear();
    view->setContentSize(Size { 200, 120 });
    EXPECT_EQ(view->scrollY(), 20);
    EXPECT_TRUE(emitted.empty());
}

TEST_F(ScrollViewTest, ScrolledContentIsHitAtItsShiftedPosition)
{
    EventLog log;
    Widget* content = setContent(200, 400);
    auto* row = content->addChild(std::make_unique<RecordingWidget>("row", log, Rect { 0, 250, 100, 270 }));
    view->setScrollY(200);
    EXPECT_EQ(row->windowPosition(), (Point { 10, 10 + 250 - 200 }));
    click({ 15, 10 + 55 });
    EXPECT_EQ(log, (EventLog { "row:press(5,5)", "row:release(5,5)" }));
}

TEST_F(ScrollViewTest, WheelAtTheLimitGoesToTheEnclosingScrollView)
{
    // outer 300 × 200 at (10, 10) over a tall page; inner 200 × 100 at page y 50 over 200 × 300.
    view->setGeometry({ 10, 10, 310, 210 });
    Widget* page = setContent(300, 1000);
    auto* inner = page->addChild(std::make_unique<ScrollView>(Rect { 0, 50, 200, 150 }));
    inner->setContent(std::make_unique<Widget>(Rect { 0, 0, 200, 300 }));
    view->setScrollY(40);
    const Point overInner { 50, 10 + 50 - 40 + 20 };

    native().scroll(overInner, 0, 1); // towards the user: the inner view can scroll
    EXPECT_EQ(inner->scrollY(), ScrollView::defaultScrollStep);
    EXPECT_EQ(view->scrollY(), 40);

    inner->setScrollY(0);
    native().scroll(overInner, 0, -1); // away from the user: the inner view is at its top
    EXPECT_EQ(inner->scrollY(), 0);
    EXPECT_EQ(view->scrollY(), 0);
}

TEST_F(ScrollViewTest, DraggingTheThumbScrollsInProportionAndClamps)
{
    setContent(200, 400); // bar 100 high, thumb max(100 / 400 × 100, 20) = 25, travel 75, maxY 300
    ASSERT_FLOAT_EQ(view->verticalThumbLength(), 25);
    const int barX = 10 + 200 - 4;
    press({ barX, 15 });
    EXPECT_TRUE(view->isDraggingThumb());
    move({ barX, 45 }); // 30 of 75
    EXPECT_EQ(view->scrollY(), 120);
    move({ barX, 400 });
    EXPECT_EQ(view->scrollY(), 300);
    release({ barX, 400 });
    EXPECT_FALSE(view->isDraggingThumb());

    // Track clicks move by one viewport height.
    click({ barX, 15 }); // above the thumb, now at the bar's bottom
    EXPECT_EQ(view->scrollY(), 200);
}

TEST_F(ScrollViewTest, KeysScrollByStepPageAndEnds)
{
    setContent(300, 400);
    view->setFocus(true);
    ASSERT_TRUE(view->hasFocus());
    struct Case {
        Key key;
        KeyModifier modifiers;
        Point expected;
    };
    const Case cases[] = {
        { Key::Down, KeyModifier::None, { 0, 40 } },
        { Key::Down, KeyModifier::Control, { 0, 80 } },  // modifiers do not matter to the arrows
        { Key::PageDown, KeyModifier::None, { 0, 172 } }, // one viewport (92 high)
        { Key::PageDown, KeyModifier::Control, { 0, 172 } }, // not handled with a modifier
        { Key::PageDown, KeyModifier::NumLock, { 0, 264 } }, // the lock keys are no modifiers
        { Key::Right, KeyModifier::None, { 40, 264 } },
        { Key::End, KeyModifier::None, { 40, 308 } },
        { Key::Home, KeyModifier::None, { 40, 0 } }, // only the vertical offset
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        key(c.key, c.modifiers);
        EXPECT_EQ((Point { view->scrollX(), view->scrollY() }), c.expected);
    }
}

TEST_F(ScrollViewTest, PaintsTheContentAtItsScrolledPosition)
{
    // A content painting a red band at y 150 to 160.
    class Banded : public Widget {
    public:
        using Widget::Widget;

    protected:
        void paint(glimra::gfx::Canvas* canvas, const Rect&) override
        {
            canvas->drawRect({ 0, 150, 100, 160 }, glimra::gfx::Paint(0xffff0000));
        }
    };
    view->setContent(std::make_unique<Banded>(Rect { 0, 0, 200, 400 }));
    view->setScrollY(100);
    const auto picture = frame();
    EXPECT_EQ(picture.pixel(20, 10 + 55), 0xffff0000u);
    EXPECT_NE(picture.pixel(20, 10 + 45), 0xffff0000u);
    EXPECT_NE(picture.pixel(20, 10 + 65), 0xffff0000u);
}
