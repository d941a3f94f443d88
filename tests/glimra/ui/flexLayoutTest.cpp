/*
 * Checks where a FlexLayout puts an owner's children, and who owns those children over time. The
 * first test runs a table: each row describes a layout and its children, is built into real
 * widgets while layout is suspended, and is laid out once on resuming, after which geometries are
 * compared. The second follows widgets from a layout without an owner to one with an owner, then
 * adds and removes a child and expects the rest to be placed anew without an explicit layout call.
 */
#include "glimra/ui/flexLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace glimra::ui;

namespace {

// A child whose preferred and minimum sizes come straight from the table.
class SizedWidget : public Widget {
public:
    SizedWidget(Size preferred, Size minimum)
        : Widget(Rect { 1, 2, 3, 4 }) // a marker: a child the layout never touched keeps it
        , m_minimum(minimum)
    {
        setPreferredSize(preferred);
    }
    Size minimumSize() const override { return m_minimum; }

private:
    Size m_minimum;
};

// With the defaults a child has no preferred size and no minimum, and is visible; rows name only
// what differs.
struct Child {
    Size preferred;
    FlexItem item {};
    Size minimum {};
    bool hidden = false;
};

// Rows use designated initializers, which C++ accepts only in declaration order, so moving a field
// here means reordering the rows that set it.
struct Case {
    const char* name;
    FlexDirection direction = FlexDirection::Row;
    JustifyContent justify = JustifyContent::Start;
    AlignItems align = AlignItems::Stretch;
    int gap = 0;
    Layout::Padding padding {};
    Size area { 100, 50 };
    std::vector<Child> children;
    std::vector<Rect> expected; // per child, in the owner's child order
};

// Without a basis the child starts from its preferred size along the main axis, which is not the
// same as a basis of 0.
FlexItem grow(float g, std::optional<int> basis = std::nullopt) { return { g, 1, basis, AlignSelf::Auto }; }
// A shrink of 0 holds the child at its basis even when space is short: basis(105, 0) stays 105
// wide in an area of 100.
FlexItem basis(int b, float shrink = 1) { return { 0, shrink, b, AlignSelf::Auto }; }

} // namespace

TEST(FlexLayout, PlacesChildrenAsTheTableSays)
{
    // Must equal the rectangle SizedWidget starts with, or the rows for hidden and unplaced
    // children fail.
    const Rect untouched { 1, 2, 3, 4 };
    // Shares are rounded one by one and the last visible child in placement order ends where the
    // space does. With 40 free, three equal growers of basis 20 get 13 each, so edges fall at 33
    // and 66 and the last is 34 wide. Space-around splits 60 spare pixels into 30 per child, half
    // on each side, hence the start at 15; space-evenly makes three gaps of 20. Centering halves
    // toward zero, giving 2 for 5 and -2 for -5. In the oversized padding row only the height runs
    // out, 56 of 50, and that is enough to skip placement.
    const Case cases[] = {
        { .name = "free 40 shared by three equal growers; the last takes the rounding",
            .children = { { {}, grow(1, 20) }, { {}, grow(1, 20) }, { {}, grow(1, 20) } },
            .expected = { { 0, 0, 33, 50 }, { 33, 0, 66, 50 }, { 66, 0, 100, 50 } } },
        { .name = "shares 3, 3, 0 of 5 (2.5 rounds up): the last ends a pixel below its basis despite grow 0",
            .children = { { {}, grow(1, 30) }, { {}, grow(1, 30) }, { {}, grow(0, 35) } },
            .expected = { { 0, 0, 33, 50 }, { 33, 0, 66, 50 }, { 66, 0, 100, 50 } } },
        { .name = "missing 20 taken by basis-weighted shrink: amounts 13 and 7",
            .children = { { {}, basis(80) }, { {}, basis(40) } },
            .expected = { { 0, 0, 67, 50 }, { 67, 0, 100, 50 } } },
        { .name = "a child held at its minimum pushes its share onto the last child",
            .children = { { {}, basis(80), { 75, 0 } }, { {}, basis(40) } },
            .expected = { { 0, 0, 75, 50 }, { 75, 0, 100, 50 } } },
        { .name = "everything at its minimum: the last child reaches past the content box",
            .children = { { {}, basis(80), { 70, 0 } }, { {}, basis(40), { 40, 0 } } },
            .expected = { { 0, 0, 70, 50 }, { 70, 0, 110, 50 } } },
        { .name = "the basis falls back to the preferred width",
            .children = { { { 30, 0 } }, { { 25, 0 } } },
            .expected = { { 0, 0, 30, 50 }, { 30, 0, 55, 50 } } },
        { .name = "space-between",
            .justify = JustifyContent::SpaceBetween,
            .children = { { {}, basis(20) }, { {}, basis(20) }, { {}, basis(20) } },
            .expected = { { 0, 0, 20, 50 }, { 40, 0, 60, 50 }, { 80, 0, 100, 50 } } },
        { .name = "space-between with one child starts at 0",
            .justify = JustifyContent::SpaceBetween,
            .children = { { {}, basis(20) } },
            .expected = { { 0, 0, 20, 50 } } },
        { .name = "space-around",
            .justify = JustifyContent::SpaceAround,
            .children = { { {}, basis(20) }, { {}, basis(20) } },
            .expected = { { 15, 0, 35, 50 }, { 65, 0, 85, 50 } } },
        { .name = "space-evenly",
            .justify = JustifyContent::SpaceEvenly,
            .children = { { {}, basis(20) }, { {}, basis(20) } },
            .expected = { { 20, 0, 40, 50 }, { 60, 0, 80, 50 } } },
        { .name = "center with 5 pixels to spare starts at 2",
            .justify = JustifyContent::Center,
            .children = { { {}, basis(95) } },
            .expected = { { 2, 0, 97, 50 } } },
        { .name = "center with 5 pixels too few starts at -2",
            .justify = JustifyContent::Center,
            .children = { { {}, basis(105, 0) } },
            .expected = { { -2, 0, 103, 50 } } },
        { .name = "end, with gaps",
            .justify = JustifyContent::End,
            .gap = 5,
            .children = { { {}, basis(20) }, { {}, basis(30) } },
            .expected = { { 45, 0, 65, 50 }, { 70, 0, 100, 50 } } },
        { .name = "row-reverse: the owner's last child sits at the left; its first child takes the rounding",
            .direction = FlexDirection::RowReverse,
            .children = { { {}, grow(1, 20) }, { {}, grow(1, 20) }, { {}, grow(1, 20) } },
            .expected = { { 66, 0, 100, 50 }, { 33, 0, 66, 50 }, { 0, 0, 33, 50 } } },
        { .name = "center alignment uses the preferred height; 0 means fill",
            .align = AlignItems::Center,
            .children = { { { 10, 21 }, basis(10) }, { { 10, 0 }, basis(10) } },
            .expected = { { 0, 14, 10, 35 }, { 10, 0, 20, 50 } } },
        { .name = "stretch ignores a preferred height of 500",
            .children = { { { 10, 500 }, basis(10) } },
            .expected = { { 0, 0, 10, 50 } } },
        { .name = "start takes a preferred height of 500 and overflows",
            .align = AlignItems::Start,
            .children = { { { 10, 500 }, basis(10) } },
            .expected = { { 0, 0, 10, 500 } } },
        { .name = "align-self overrides the layout's alignment",
            .children = { { { 10, 10 }, { 0, 1, 10, AlignSelf::End } }, { { 10, 10 }, basis(10) } },
            .expected = { { 0, 40, 10, 50 }, { 10, 0, 20, 50 } } },
        { .name = "padding shrinks the content box",
            .padding = { 5, 6, 7, 8 },
            .children = { { {}, grow(1, 0) } },
            .expected = { { 8, 5, 94, 43 } } },
        { .name = "padding larger than the area: no child is touched",
            .padding = { 28, 36, 28, 36 },
            .children = { { {}, grow(1, 20) }, { {}, grow(1, 20) } },
            .expected = { untouched, untouched } },
        { .name = "a hidden child takes no space; the gap counts between visible children only",
            .gap = 10,
            .children = { { {}, basis(20) }, { {}, basis(20), {}, true }, { {}, basis(20) } },
            .expected = { { 0, 0, 20, 50 }, untouched, { 30, 0, 50, 50 } } },
        { .name = "column: main axis vertical, cross stretched to the width",
            .direction = FlexDirection::Column,
            .justify = JustifyContent::End,
            .gap = 5,
            .area = { 40, 100 },
            .children = { { { 0, 10 } }, { { 0, 20 } } },
            .expected = { { 0, 65, 40, 75 }, { 0, 80, 40, 100 } } },
        { .name = "column-reverse with a filler",
            .direction = FlexDirection::ColumnReverse,
            .area = { 40, 100 },
            .children = { { { 0, 10 } }, { {}, grow(1, 0) } },
            .expected = { { 0, 90, 40, 100 }, { 0, 0, 40, 90 } } },
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner sits at the origin with exactly the row's area, so the expected rectangles can
        // be read against that area directly.
        Widget owner(Rect::fromPointSize({}, c.area));
        auto layout = std::make_unique<FlexLayout>();
        layout->setDirection(c.direction);
        layout->setJustifyContent(c.justify);
        layout->setAlignItems(c.align);
        layout->setGap(c.gap);
        layout->setPadding(c.padding.top, c.padding.right, c.padding.bottom, c.padding.left);
        std::vector<Widget*> widgets;
        // The layout has no owner yet, so it holds these widgets until setLayout() hands them
        // over. The raw pointers stay usable until the owner is destroyed at the end of the
        // iteration.
        for (const Child& child : c.children)
            widgets.push_back(layout->addWidget(std::make_unique<SizedWidget>(child.preferred, child.minimum), child.item));
        FlexLayout* flex = layout.get();
        // Children are hidden only after the layout is installed. A layout pass before that would
        // move a hidden child off its marker rectangle and the untouched check would fail, so
        // passes are held back until every child is in its final state.
        owner.setLayoutSuspended(true);
        owner.setLayout(std::move(layout));
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            if (c.children[i].hidden)
                widgets[i]->setVisible(false);
        }
        // Resuming must run the pass that was held back; nothing else asks for one before the
        // geometries are read.
        owner.setLayoutSuspended(false);
        ASSERT_EQ(owner.layout(), flex);
        for (std::size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->geometry(), c.expected[i]) << "child " << i;
    }
}

TEST(FlexLayout, WidgetsWaitForTheOwnerAndAreDestroyedWithoutOne)
{
    // Counts living instances through a reference, so the counter has to be declared before, and
    // outlive, whatever holds the widgets.
    struct Counted : Widget {
        explicit Counted(int& alive)
            : alive(alive)
        {
            ++alive;
        }
        ~Counted() override { --alive; }
        int& alive;
    };
    int alive = 0;
    {
        FlexLayout orphan;
        orphan.addWidget(std::make_unique<Counted>(alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0); // a layout that never had an owner destroys its waiting widgets

    Widget owner(Rect { 0, 0, 100, 20 });
    auto layout = std::make_unique<FlexLayout>();
    // Two widgets are added before the layout has an owner and a third after, to check that both
    // ways end in the same child list, in the order added.
    Widget* first = layout->addWidget(std::make_unique<Widget>(), grow(1));
    Widget* second = layout->addWidget(std::make_unique<Widget>(), grow(1));
    FlexLayout* flex = layout.get();
    owner.setLayout(std::move(layout));
    Widget* third = flex->addWidget(std::make_unique<Widget>(), grow(2));

    ASSERT_EQ(owner.children().size(), 3u);
    EXPECT_EQ(owner.children()[0].get(), first);
    EXPECT_EQ(owner.children()[1].get(), second);
    EXPECT_EQ(owner.children()[2].get(), third);
    // Grow factors 1, 1 and 2 split the width of 100 into 25, 25 and 50, so the third child starts
    // at 50.
    EXPECT_EQ(third->geometry(), (Rect { 50, 0, 100, 20 }));

    // Taking a child forgets its item, so a new widget at a reused address starts from the default.
    owner.removeChild(third);
    // The pointer now serves only as a lookup key; the test reads nothing through it. The item was
    // added with grow 2, so 0 shows that the default came back.
    EXPECT_EQ(flex->itemFor(third).grow, 0);
    // The two remaining equal growers share the width again, 50 each, which moves the second from
    // 25 to 50.
    EXPECT_EQ(second->geometry(), (Rect { 50, 0, 100, 20 }));
}
