// The history tab keeps its overlays on the table without repainting it for nothing.

#include "desktop/historyPage/historyTabContainer.h"
#include "glimra/ui/tableStyle.h"
#include "glimra/ui/virtualTableView.h"
#include "tests/glimra/widgets/widgetFixture.h"

using glimra::ui::Rect;
using glimra::ui::VirtualTableView;
using glimra::ui::Widget;
using vantor::desktop::HistoryTabContainer;

namespace {

class Rows : public VirtualTableView::IDataSource {
public:
    std::size_t rowCount() override { return count; }
    std::unique_ptr<Widget> createRowWidget() override { return std::make_unique<Widget>(); }
    void bindRow(Widget&, std::size_t) override { }
    std::size_t count = 50;
};

class HistoryTabContainerTest : public vantor::test::WidgetFixture {
protected:
    HistoryTabContainer* makeTab()
    {
        auto* tab = add(std::make_unique<HistoryTabContainer>(0xFFFFFFFF));
        table = tab->addChild(std::make_unique<VirtualTableView>(&rows, std::vector<VirtualTableView::Column> { { "a", 100 } }));
        loading = tab->addChild(std::make_unique<Widget>());
        drag = tab->addChild(std::make_unique<Widget>());
        band = tab->addChild(std::make_unique<Widget>());
        band->setVisible(false);
        tab->setOverlayTargets(table, loading);
        tab->setDragOverlay(drag);
        tab->setFailureBand(band);
        table->reloadData();
        tab->setGeometry({ 10, 20, 610, 520 });
        return tab;
    }

    Rows rows;
    VirtualTableView* table = nullptr;
    Widget* loading = nullptr;
    Widget* drag = nullptr;
    Widget* band = nullptr;
};

} // namespace

TEST_F(HistoryTabContainerTest, TheTableFillsTheTabAndTheOverlaysLieExactlyOnIt)
{
    HistoryTabContainer* tab = makeTab();
    const Rect whole { 0, 0, 600, 500 };
    EXPECT_EQ(table->geometry(), whole);
    EXPECT_EQ(loading->geometry(), whole);
    EXPECT_EQ(drag->geometry(), whole);

    band->setVisible(true); // the page lays the tab out as the band shows
    tab->relayout();
    EXPECT_EQ(band->geometry(), (Rect { 0, 460, 600, 500 })) << "over the foot of a table with rows";

    tab->resize({ 400, 300 });
    EXPECT_EQ(table->geometry(), (Rect { 0, 0, 400, 300 }));
    EXPECT_EQ(loading->geometry(), table->geometry());
    EXPECT_EQ(drag->geometry(), table->geometry());
    EXPECT_EQ(band->geometry(), (Rect { 0, 260, 400, 300 }));

    rows.count = 0;
    table->reloadData();
    tab->relayout();
    const int header = int(table->style()->headerHeight);
    EXPECT_EQ(band->geometry(), (Rect { 0, header, 400, header + 40 })) << "below the header of an empty table";
}

TEST_F(HistoryTabContainerTest, LayingOutAnUnchangedTabAgainRepaintsNothing)
{
    // The page lays the tab out again whenever its history settles: with
    // nothing moved, the rows on screen stay as they were painted.
    HistoryTabContainer* tab = makeTab();
    frame();
    ASSERT_FALSE(native().hasPendingPaint());
    tab->relayout();
    EXPECT_FALSE(native().hasPendingPaint());

    rows.count = 0; // an empty table: a hidden band keeps its place
    table->reloadData();
    frame();
    tab->relayout();
    EXPECT_FALSE(native().hasPendingPaint());
}
