// The history page before any repository and without a loader.

#include "desktop/historyPage/historyPage.h"
#include "tests/glimra/widgets/widgetFixture.h"

using vantor::desktop::HistoryPage;

namespace {

class HistoryPageStates : public vantor::test::WidgetFixture {
protected:
    HistoryPage* make()
    {
        auto page = std::make_unique<HistoryPage>([] { return boost::asio::any_io_executor(); },
            boost::asio::any_io_executor(), std::filesystem::path(), nullptr);
        HistoryPage* plain = add(std::move(page));
        plain->setGeometry({ 0, 0, 800, 600 });
        return plain;
    }
};

} // namespace

TEST_F(HistoryPageStates, WithoutARepositoryOrALoaderNothingLoadsAndEveryActionIsANoOp)
{
    HistoryPage* page = make();
    EXPECT_EQ(page->message(), "No repository open");
    int snapshots = 0;
    auto connection = page->snapshotChanged.connect([&] { ++snapshots; });
    page->refreshEssentials();
    page->goToHead();
    page->nextCommit();
    page->toggleDetailsPanel();
    page->rebaseFromSelectedCommit();
    EXPECT_FALSE(page->hasSelectedCommit());
    EXPECT_FALSE(page->canGoToNext());
    EXPECT_TRUE(page->searchRefs("main").empty());

    page->setRepository("/somewhere/project/");
    EXPECT_EQ(page->message(), "Error: git loader not available");
    EXPECT_EQ(page->loadGeneration(), 0u);
    EXPECT_EQ(page->historyTable(), nullptr);
    EXPECT_EQ(snapshots, 0);
}
