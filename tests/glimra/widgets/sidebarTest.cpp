#include "tests/glimra/ui/recordingWidget.h"
#include "tests/glimra/widgets/widgetFixture.h"

#include "glimra/ui/scrollView.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarContent.h"
#include "glimra/ui/sidebarStyle.h"

#include <optional>
#include <utility>
#include <vector>

using namespace glimra::ui;
using glimra::ui::testing::EventLog;
using glimra::ui::testing::RecordingWidget;
using Selection = std::pair<std::size_t, std::optional<std::size_t>>;

namespace {

// A 240 × 600 sidebar: "Branches" { main, topic }, then "Settings"; light metrics: items 32,
// section headers 36, header and footer bands 48.
class SidebarTest : public vantor::test::WidgetFixture {
protected:
    SidebarTest()
    {
        page = add(std::make_unique<RecordingWidget>("page", log, Rect { 0, 0, 800, 600 }));
        sidebar = page->addChild(std::make_unique<Sidebar>(0, 0, 240, 600));
        branches = sidebar->addSection("Branches");
        sidebar->addSectionItem(branches, "main");
        sidebar->addSectionItem(branches, "topic");
        settings = sidebar->addItem("Settings");
        sidebar->itemSelected.connect([this](std::size_t entry, std::optional<std::size_t> item) {
            selections.push_back({ entry, item });
        });
    }
    /** A window point on the list at list y. */
    Point listPoint(int y) const { return { 100, 48 + y }; }

    EventLog log;
    RecordingWidget* page = nullptr;
    Sidebar* sidebar = nullptr;
    std::size_t branches = 0;
    std::size_t settings = 0;
    std::vector<Selection> selections;
};

} // namespace

TEST_F(SidebarTest, TheListStacksRowsWithDividersBetweenEntries)
{
    EXPECT_FLOAT_EQ(sidebar->listHeight(), 36 + 2 * 32 + 1 + 32);
    EXPECT_EQ(sidebar->listWidget()->height(), 133);
    sidebar->setSectionExpanded(branches, false);
    EXPECT_EQ(sidebar->listWidget()->height(), 36 + 1 + 32);

    struct Case {
        int y;
        SidebarContent::HitKind kind;
    };
    const Case cases[] = {
        { 0, SidebarContent::HitKind::SectionHeader },
        { 35, SidebarContent::HitKind::SectionHeader },
        { 36, SidebarContent::HitKind::None }, // the divider
        { 37, SidebarContent::HitKind::Item },
        { 69, SidebarContent::HitKind::None }, // below the last row
    };
    for (const auto& c : cases)
        EXPECT_EQ(sidebar->listWidget()->hitTest({ 10, c.y }).kind, c.kind) << c.y;
}

TEST_F(SidebarTest, ClicksSelectItemsAndToggleSections)
{
    std::vector<std::pair<std::size_t, bool>> toggles;
    sidebar->sectionToggled.connect([&](std::size_t section, bool expanded) { toggles.push_back({ section, expanded }); });
    click(listPoint(36 + 40)); // "topic"
    click(listPoint(36 + 40)); // the same again: nothing
    click(listPoint(36 + 64 + 5), MouseButton::Right); // "Settings": any button selects
    click(listPoint(36 + 64)); // the divider: nothing, but the sidebar takes the focus
    EXPECT_EQ(selections, (std::vector<Selection> { { branches, 1 }, { settings, std::nullopt } }));
    EXPECT_EQ(window.focusWidget(), sidebar);

    click(listPoint(10)); // the header toggles and selects nothing
    EXPECT_EQ(toggles, (std::vector<std::pair<std::size_t, bool>> { { branches, false } }));
    EXPECT_EQ(selections.size(), 2u);
}

TEST_F(SidebarTest, ArrowsWalkTheVisibleRowsAndWrap)
{
    sidebar->setFocus(true);
    key(Key::Up); // nothing selected: the last row
    key(Key::Down); // from the last: the first
    key(Key::Down);
    EXPECT_EQ(selections, (std::vector<Selection> { { settings, std::nullopt }, { branches, 0 }, { branches, 1 } }));
    key(Key::Left); // collapses the selected item's section
    EXPECT_FALSE(sidebar->sectionAt(branches)->expanded);
    key(Key::Enter); // the hidden selection is reported again
    EXPECT_EQ(selections.back(), (Selection { branches, 1 }));
    key(Key::Down); // the selection is hidden: start from the first row
    EXPECT_EQ(selections.back(), (Selection { settings, std::nullopt }));
    EXPECT_TRUE(log.empty()); // the page saw none of the keys

    sidebar->clear();
    key(Key::Down);
    EXPECT_EQ(log, EventLog { "page:key:9" });
}

TEST_F(SidebarTest, TheRightEdgeResizesBetweenTheBounds)
{
    std::vector<int> widths;
    sidebar->widthChanged.connect([&](int w) { widths.push_back(w); });
    move({ 235, 300 });
    EXPECT_EQ(native().cursor(), CursorShape::ResizeWestEast);
    press({ 235, 300 }); // over the list: the grip wins, nothing is selected
    move({ 735, 300 });
    EXPECT_EQ(sidebar->width(), 400);
    move({ 745, 300 }); // still 400: no signal
    move({ -265, 300 });
    EXPECT_EQ(sidebar->width(), 180);
    release({ -265, 300 });
    EXPECT_EQ(widths, (std::vector<int> { 400, 180 }));
    EXPECT_TRUE(selections.empty());
    EXPECT_EQ(native().cursor(), CursorShape::Arrow);
    EXPECT_EQ(sidebar->scrollView()->width(), 180);
}

TEST_F(SidebarTest, AContentWidgetReplacesTheListForGood)
{
    EventLog content;
    Widget* widget = sidebar->setContentWidget(std::make_unique<RecordingWidget>("tree", content));
    EXPECT_EQ(sidebar->scrollView(), nullptr);
    EXPECT_EQ(widget->geometry(), (Rect { 0, 48, 240 - 12, 552 })); // short of the grip
    sidebar->setHeaderWidget(std::make_unique<RecordingWidget>("header", content));
    EXPECT_EQ(sidebar->headerWidget()->geometry(), (Rect { 0, 0, 240, 48 }));

    auto style = std::make_shared<SidebarStyle>(*sidebar->style());
    style->headerHeight = 120;
    style->footerHeight = 0;
    sidebar->setStyle(style);
    EXPECT_EQ(widget->geometry(), (Rect { 0, 120, 228, 600 }));

    sidebar->setContentWidget(nullptr); // the entries stay and keys still select
    sidebar->setFocus(true);
    key(Key::Down);
    EXPECT_EQ(selections.size(), 1u);
}
