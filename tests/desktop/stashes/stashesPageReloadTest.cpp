// The Stashes page when the main window reads it again after an operation
// that had nothing to do with stashes, and after one that changed them.

#include "tests/desktop/sidebar/sidebarFixture.h"
#include "tests/desktop/mainWindow/widgetSearch.h"

#include "desktop/stashes/stashesPage.h"
#include "diff/diffViewerWidget.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"

#include <algorithm>

#include <filesystem>

namespace fs = std::filesystem;
using namespace vantor::desktop;
using vantor::test::findWidgets;

namespace {

class StashesPageReloadTest : public vantor::test::SidebarFixture {
protected:
    StashesPage& page() { return *static_cast<StashesPage*>(window->pages().stashesPage); }

    vantor::diff::DiffViewerWidget* shownDiff()
    {
        if (!page().diffHost())
            return nullptr;
        auto viewers = findWidgets<vantor::diff::DiffViewerWidget>(*page().diffHost());
        return viewers.empty() ? nullptr : viewers.front();
    }

    /** Two stashes and a merged branch "topic"; the page shows the newer stash's diff of a.txt. */
    fs::path openOnADiff()
    {
        const fs::path repo = sandbox.makeRepo("project");
        sandbox.commitFile(repo, "a.txt", "base\n", "first");
        sandbox.branch(repo, "topic");
        sandbox.branch(repo, "other");
        sandbox.writeFile(repo, "a.txt", "older\n");
        sandbox.git(repo, { "stash", "push", "-q", "-m", "older" });
        sandbox.writeFile(repo, "a.txt", "newer\n");
        sandbox.writeFile(repo, "b.txt", "new file\n");
        sandbox.git(repo, { "add", "b.txt" });
        sandbox.git(repo, { "stash", "push", "-q", "-m", "newer" });
        openAndWait(repo);
        window->showStashes();
        EXPECT_TRUE(runUntil([&] { return page().stashes().size() == 2 && page().filesTree() && page().fileItem("a.txt"); }));
        page().filesTree()->selectItem(page().fileItem("a.txt"));
        EXPECT_TRUE(runUntil([&] { return shownDiff() && shownDiff()->diff().newPath == "a.txt"; }));
        return repo;
    }

    /**
     * Deletes a branch through its context menu in the sidebar, as a user
     * does, and waits until every read it caused has landed.
     */
    void deleteBranchInTheSidebar(const fs::path& repo, const std::string& name)
    {
        ASSERT_NE(item("refs/heads/" + name), nullptr);
        const Point row = rowCentre(item("refs/heads/" + name));
        native().pressMouse(row, glimra::ui::MouseButton::Right, KeyModifier::None);
        native().releaseMouse(row, glimra::ui::MouseButton::Right, KeyModifier::None);
        glimra::ui::MenuPopup* popup = sidebar().contextMenuPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isOpen());
        const auto& entries = popup->menu()->items();
        const auto deleteEntry = std::ranges::find_if(entries, [](const auto& entry) { return entry->text() == "Delete"; });
        ASSERT_NE(deleteEntry, entries.end());
        answerDialogsWith("Delete");
        const auto index = std::size_t(deleteEntry - entries.begin());
        click(popup->windowPosition() + Point { popup->width() / 2, int(popup->itemTop(index)) + 8 });
        ASSERT_TRUE(runUntil([&] { return !hasRef(repo, "refs/heads/" + name); }));
        ASSERT_TRUE(runUntilSettled([&] { return allTasksEnded(); }));
    }
};

} // namespace

// Deleting a branch reads every page again: the stashes are the same, so the
// file and the diff the user was reading stay on screen.
TEST_F(StashesPageReloadTest, AnUnrelatedOperationKeepsTheStashTheFileAndTheDiffOnScreen)
{
    const fs::path repo = openOnADiff();
    vantor::diff::DiffViewerWidget* viewer = shownDiff();
    ASSERT_NE(viewer, nullptr);
    glimra::ui::TreeView* files = page().filesTree();

    deleteBranchInTheSidebar(repo, "topic");
    ASSERT_TRUE(page().isVisible()) << "the Stashes tab stays in front";
    EXPECT_EQ(page().selectedIndex(), 0);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(page().filesTree(), files) << "the file list stays";
    EXPECT_EQ(files->currentItem(), page().fileItem("a.txt"));
    EXPECT_EQ(page().currentDiffPath(), "a.txt");
    EXPECT_EQ(shownDiff(), viewer) << "the diff on screen stays";
    EXPECT_FALSE(page().isBusy());

    // Deleted while History is in front: back on Stashes, the page is read again and still shows the diff.
    clickTab(0);
    ASSERT_FALSE(page().isVisible());
    deleteBranchInTheSidebar(repo, "other");
    clickTab(2);
    ASSERT_TRUE(page().isVisible());
    ASSERT_TRUE(runUntilSettled());
    EXPECT_EQ(page().currentDiffPath(), "a.txt");
    EXPECT_EQ(shownDiff(), viewer);
}

// A stash pushed in a shell meanwhile: the same operation lists it, and the
// page shows the stash that now has the selected index.
TEST_F(StashesPageReloadTest, AnOperationAfterTheStashesChangedElsewhereListsThemAnew)
{
    const fs::path repo = openOnADiff();
    sandbox.writeFile(repo, "a.txt", "outside\n");
    sandbox.git(repo, { "stash", "push", "-q", "-m", "outside" });

    deleteBranchInTheSidebar(repo, "topic");
    ASSERT_TRUE(page().isVisible()) << "the Stashes tab stays in front";
    ASSERT_EQ(page().stashes().size(), 3u);
    EXPECT_EQ(page().stashes()[0].message, "outside");
    EXPECT_TRUE(page().stashItem(0)->text.ends_with("outside"));
    EXPECT_EQ(page().currentDiffPath(), "");
    EXPECT_EQ(shownDiff(), nullptr) << "the diff of another stash is not shown";
    ASSERT_TRUE(runUntil([&] { return page().fileItem("a.txt") && !page().fileItem("b.txt"); }))
        << "the files of the stash that now has index 0";

    // Dropped in a shell: the list is one shorter, the stash at index 0 the one before.
    sandbox.git(repo, { "stash", "drop", "-q", "stash@{0}" });
    deleteBranchInTheSidebar(repo, "other");
    ASSERT_EQ(page().stashes().size(), 2u);
    EXPECT_EQ(page().stashes()[0].message, "newer");
    EXPECT_TRUE(runUntil([&] { return page().fileItem("b.txt") != nullptr; }));
}
