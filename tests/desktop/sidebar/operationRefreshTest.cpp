// After an operation, whichever runner ran it (the window's or the
// sidebar's), every visible view of what it changed reads the repository
// again: the sidebar's refs and counts, and the changes page.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"

#include <algorithm>
#include <filesystem>

using vantor::test::SidebarFixture;
namespace fs = std::filesystem;

namespace {

class OperationRefreshTest : public SidebarFixture {
protected:
    vantor::desktop::ChangesPage& changes()
    {
        return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage);
    }

    /** Picks the "Changes" tab on the strip, as a click does, and waits for its list. */
    void showChanges()
    {
        const auto& pages = window->tabView()->pages();
        const auto found = std::ranges::find(pages, window->pages().changesPage);
        ASSERT_NE(found, pages.end());
        window->tabStrip()->setCurrentIndex(int(found - pages.begin()));
        ASSERT_TRUE(changes().isVisible());
        ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && !changes().isBusy(); }));
    }
    bool listsUnstaged(const std::string& path)
    {
        const auto& unstaged = changes().workingChanges().unstaged;
        return std::ranges::any_of(unstaged, [&](const auto& change) { return change.path == path; });
    }
    bool listsConflicted(const std::string& path)
    {
        const auto& unstaged = changes().workingChanges().unstaged;
        return std::ranges::any_of(unstaged, [&](const auto& change) { return change.path == path && change.conflicted; });
    }
};

} // namespace

TEST_F(OperationRefreshTest, StashingFromTheMenuCountsTheStashAndEmptiesTheChangesPage)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    openAndWait(repo);
    EXPECT_EQ(sidebar().stashesItem()->text, "Stashes (0)");
    showChanges();
    ASSERT_TRUE(runUntil([&] { return listsUnstaged("a.txt"); }));

    answerDialogsWith("Stash Changes");
    ASSERT_TRUE(window->commandRegistry().invoke("repository.stash"));
    ASSERT_TRUE(runUntil([&] {
        return allTasksEnded() && sidebar().stashesItem() && sidebar().stashesItem()->text == "Stashes (1)"
            && !listsUnstaged("a.txt") && !changes().isLoading();
    })) << (sidebar().stashesItem() ? sidebar().stashesItem()->text : "no stash row");
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Stash Changes" }));
    EXPECT_EQ(sandbox.git(repo, { "stash", "list", "--format=%gd" }), "stash@{0}\n");
}

TEST_F(OperationRefreshTest, ACherryPickThatStopsShowsItsConflictOnTheChangesPageAndInTheSidebar)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "f.txt", "base\n", "base");
    sandbox.git(repo, { "checkout", "-q", "-b", "other" });
    const std::string theirs = sandbox.commitFile(repo, "f.txt", "theirs\n", "theirs");
    sandbox.checkout(repo, "main");
    sandbox.commitFile(repo, "f.txt", "ours\n", "ours");
    openAndWait(repo);
    showChanges();
    EXPECT_TRUE(changes().workingChanges().unstaged.empty());

    // Dropped on the checked-out branch, as from the history; the branch stays main, the working tree does not.
    answerDialogsWith("Cherry-pick");
    glimra::ui::DataTransfer payload;
    payload.setText("commit:" + theirs);
    ASSERT_TRUE(native().dropFromOutside(rowCentre(item("refs/heads/main")), payload));
    app.offscreen().processPending();
    // The window's refresh when the dialog went reads the repository beside the cherry-pick, and
    // may list the file as the cherry-pick was writing it; the reload after the cherry-pick lists
    // the conflict.
    EXPECT_TRUE(runUntil([&] {
        return allTasksEnded() && listsConflicted("f.txt") && !changes().isLoading()
            && sidebar().bannerContainer()->isVisible();
    })) << (listsUnstaged("f.txt") ? "f.txt is listed, not as conflicted" : "f.txt is not listed");
}

TEST_F(OperationRefreshTest, ABranchMadeFromTheHistorysContextMenuJoinsTheSidebar)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.makeCommits(repo, 2);
    openAndWait(repo);
    vantor::desktop::HistoryPage& history = *window->pages().historyPage;
    ASSERT_TRUE(runUntil([&] { return history.commitPager() && history.commitPager()->isStreamComplete(); }));

    history.onHistoryTableContextMenu(1, centreOf(history));
    ASSERT_NE(history.contextMenu(), nullptr);
    glimra::ui::MenuItem* create = history.contextMenu()->itemAt(0);
    ASSERT_EQ(create->text(), "Create branch");
    history.contextMenuPopup()->close();
    create->trigger();
    ASSERT_NE(sidebar().newBranchEditor(), nullptr);
    type("from-history");
    key(Key::Return);
    ASSERT_TRUE(runUntil([&] { return item("refs/heads/from-history") != nullptr && allTasksEnded(); }));
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/from-history"), sandbox.revParse(repo, "HEAD~1"));
}
