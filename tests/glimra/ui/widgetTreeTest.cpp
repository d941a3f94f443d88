/*
 * Drives real widgets, layouts, windows and popups and checks what they report: geometry events,
 * layout passes, hit tests, focus moves and painted pixels. Event tests let a layout and a widget
 * write into one shared log, so a single comparison checks both what happened and in which order.
 * Paint tests create an offscreen application first and a window after it, flush the first frame
 * with processPending, then change a fill colour without asking for a repaint. A later frame
 * therefore shows by its pixels, or by a paint counter, which parts of the tree were drawn again
 * and which kept their old content.
 */
#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/canvasSupport.h"
#include "glimra/ui/layout.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/popup.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace glimra::ui;
using glimra::ui::offscreen::OffscreenApplication;
using glimra::ui::testing::EventLog;

namespace {

// Logs its passes; places nothing.
class CountingLayout : public Layout {
public:
    // Keeps a reference to the log, so the log must outlive the layout and the widget that owns
    // it.
    explicit CountingLayout(EventLog& log)
        : m_log(log)
    {
    }
    // The children are left where they are, so an entry in the log stands for one pass and no
    // child geometry change follows from it.
    void apply(const Rect& area, std::span<Widget* const> children) override
    {
        m_log.push_back("layout(" + std::to_string(area.width()) + "x" + std::to_string(area.height()) + ")");
    }

private:
    EventLog& m_log;
};

// Writes its geometry events into the same log as its layout, which makes the order between the
// two visible.
class Notified : public Widget {
public:
    Notified(EventLog& log, const Rect& r)
        : Widget(r)
        , m_log(log)
    {
    }

protected:
    void positionChangedEvent(PositionChangedEvent& e) override
    {
        m_log.push_back("position(" + std::to_string(e.newPosition().x) + "," + std::to_string(e.newPosition().y) + ")");
    }
    // Logs before handing the event to the base class. A "layout" entry ahead of the "size" entry
    // therefore proves that the pass had already run when this handler was called, not that the
    // base handler started it.
    void sizeChangedEvent(SizeChangedEvent& e) override
    {
        m_log.push_back("size(" + std::to_string(e.newSize().width) + "x" + std::to_string(e.newSize().height) + ")");
        Widget::sizeChangedEvent(e);
    }

private:
    EventLog& m_log;
};

// Fills its whole rectangle with one colour. The colour is a plain public field: assigning it
// schedules no repaint, so the tests can change it and then see which pixels a later frame really
// touched.
class Filled : public Widget {
public:
    Filled(glimra::gfx::Color color, const Rect& r)
        : Widget(r)
        , color(color)
    {
    }
    glimra::gfx::Color color;

protected:
    // Ignores the dirty rectangle and draws all of itself. Pixels outside the dirty area keep
    // their old value only because the drawing is clipped before it reaches the picture.
    void paint(glimra::gfx::Canvas* canvas, const Rect&) override
    {
        canvas->drawRect(toRectF(localRect()), glimra::gfx::Paint(color));
    }
};

// A Filled that counts its paints.
class CountedFill : public Filled {
public:
    using Filled::Filled;
    // Showing the window already paints, so the tests flush that frame and set this to zero before
    // the step they measure.
    int paints = 0;

protected:
    void paint(glimra::gfx::Canvas* canvas, const Rect& dirty) override
    {
        ++paints;
        Filled::paint(canvas, dirty);
    }
};

// A popup filled with one colour.
class FilledPopup : public Popup {
public:
    // Starts 50 wide and 40 high. The popup test relies on that height when it halves it to 20.
    FilledPopup(Widget* anchor, glimra::gfx::Color color)
        : Popup(anchor, 50, 40)
        , color(color)
    {
    }
    glimra::gfx::Color color;

protected:
    void paint(glimra::gfx::Canvas* canvas, const Rect&) override
    {
        canvas->drawRect(toRectF(localRect()), glimra::gfx::Paint(color));
    }
};

} // namespace

// Position is reported first, then the layout runs, then the size is reported, so a size handler
// finds the children already laid out.
TEST(WidgetTree, GeometryNotifiesPositionThenSizeAfterTheLayoutRan)
{
    EventLog log;
    Notified widget(log, { 0, 0, 10, 10 });
    widget.setLayout(std::make_unique<CountingLayout>(log));
    // Drops anything logged while the layout was attached, so the expectations below see geometry
    // changes alone.
    log.clear();

    // Three ways to ask for the geometry the widget already has. None may log, and resize returns
    // false to say that nothing changed.
    widget.setGeometry({ 0, 0, 10, 10 });
    widget.move({ 0, 0 });
    EXPECT_FALSE(widget.resize({ 10, 10 }));
    EXPECT_EQ(log, EventLog {}); // nothing changed, nothing said

    // Rectangles are left, top, right, bottom: 15 - 5 is still 10 both ways, so only the position
    // differs.
    widget.setGeometry({ 5, 5, 15, 15 });
    EXPECT_EQ(log, EventLog({ "position(5,5)" })); // a move needs no layout

    log.clear();
    // Both parts change: the new size is 31 - 1 = 30 by 42 - 2 = 40.
    widget.setGeometry({ 1, 2, 31, 42 });
    EXPECT_EQ(log, EventLog({ "position(1,2)", "layout(30x40)", "size(30x40)" }));

    log.clear();
    // A width of 0 is enough to count as empty, whatever the height. The size event is still sent
    // although the layout is skipped.
    widget.resize({ 0, 40 }); // an empty widget is not laid out
    EXPECT_EQ(log, EventLog({ "size(0x40)" }));
}

// Requests made during a suspension are remembered as one and served when it ends, at the owner's
// current size.
TEST(WidgetTree, SuspendedLayoutRunsOncePerSuspension)
{
    EventLog log;
    Widget owner({ 0, 0, 100, 100 });
    owner.setLayout(std::make_unique<CountingLayout>(log));
    log.clear();
    owner.setLayoutSuspended(true);
    owner.addChild(std::make_unique<Widget>());
    owner.addChild(std::make_unique<Widget>());
    owner.relayout();
    owner.setLayoutSuspended(false);
    EXPECT_EQ(log, EventLog({ "layout(100x100)" }));
    // A suspension in which nobody asked for a layout ends without a pass. The log is not cleared
    // in between, so a size of 1 covers both suspensions.
    owner.setLayoutSuspended(true);
    owner.setLayoutSuspended(false);
    EXPECT_EQ(log.size(), 1u);
}

// Later children lie on top. The point (50,50) is inside both the 0 to 60 and the 40 to 100
// squares, so the second one wins until it is hidden.
TEST(WidgetTree, ChildAtPrefersTheTopmostAndIgnoresChildrenOutsideTheParent)
{
    Widget parent({ 0, 0, 100, 100 });
    Widget* below = parent.addChild(std::make_unique<Widget>(Rect { 0, 0, 60, 60 }));
    Widget* above = parent.addChild(std::make_unique<Widget>(Rect { 40, 40, 100, 100 }));
    // Begins at x = 100, which is the parent's right edge and already outside it, so no part of
    // this child can be hit.
    Widget* outside = parent.addChild(std::make_unique<Widget>(Rect { 100, 0, 150, 50 }));
    EXPECT_EQ(parent.childAt({ 50, 50 }), above);
    EXPECT_EQ(parent.childAt({ 10, 10 }), below);
    EXPECT_EQ(parent.childAt({ 120, 10 }), nullptr); // never hit, though the point is inside it
    above->setVisible(false);
    EXPECT_EQ(parent.childAt({ 50, 50 }), below);
    (void)outside;
}

TEST(WidgetTree, ChildrenAreShownWhenAddedAndTakenOutWithoutTheirWindow)
{
    OffscreenApplication app;
    Window window({ 0, 0, 200, 200 }, "tree");
    auto fresh = std::make_unique<Widget>(Rect { 0, 0, 50, 50 });
    EXPECT_FALSE(fresh->isVisible());
    // Hiding a widget before it has a parent does not last: addChild shows it all the same. To add
    // a child hidden, hide it afterwards.
    fresh->setVisible(false);
    Widget* panel = window.addChild(std::move(fresh));
    EXPECT_TRUE(panel->isVisible());
    // An empty pointer is turned away with a null result instead of becoming a child.
    EXPECT_EQ(window.addChild(std::unique_ptr<Widget>()), nullptr);

    Widget* inner = panel->addChild(std::make_unique<Widget>(Rect { 10, 10, 20, 20 }));
    Widget* leaf = inner->addChild(std::make_unique<Widget>(Rect { 1, 1, 5, 5 }));
    leaf->setFocusable(true);
    // Offsets add up along the parents: 10 from inner plus 1 from the leaf gives 11.
    EXPECT_EQ(leaf->windowPosition(), (Point { 11, 11 }));
    leaf->setFocus(true);
    ASSERT_TRUE(leaf->hasFocus());

    // Asking for a widget that is not a child returns null and leaves the tree as it is.
    Widget stranger;
    EXPECT_EQ(window.takeChild(&stranger), nullptr);

    // Ownership comes back to the caller. The window must drop its focus too, because the focused
    // leaf leaves with the panel.
    auto taken = window.takeChild(panel);
    ASSERT_EQ(taken.get(), panel);
    EXPECT_EQ(window.focusWidget(), nullptr); // the focus was inside
    // No descendant keeps the window: it could be destroyed before them.
    EXPECT_EQ(leaf->window(), nullptr);
    EXPECT_EQ(inner->window(), nullptr);

    // Adding the subtree again gives the window back to every level, down to the leaf, which can
    // then take the focus.
    Widget* again = window.addChild(std::move(taken));
    EXPECT_EQ(leaf->window(), &window);
    leaf->setFocus(true);
    // The focused leaf goes away here, so the window may not keep pointing at it. Neither inner
    // nor leaf is used after this call.
    again->clearChildren();
    EXPECT_EQ(window.focusWidget(), nullptr);
    again->setFocusable(true);
    again->setFocus(true);
    again->clearChildren(); // focus on the widget itself stays
    EXPECT_TRUE(again->hasFocus());
}

// A child inserted among others comes in that place, painted, hit and walked by Tab in that order,
// and the others keep what they hold: a focused one its focus.
TEST(WidgetTree, AChildInsertedTakesItsPlaceAndTheOthersKeepTheirFocus)
{
    // Inserts before, between and after existing children, then checks the same order in the child
    // list, the hit test and the focus chain.
    OffscreenApplication app;
    Window window({ 0, 0, 200, 200 }, "tree");
    Widget* last = window.addChild(std::make_unique<Widget>(Rect { 0, 0, 50, 50 }));
    last->setFocusable(true);
    last->setFocus(true);

    Widget* first = window.insertChild(0, std::make_unique<Widget>(Rect { 0, 0, 50, 50 }));
    Widget* middle = window.insertChild(1, std::make_unique<Widget>(Rect { 0, 0, 50, 50 }));
    // An index past the end is not an error: with three children present, 99 appends.
    Widget* end = window.insertChild(99, std::make_unique<Widget>(Rect { 60, 0, 50, 50 }));
    EXPECT_EQ(window.insertChild(0, std::unique_ptr<Widget>()), nullptr);
    std::vector<Widget*> order;
    for (const auto& child : window.children())
        order.push_back(child.get());
    EXPECT_EQ(order, (std::vector<Widget*> { first, middle, last, end }));
    EXPECT_TRUE(middle->isVisible());
    EXPECT_EQ(middle->window(), &window);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_EQ(window.childAt({ 10, 10 }), last) << "the later child lies on top";

    // The last insertion is never made focusable, so the chain below has three entries although
    // the window has four children.
    first->setFocusable(true);
    middle->setFocusable(true);
    first->setFocus(true);
    EXPECT_EQ(window.focusChain(), (std::vector<Widget*> { first, middle, last }));
}

// Without a link, Tab follows the order of the children and wraps at both ends. An explicit link
// takes precedence over that order.
TEST(WidgetTree, TabWalksTheChainAndExplicitLinksSkippingHiddenWidgets)
{
    OffscreenApplication app;
    Window window({ 0, 0, 200, 200 }, "tab");
    std::vector<Widget*> w;
    for (int i = 0; i < 4; ++i) {
        w.push_back(window.addChild(std::make_unique<Widget>(Rect { 0, i * 10, 10, i * 10 + 10 })));
        w.back()->setFocusable(true);
    }
    window.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(w[0]->hasFocus());
    window.onKeyPress(Key::Tab, KeyModifier::Shift, "");
    EXPECT_TRUE(w[3]->hasFocus()); // wraps backwards
    window.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(w[0]->hasFocus()); // and forwards

    // Without the link, Tab from w[0] would go to w[1]. The link leads to w[2], which is hidden,
    // so the search goes on along w[2]'s own link to w[3].
    w[0]->setNextFocus(w[2]);
    w[2]->setNextFocus(w[3]);
    w[2]->setVisible(false);
    window.onKeyPress(Key::Tab, KeyModifier::None, "");
    EXPECT_TRUE(w[3]->hasFocus()); // the hidden link is skipped along its own link

    w[3]->setNextFocus(w[2]);
    w[2]->setNextFocus(w[3]); // a cycle without a visible focusable widget but w[3] itself
    // Now the links alone offer nothing to focus: w[3] leads to the hidden w[2], and that leads
    // back to w[3]. The search has to notice the loop before it can turn to the chain.
    w[3]->setFocusable(false);
    w[3]->setFocus(true);
    window.focusNext(); // must not hang; falls back to the chain
    EXPECT_TRUE(w[0]->hasFocus());
}

// The stack is not focusable itself, so a link to it stands for the controls inside it.
TEST(WidgetTree, ALinkToAnAreaEntersWhatShowsOfItAndTheAreasOwnLinksLeadOut)
{
    // field -> stack -> button, where the stack holds two pages and only the second shows.
    OffscreenApplication app;
    Window window({ 0, 0, 200, 200 }, "tab");
    // All controls share one rectangle, since focus order depends on tree order, links and
    // visibility and not on where they lie.
    auto focusable = [](Widget* parent) {
        Widget* w = parent->addChild(std::make_unique<Widget>(Rect { 0, 0, 10, 10 }));
        w->setFocusable(true);
        return w;
    };
    Widget* field = focusable(&window);
    Widget* stack = window.addChild(std::make_unique<Widget>());
    Widget* hiddenPage = stack->addChild(std::make_unique<Widget>());
    Widget* hiddenControl = focusable(hiddenPage);
    hiddenPage->setVisible(false);
    Widget* page = stack->addChild(std::make_unique<Widget>());
    Widget* first = focusable(page);
    Widget* last = focusable(page);
    Widget* button = focusable(&window);
    Widget* elsewhere = focusable(&window); // after the button in tree order
    // Each direction is linked on its own: the next links serve Tab and the previous links serve
    // Shift+Tab.
    field->setNextFocus(stack);
    stack->setPreviousFocus(field);
    stack->setNextFocus(button);
    button->setPreviousFocus(stack);

    struct Step {
        Widget* from;
        KeyModifier modifiers;
        Widget* to;
    };
    // Every step sets its own starting focus, so the steps do not depend on each other. The first
    // one skips hiddenControl even though it comes earlier in the tree than first.
    const Step steps[] = {
        { field, KeyModifier::None, first },     // enters the shown page, not the hidden one
        { first, KeyModifier::None, last },      // inside the area: the chain's order
        { last, KeyModifier::None, button },     // out along the area's link
        { button, KeyModifier::Shift, last },    // into the area from its end
        { first, KeyModifier::Shift, field },    // and out at its start
        { button, KeyModifier::None, elsewhere }, // no link: the chain's order again
    };
    for (const Step& step : steps) {
        step.from->setFocus(true);
        window.onKeyPress(Key::Tab, step.modifiers, "");
        EXPECT_EQ(window.focusWidget(), step.to);
    }

    // A link into a hidden page is passed over along the linked widget's own link.
    field->setNextFocus(hiddenControl);
    // This link makes the detour visible: the search lands on button only by following the hidden
    // control's own link.
    hiddenControl->setNextFocus(button);
    field->setFocus(true);
    window.focusNext();
    EXPECT_EQ(window.focusWidget(), button);

    // An area with nothing to focus is passed over too.
    page->setVisible(false);
    // Both pages are hidden now, so the stack has nothing to enter and its own next link leads on
    // to button.
    field->setNextFocus(stack);
    field->setFocus(true);
    window.focusNext();
    EXPECT_EQ(window.focusWidget(), button);
}

TEST(WidgetTree, FramesPaintTheTreeAndRepaintOnlyTheDirtyArea)
{
    OffscreenApplication app;
    Window window({ 0, 0, 100, 80 }, "paint");
    auto* red = window.addChild(std::make_unique<Filled>(0xffff0000, Rect { 10, 10, 40, 40 }));
    auto* overlap = window.addChild(std::make_unique<Filled>(0xff0000ff, Rect { 30, 30, 60, 60 }));
    window.setVisible(true); // the first frame is painted before the window shows
    auto& native = OffscreenApplication::windowOf(window);
    // Taken once and read after later frames too: the picture shares its pixels with the window,
    // so it shows each new frame without being fetched again.
    auto picture = native.picture();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(picture.pixel(5, 5), 0xffffffffu);   // window background (light)
    EXPECT_EQ(picture.pixel(15, 15), 0xffff0000u); // red child
    EXPECT_EQ(picture.pixel(35, 35), 0xff0000ffu); // the later child is on top

    // Only the dirty area is painted again; the rest of the picture is kept.
    app.offscreen().processPending();
    // Both colours change, but only a corner of red is marked dirty. Any other pixel in a new
    // colour would mean that too much was painted.
    red->color = 0xff00ff00;
    overlap->color = 0xff000000;
    // The rectangle is in red's own coordinates. Red starts at (10,10), so it covers 10 to 20 in
    // the window: (12,12) is inside and (25,25) is not.
    red->update(Rect { 0, 0, 10, 10 });
    const auto frames = native.frameCount();
    app.offscreen().processPending();
    EXPECT_EQ(native.frameCount(), frames + 1);
    EXPECT_EQ(picture.pixel(12, 12), 0xff00ff00u); // repainted
    EXPECT_EQ(picture.pixel(25, 25), 0xffff0000u); // outside the dirty area: still the old frame
    EXPECT_EQ(picture.pixel(35, 35), 0xff0000ffu);

    app.offscreen().processPending(); // nothing dirty, no frame
    EXPECT_EQ(native.frameCount(), frames + 1);
}

// Compares partial repaints with a full repaint of the same tree, which serves as the reference
// picture.
TEST(WidgetTree, RepaintsFarApartRepaintNothingBetweenThemAndTheFrameShowsWhatAWholeRepaintShows)
{
    OffscreenApplication app;
    Window window({ 0, 0, 600, 200 }, "apart");
    auto* left = window.addChild(std::make_unique<CountedFill>(0xffff0000, Rect { 0, 0, 40, 200 }));
    auto* middle = window.addChild(std::make_unique<CountedFill>(0xff00ff00, Rect { 60, 0, 540, 200 }));
    auto* right = window.addChild(std::make_unique<CountedFill>(0xff0000ff, Rect { 560, 0, 600, 200 }));
    window.setVisible(true);
    auto& native = OffscreenApplication::windowOf(window);
    app.offscreen().processPending();
    left->paints = middle->paints = right->paints = 0;

    left->color = 0xff800000;
    right->color = 0xff000080;
    left->update();
    right->update();
    // One rectangle around both updates would span 0 to 600 and take in the middle widget. Two
    // separate areas keep it out.
    EXPECT_EQ(native.pendingArea().size(), 2u);
    const auto frames = native.frameCount();
    app.offscreen().processPending();
    EXPECT_EQ(native.frameCount(), frames + 1) << "both in one frame";
    EXPECT_EQ(left->paints, 1);
    EXPECT_EQ(right->paints, 1);
    EXPECT_EQ(middle->paints, 0) << "between the two: kept as it was";
    EXPECT_FALSE(native.hasPendingPaint());

    // Copies the bytes, because the full repaint that follows overwrites the picture. Passing
    // nullopt to invalidate marks the whole window dirty.
    const std::vector<std::uint8_t> shown = native.picture().readRgba();
    native.invalidate(std::nullopt);
    app.offscreen().processPending();
    EXPECT_TRUE(shown == native.picture().readRgba());

    // Two that meet in a corner stay apart; the corner, painted by both,
    // shows a translucent widget over it once, not twice.
    window.addChild(std::make_unique<Filled>(0x80000000, Rect { 20, 150, 80, 190 }));
    native.invalidate(std::nullopt);
    app.offscreen().processPending();
    const std::vector<std::uint8_t> whole = native.picture().readRgba();
    // The two areas share x 30 to 60 and y 170 to 200, and the translucent widget reaches down to
    // 190 there. Blending it once per area would darken that part and break the comparison.
    native.invalidate(Rect { 0, 20, 60, 200 });
    native.invalidate(Rect { 30, 170, 600, 200 });
    EXPECT_EQ(native.pendingArea().size(), 2u);
    app.offscreen().processPending();
    EXPECT_TRUE(whole == native.picture().readRgba());
}

// An update checks the widget's own visibility and not that of its parents, so a visible child of
// a hidden parent still causes a frame.
TEST(WidgetTree, UpdatesOfHiddenWidgetsAreIgnoredButHiddenAncestorsAreNotConsulted)
{
    OffscreenApplication app;
    Window window({ 0, 0, 100, 100 }, "update");
    window.setVisible(true);
    auto& native = OffscreenApplication::windowOf(window);
    Widget* parent = window.addChild(std::make_unique<Widget>(Rect { 0, 0, 50, 50 }));
    Widget* child = parent->addChild(std::make_unique<Widget>(Rect { 0, 0, 10, 10 }));
    app.offscreen().processPending();
    parent->setVisible(false);
    app.offscreen().processPending();
    // Hiding the parent asks for a repaint of its own. That must be flushed first, or the pending
    // paint below would prove nothing.
    ASSERT_FALSE(native.hasPendingPaint());
    child->update();
    EXPECT_TRUE(native.hasPendingPaint());
    app.offscreen().processPending();
    child->setVisible(false);
    app.offscreen().processPending();
    child->update();
    EXPECT_FALSE(native.hasPendingPaint());
}

// Runs each dirty area twice, with and without the opaque mark. The mark may save the parent's
// paint but must not change a pixel.
TEST(WidgetTree, WhatAnOpaqueChildCoversIsNotPaintedAndThePictureStaysTheSame)
{
    struct Case {
        Rect dirty;            // in the window
        bool parentPainted;    // with the inner child opaque
    };
    // In the window, inner covers 10 + 10 = 20 to 10 + 60 = 70 both ways. A dirty area from 15
    // sticks out by 5 pixels on the left, so the parent has to paint.
    const Case cases[] = {
        { { 30, 30, 50, 50 }, false }, // wholly inside the opaque grandchild
        { { 20, 20, 70, 70 }, false }, // its whole area
        { { 15, 30, 50, 50 }, true },  // past its left edge
        { { 0, 0, 120, 100 }, true },  // the whole window
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.dirty.left) + "," + std::to_string(test.dirty.top));
        std::vector<std::uint32_t> pictures[2];
        for (bool opaque : { false, true }) {
            // Both passes start from a fresh application and window, so neither picture can hold
            // pixels left by the other.
            OffscreenApplication app;
            Window window({ 0, 0, 120, 100 }, "cover");
            auto* parent = window.addChild(std::make_unique<CountedFill>(0xffff0000, Rect { 10, 10, 90, 90 }));
            auto* inner = parent->addChild(std::make_unique<CountedFill>(0xff0000ff, Rect { 10, 10, 60, 60 }));
            // Half transparent, over the inner child: painted on it in every case.
            parent->addChild(std::make_unique<Filled>(0x8000ff00, Rect { 40, 40, 70, 70 }));
            inner->setOpaque(opaque);
            window.setVisible(true);
            auto& native = OffscreenApplication::windowOf(window);
            app.offscreen().processPending();
            parent->color = 0xff000000; // shows wherever the parent paints again
            parent->paints = inner->paints = 0;
            window.update(test.dirty);
            app.offscreen().processPending();
            EXPECT_EQ(inner->paints, 1);
            // The parent is skipped in one combination only: the inner child is marked opaque and
            // the dirty area lies wholly within it.
            EXPECT_EQ(parent->paints, opaque && !test.parentPainted ? 0 : 1);
            const auto picture = native.picture();
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 120; ++x)
                    pictures[opaque].push_back(picture.pixel(x, y));
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the picture changed with the opaque child";
    }
}

// The dirty area, 20 to 30, lies well inside the hidden child's 10 to 60, so the parent would be
// skipped if that child still counted as cover.
TEST(WidgetTree, AnOpaqueChildThatIsHiddenCoversNothing)
{
    OffscreenApplication app;
    Window window({ 0, 0, 100, 80 }, "hidden cover");
    auto* parent = window.addChild(std::make_unique<CountedFill>(0xffff0000, Rect { 0, 0, 100, 80 }));
    auto* inner = parent->addChild(std::make_unique<CountedFill>(0xff0000ff, Rect { 10, 10, 60, 60 }));
    inner->setOpaque(true);
    inner->setVisible(false);
    window.setVisible(true);
    app.offscreen().processPending();
    parent->paints = 0;
    window.update(Rect { 20, 20, 30, 30 });
    app.offscreen().processPending();
    // The count is the real check. The pixel was red before this frame as well and would look the
    // same if nothing had been painted.
    EXPECT_EQ(parent->paints, 1);
    EXPECT_EQ(OffscreenApplication::windowOf(window).picture().pixel(25, 25), 0xffff0000u);
}

// Follows one popup through opening, shrinking, moving and closing. Each step may repaint only the
// area it uncovers and the area it newly covers.
TEST(WidgetTree, APopupRepaintsWhereItIsAndWasAndNothingElse)
{
    OffscreenApplication app;
    Window window({ 0, 0, 200, 160 }, "popup");
    auto* under = window.addChild(std::make_unique<Filled>(0xffff0000, Rect { 0, 0, 200, 160 }));
    // Lies away from every place the popup takes, so a single paint of it shows that a repaint
    // reached too far.
    auto* far = window.addChild(std::make_unique<CountedFill>(0xffff0000, Rect { 150, 120, 190, 150 }));
    window.setVisible(true);
    auto& native = OffscreenApplication::windowOf(window);
    app.offscreen().processPending();
    auto picture = native.picture();
    // From here on a repaint of the tree shows green, a pixel left alone stays red.
    under->color = 0xff00ff00;
    far->paints = 0;

    // The window gets a plain pointer to this local popup, so it has to stay alive while open. It
    // is closed below before it goes out of scope.
    FilledPopup popup(under, 0xff0000ff);
    popup.move({ 10, 10 });
    window.openPopup(&popup);
    app.offscreen().processPending();
    EXPECT_EQ(picture.pixel(20, 20), 0xff0000ffu);
    EXPECT_EQ(picture.pixel(100, 100), 0xffff0000u) << "opening a popup repainted the whole window";

    // The popup covered y 10 to 50 and now ends at 30. The point (20,40) is uncovered and turns
    // green, which proves the tree was painted there again.
    popup.resize({ 50, 20 }); // shrinks while open: the tree under its lower half shows again
    app.offscreen().processPending();
    EXPECT_EQ(picture.pixel(20, 15), 0xff0000ffu);
    EXPECT_EQ(picture.pixel(20, 40), 0xff00ff00u);

    // From x = 80 and 50 wide, the popup no longer touches its old place, so the old and new areas
    // can be checked apart.
    popup.move({ 80, 10 });
    app.offscreen().processPending();
    EXPECT_EQ(picture.pixel(20, 15), 0xff00ff00u) << "the popup's old place was not repainted";
    EXPECT_EQ(picture.pixel(90, 15), 0xff0000ffu) << "the popup was not painted where it moved";

    popup.close();
    app.offscreen().processPending();
    EXPECT_EQ(picture.pixel(90, 15), 0xff00ff00u);
    EXPECT_EQ(picture.pixel(100, 100), 0xffff0000u);
    EXPECT_EQ(far->paints, 0);
}

TEST(WidgetTree, TheWindowPaintsItsBackgroundInEveryGapBetweenOpaqueWidgets)
{
    // A sidebar, a strip over it, a page whose opaque table sits inside it:
    // the background is left out under all three and must fill what is left.
    const Rect dirtyAreas[] = { { 0, 0, 120, 100 }, { 30, 0, 70, 50 }, { 45, 15, 115, 95 } };
    for (const Rect& dirty : dirtyAreas) {
        SCOPED_TRACE(std::to_string(dirty.left) + "," + std::to_string(dirty.top));
        std::vector<std::uint32_t> pictures[2];
        for (bool opaque : { false, true }) {
            OffscreenApplication app;
            Window window({ 0, 0, 120, 100 }, "gaps");
            auto* sidebar = window.addChild(std::make_unique<Filled>(0xffff0000, Rect { 0, 0, 40, 100 }));
            auto* strip = window.addChild(std::make_unique<Filled>(0xff00ff00, Rect { 0, 0, 120, 5 }));
            // This page is never marked opaque, so the background has to be painted in its margins
            // around the table.
            auto* page = window.addChild(std::make_unique<Widget>(Rect { 50, 10, 120, 90 }));
            auto* table = page->addChild(std::make_unique<Filled>(0xff0000ff, Rect { 10, 10, 60, 70 }));
            for (Widget* widget : { static_cast<Widget*>(sidebar), static_cast<Widget*>(strip), static_cast<Widget*>(table) })
                widget->setOpaque(opaque);
            page->setVisible(true);
            window.setVisible(true);
            auto& native = OffscreenApplication::windowOf(window);
            app.offscreen().processPending();
            auto picture = native.picture();
            // Writes into the window's own pixels after its first frame. Without this, a gap would
            // still show the correct background from that frame and go unnoticed.
            picture.erase(0xffff00ff); // what no paint covers stays magenta
            window.update(dirty);
            app.offscreen().processPending();
            // Reads the dirty area alone, because everything outside it is still magenta by
            // design.
            for (int y = dirty.top; y < dirty.bottom; ++y)
                for (int x = dirty.left; x < dirty.right; ++x)
                    pictures[opaque].push_back(picture.pixel(x, y));
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << "the picture changed with the opaque widgets";
        // Equal pictures are not enough, as both passes could miss the same gap. No widget here
        // uses magenta, so a single such pixel is one that no paint reached.
        EXPECT_EQ(std::ranges::count(pictures[1], 0xffff00ffu), 0) << "a gap kept what was there before";
    }
}
