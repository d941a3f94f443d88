// The git operations the sidebar starts, driven through its tree, menus, keys,
// editors and dialogs in the real main window, checked against what git
// itself then reports about the repository.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "common/isolatedName.h"
#include "desktop/kit/credentialDialog.h"
#include "desktop/kit/branchRenamePopup.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/historyPage/commitHistoryTableView.h"
#include "glimra/ui/dataTransfer.h"
#include "glimra/ui/label.h"
#include "glimra/ui/sidebar.h"
#include "glimra/ui/sidebarStyle.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/menuPopup.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textElision.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toastStyle.h"
#include "glimra/ui/toaster.h"
#include "glimra/ui/treeViewStyle.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/authHttpServer.h"
#include "tests/support/logCapture.h"
#include "tests/support/paintedButtonLabel.h"
#include "tests/support/scriptText.h"
#include "tests/support/tabbedSource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

using vantor::desktop::TaskStatus;
using vantor::test::SidebarFixture;
namespace fs = std::filesystem;

namespace {

class SidebarOperationsTest : public SidebarFixture {
protected:
    /** Opens the context menu of a row with a right click. */
    glimra::ui::Menu* rightClick(Item* row)
    {
        const Point p = rowCentre(row);
        native().pressMouse(p, glimra::ui::MouseButton::Right, KeyModifier::None);
        native().releaseMouse(p, glimra::ui::MouseButton::Right, KeyModifier::None);
        return sidebar().contextMenu();
    }
    glimra::ui::MenuItem* entry(const std::string& text)
    {
        glimra::ui::Menu* menu = sidebar().contextMenu();
        if (!menu)
            return nullptr;
        for (const auto& it : menu->items())
            if (it->text() == text)
                return it.get();
        return nullptr;
    }
    /** Clicks an entry of the open context menu where the popup shows it. */
    void choose(const std::string& text)
    {
        glimra::ui::MenuPopup* popup = sidebar().contextMenuPopup();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isOpen());
        const auto& items = popup->menu()->items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i]->text() != text)
                continue;
            click(popup->windowPosition() + Point { popup->width() / 2, static_cast<int>(popup->itemTop(i)) + 8 });
            return;
        }
        FAIL() << "no entry " << text;
    }
    /** The banner's buttons and links. */
    std::vector<glimra::ui::PushButton*> bannerButtons()
    {
        return vantor::testing::allWidgets<glimra::ui::PushButton>(sidebar().bannerContent());
    }
    void checkoutKey() { key(Key::Character, KeyModifier::Control | KeyModifier::Alt, "c"); }
    std::string branchesOf(const fs::path& repo) { return sandbox.git(repo, { "branch", "--format=%(refname)" }); }
};

} // namespace

TEST_F(SidebarOperationsTest, CreatesRenamesAndDeletesBranchesThroughTheTree)
{
    const fs::path repo = sandbox.makeRepo("project");
    const std::string base = sandbox.commitFile(repo, "a.txt", "a\n", "first");
    open(repo);

    // Create: the context menu's entry opens an editor under LOCAL BRANCHES.
    ASSERT_NE(rightClick(item("refs/heads/main")), nullptr);
    choose("Create branch");
    ASSERT_NE(sidebar().pendingBranchItem(), nullptr);
    ASSERT_NE(sidebar().newBranchEditor(), nullptr);
    EXPECT_TRUE(sidebar().newBranchEditor()->isOpen());
    type("topic");
    key(Key::Return);
    EXPECT_EQ(sidebar().pendingBranchItem(), nullptr);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.revParse(repo, "refs/heads/topic"), base);

    // Escape leaves nothing behind and selects what was selected before.
    refreshSidebar(repo);
    select(item("refs/heads/topic"));
    sidebar().startCreateBranchItem("refs/heads/main");
    key(Key::Escape);
    EXPECT_EQ(sidebar().pendingBranchItem(), nullptr);
    EXPECT_EQ(tree().selectedItem(), item("refs/heads/topic"));
    EXPECT_EQ(item("refs/heads/main")->parent->children.size(), 2u);

    // Rename in place with F2; the whole name is selected, so typing replaces it.
    key(Key::F2);
    ASSERT_NE(sidebar().renameEditor(), nullptr);
    EXPECT_EQ(sidebar().renameEditor()->textField()->text(), "topic");
    type("renamed");
    key(Key::Return);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(branchesOf(repo), "refs/heads/main\nrefs/heads/renamed\n");

    // Delete a merged branch: a plain deletion after the short question.
    refreshSidebar(repo);
    select(item("refs/heads/renamed"));
    answerDialogsWith("Delete");
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] { return !hasRef(repo, "refs/heads/renamed"); }));
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Delete Branch" }));

    // An unmerged one is deleted only with force, after the taller warning.
    sandbox.git(repo, { "checkout", "-q", "-b", "wip" });
    sandbox.commitFile(repo, "w.txt", "w\n", "unmerged");
    sandbox.checkout(repo, "main");
    refreshSidebar(repo);
    select(item("refs/heads/wip"));
    int dialogHeight = 0;
    answerDialogs([&](glimra::ui::Dialog& dialog) {
        dialogHeight = dialog.height();
        clickIn(dialog, *buttonIn(dialog, "Delete"));
    });
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] { return !hasRef(repo, "refs/heads/wip"); }));
    EXPECT_EQ(dialogHeight, 216);

    // The checked-out branch is never offered for deletion.
    refreshSidebar(repo);
    select(item("refs/heads/main"));
    const std::size_t tasksBefore = window->taskRegistry().tasks().size();
    key(Key::Delete);
    app.offscreen().processPending();
    EXPECT_EQ(window->taskRegistry().tasks().size(), tasksBefore) << "no merged check, no dialog, no deletion";
    EXPECT_FALSE(anyDialogRunning());
    rightClick(item("refs/heads/main"));
    ASSERT_NE(entry("Delete"), nullptr);
    EXPECT_FALSE(entry("Delete")->isEnabled());
}

// Ctrl+Q while the check that comes before the question to delete a branch
// runs: the check's answer comes once the loop has ended, the window going.
// Nobody is there to answer: the question does not show, and the branch stays.
TEST_F(SidebarOperationsTest, ADeletionAskedForAsCtrlQQuitsNeitherAsksNorDeletes)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "branch", "topic" });
    open(repo);
    select(item("refs/heads/topic"));
    ASSERT_TRUE(runUntilSettled());
    answerDialogsWith("Delete"); // the user who would have answered, at last
    // The check waits for a worker until Ctrl+Q is pressed.
    std::optional<HeldWorkers> held(std::in_place, pool);
    ASSERT_TRUE(runUntil([&] { return held->allHeld(); }));
    key(Key::Delete);
    ASSERT_NE(uiWork.outstanding(), 0u) << "no merged check runs";
    app.post([&] {
        key(Key::Character, KeyModifier::Control, "q");
        // The check runs now, and its answer reaches the loop's queue: it waits there as the loop ends.
        held.reset();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (uiWork.outstanding() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(uiWork.outstanding(), 0u) << "the check did not answer";
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(dialogTitles, std::vector<std::string> {}) << "a question showed once the loop had ended";
    EXPECT_TRUE(hasRef(repo, "refs/heads/topic"));
}

TEST_F(SidebarOperationsTest, SeveralSelectedRefsAreDeletedAfterOneQuestionEachByItsOwnCommand)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    for (const char* name : { "one", "two" })
        sandbox.branch(repo, name);
    sandbox.git(repo, { "tag", "v1" });
    open(repo);

    // A stash row among the refs: the keys leave such a selection alone.
    tree().setSelectedItems({ item("refs/heads/one"), sidebar().stashesItem() });
    tree().setFocus(true);
    key(Key::Delete);
    app.offscreen().processPending();
    EXPECT_TRUE(window->taskRegistry().tasks().empty());

    std::string question;
    answerDialogs([&](glimra::ui::Dialog& dialog) {
        question = findWidget<glimra::ui::Label>(dialog, [](glimra::ui::Label& l) { return l.text().ends_with("?"); })->text();
        clickIn(dialog, *buttonIn(dialog, "Delete"));
    });
    tree().setSelectedItems({ item("refs/heads/one"), item("refs/tags/v1"), item("refs/heads/two") });
    key(Key::Delete);
    // The repository takes one ref change at a time: the deletions follow one another.
    ASSERT_TRUE(runUntil([&] { return window->taskRegistry().tasks().size() == 3u && allTasksEnded(); }));
    EXPECT_EQ(question, "Are you sure you want to delete 2 local branches, 1 tag?");
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Delete" }));
    for (const auto& task : window->taskRegistry().tasks())
        EXPECT_EQ(task.status, TaskStatus::succeeded) << task.title;
    EXPECT_EQ(branchesOf(repo), "refs/heads/main\n");
    EXPECT_FALSE(hasRef(repo, "refs/tags/v1"));
}

TEST_F(SidebarOperationsTest, ATagAndABranchOfOneNameAreNeverTakenForEachOther)
{
    // x names a tag on the first commit and a branch that went its own way.
    const fs::path repo = sandbox.makeRepo("project");
    const std::string first = sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "tag", "x" });
    sandbox.git(repo, { "checkout", "-q", "-b", "x" });
    const std::string onBranch = sandbox.commitFile(repo, "b.txt", "b\n", "on the branch");
    sandbox.checkout(repo, "main");
    sandbox.commitFile(repo, "c.txt", "c\n", "on main");
    open(repo);
    ASSERT_NE(item("refs/tags/x"), nullptr);
    ASSERT_NE(item("refs/heads/x"), nullptr);
    ASSERT_NE(item("refs/tags/x"), item("refs/heads/x"));

    // Checkout of the tag detaches HEAD at the tag; of the branch, switches to the branch.
    select(item("refs/tags/x"));
    checkoutKey();
    EXPECT_TRUE(sidebar().isRefBusy("refs/tags/x"));
    EXPECT_FALSE(sidebar().isRefBusy("refs/heads/x"));
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.headId(repo), first);
    EXPECT_NE(sandbox.tryGit(repo, { "symbolic-ref", "-q", "HEAD" }).exitCode, 0) << "detached at the tag";
    refreshSidebar(repo);
    select(item("refs/heads/x"));
    checkoutKey();
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(repo, { "symbolic-ref", "HEAD" }), "refs/heads/x\n");
    sandbox.checkout(repo, "main");

    // Dragging the branch onto main merges the branch, not the tag (which main already holds).
    refreshSidebar(repo);
    answerDialogsWith("Merge");
    const Point from = rowCentre(item("refs/heads/x"));
    const Point onto = rowCentre(item("refs/heads/main"));
    native().dragMouse(from, { from + Point { 0, 8 }, onto });
    EXPECT_TRUE(dialogTitles.empty()) << "no dialog inside the drop";
    EXPECT_FALSE(anyDialogRunning());
    app.offscreen().processPending(); // the posted merge asks now
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Merge Branch" }));
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.tryGit(repo, { "merge-base", "--is-ancestor", onBranch, "main" }).exitCode, 0);
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%B" }), "Merge branch 'x'\n\n") << "named as the user sees it";

    // Deleting the tag leaves the branch, and the other way round.
    refreshSidebar(repo);
    select(item("refs/tags/x"));
    answerDialogsWith("Delete");
    key(Key::Delete);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_FALSE(hasRef(repo, "refs/tags/x"));
    EXPECT_TRUE(hasRef(repo, "refs/heads/x"));
    sandbox.git(repo, { "tag", "x", first });
    refreshSidebar(repo);
    select(item("refs/heads/x"));
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] { return !hasRef(repo, "refs/heads/x"); }));
    EXPECT_TRUE(hasRef(repo, "refs/tags/x"));
}

// The question before a deletion names the ref whole, however long: it wraps
// in the dialog, which grows to show it and stays on its display, and Delete
// still deletes the ref.
TEST_F(SidebarOperationsTest, ADeletionQuestionShowsALongNameWholeInADialogGrownToFitIt)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path repo = sandbox.cloneRepo(served, "work");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    const std::string branch = "journey/new-branch-with-a-really-long-name-that-goes-on";
    sandbox.branch(repo, branch);
    sandbox.git(repo, { "push", "-q", "origin", "main", branch });
    const std::string tag = "releases/candidate-" + std::string(60, 'x'); // no space to break at
    sandbox.git(repo, { "tag", tag });
    open(repo);

    struct Case {
        std::string ref;
        std::string question;
    };
    const Case cases[] = {
        { "refs/heads/" + branch, "Are you sure you want to delete branch '" + branch + "'?" },
        { "refs/remotes/origin/" + branch, "Are you sure you want to delete branch 'origin/" + branch + "'?" },
        { "refs/tags/" + tag, "Are you sure you want to delete tag '" + tag + "'?" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        refreshSidebar(repo);
        select(item(c.ref));
        bool asked = false;
        answerDialogs([&](glimra::ui::Dialog& dialog) {
            asked = true;
            glimra::ui::Label* question = vantor::testing::wrappedLabel(dialog, c.question);
            ASSERT_NE(question, nullptr) << "the whole question is laid out";
            const auto lines = glimra::ui::splitLines(question->text());
            EXPECT_GT(lines.size(), 1u);
            for (const std::string& line : lines)
                EXPECT_LE(glimra::ui::textAdvance(line, question->style()->font), float(question->width())) << line;
            EXPECT_GT(dialog.height(), 160) << "grown by the question's further lines";
            const glimra::ui::Rect display = app.displayBoundsAt(dialog.geometry().topLeft());
            EXPECT_EQ(display.intersected(dialog.geometry()), dialog.geometry()) << "on its display";
            const int questionBottom = question->windowPosition().y + question->height();
            glimra::ui::PushButton* remove = buttonIn(dialog, "Delete");
            ASSERT_NE(remove, nullptr);
            EXPECT_GE(remove->windowPosition().y, questionBottom) << "below the question";
            EXPECT_LE(remove->windowPosition().y + remove->height(), dialog.height()) << "inside the dialog";
            clickIn(dialog, *remove);
        });
        key(Key::Delete);
        ASSERT_TRUE(runUntil([&] { return !hasRef(repo, c.ref); }));
        EXPECT_TRUE(asked);
        EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    }
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Delete Branch", "Delete Branch", "Delete Tag" }));
}

// The window hands the sidebar every snapshot the history page reads, its
// status counts too. One that changes no ref leaves the tree as it is: a new
// name being typed over a branch stays, and a tree of thousands of refs is not
// built again for a file the user saved.
TEST_F(SidebarOperationsTest, ARenameBeingTypedStaysOpenWhileTheStatusIsReadAgain)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "branch", "topic" });
    open(repo);
    select(item("refs/heads/topic"));
    key(Key::F2);
    ASSERT_NE(sidebar().renameEditor(), nullptr);
    type("renamed");

    sandbox.writeFile(repo, "a.txt", "changed\n");
    window->commandRegistry().invoke("repository.refresh");
    ASSERT_TRUE(runUntil([&] { return sidebar().snapshot().modified == 1 && allTasksEnded(); }))
        << "the sidebar never had the new status";
    ASSERT_TRUE(sidebar().renameEditor()->isOpen()) << "the status read again closed the rename";
    EXPECT_EQ(sidebar().renameEditor()->textField()->text(), "renamed");
    key(Key::Return);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(branchesOf(repo), "refs/heads/main\nrefs/heads/renamed\n");
    refreshSidebar(repo);
    EXPECT_NE(item("refs/heads/renamed"), nullptr) << "a snapshot with other refs shows them";
    EXPECT_EQ(item("refs/heads/topic"), nullptr);
}

// A fetch that brings nothing leaves every ref where it was: the tree is kept,
// and the rows that spun while it ran show their own icons again.
TEST_F(SidebarOperationsTest, AFetchThatBringsNothingEndsTheSpinnersOfTheRowsItKept)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "origin", "main" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    open(work);
    Item* main = item("refs/heads/main");
    ASSERT_NE(main, nullptr);
    const auto* branchIcon = main->icon.raster().impl();

    menuItem("Repository", "Fetch")->trigger();
    EXPECT_NE(main->icon.raster().impl(), branchIcon) << "the branch does not spin";
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    refreshSidebar(work);
    EXPECT_FALSE(sidebar().isRefBusy("refs/heads/main"));
    ASSERT_EQ(item("refs/heads/main"), main) << "the tree was built again for the same refs";
    EXPECT_EQ(main->icon.raster().impl(), branchIcon) << "the finished fetch left its spinner on the branch";
}

// On an 800 x 600 screen under a desktop's panel, the branch menu opened on
// a row at the bottom of the sidebar ran off the window and the screen: Push
// and Delete, its last entries, could not be reached by the mouse. It opens
// upward there, wholly on the screen, and a click on each does its work.
TEST_F(SidebarOperationsTest, TheBranchMenuOfARowAtTheBottomOfASmallScreenOpensUpwardAndItsLastEntriesWork)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "-q", "origin", "main" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    for (int i = 0; i < 14; ++i) // enough rows for the tree to scroll
        sandbox.git(work, { "branch", "b" + std::to_string(10 + i) });
    const std::string mine = sandbox.commitFile(work, "b.txt", "b\n", "mine");
    glimra::ui::Rect onScreen;

    // The row scrolled to the bottom of the tree, where the window ends, and its menu opened there.
    const auto openMenuAtTheBottom = [&](const std::string& ref) {
        Item* row = item(ref);
        ASSERT_NE(row, nullptr) << ref;
        const int bottom = std::min(tree().windowPosition().y + tree().height(), window->height());
        tree().setScrollOffset(tree().scrollOffset() + tree().itemRect(row)->bottom - bottom);
        app.offscreen().processPending();
        ASSERT_GT(rowCentre(row).y, window->height() - 40) << "the row lies at the window's bottom";
        ASSERT_NE(rightClick(row), nullptr);
        glimra::ui::MenuPopup* popup = sidebar().contextMenuPopup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->geometry().intersected(onScreen), popup->geometry()) << "the menu lies on the screen";
        EXPECT_LE(popup->geometry().bottom, rowCentre(row).y) << "it opens upward from the pointer";
    };

    for (const bool dark : { true, false }) { // the light window goes on to use the menu
        makeWindowOnScreen({ 800, 600 }, 28, dark);
        open(work);
        const glimra::ui::Rect usable = app.displayBoundsAt({});
        ASSERT_EQ(window->geometry().intersected(usable), window->geometry()) << "the window lies wholly on the screen";
        onScreen = window->localRect();
        openMenuAtTheBottom("refs/heads/main");
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen()
                         .writePictures(fs::current_path() / "pictures", std::string("sidebar-branch-menu-800x600-") + (dark ? "dark" : "light"))
                         .empty());
    }
    ASSERT_NE(entry("Push"), nullptr);
    ASSERT_TRUE(entry("Push")->isEnabled());
    choose("Push");
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.revParse(served, "refs/heads/main"), mine);

    refreshSidebar(work);
    openMenuAtTheBottom("refs/heads/b23");
    answerDialogsWith("Delete");
    choose("Delete");
    EXPECT_TRUE(runUntil([&] { return !hasRef(work, "refs/heads/b23"); }));
}

TEST_F(SidebarOperationsTest, FetchPullAndPushFromTheMenuAndBranchOperationsAgainstABareRemote)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "origin", "main", "main:dev" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    sandbox.git(work, { "branch", "--track", "dev", "origin/dev" });
    const std::string theirs = sandbox.commitFile(other, "b.txt", "b\n", "theirs");
    sandbox.git(other, { "push", "origin", "main", "main:dev" });
    open(work);

    // Fetch: the branches with upstreams and the remote's branches spin until the refresh.
    menuItem("Repository", "Fetch")->trigger();
    EXPECT_TRUE(sidebar().isRefBusy("refs/heads/main"));
    EXPECT_TRUE(sidebar().isRefBusy("refs/remotes/origin/dev"));
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.revParse(work, "refs/remotes/origin/main"), theirs);
    refreshSidebar(work);
    EXPECT_FALSE(sidebar().isRefBusy("refs/heads/main")) << "the new snapshot ends the finished marks";
    EXPECT_EQ(item("refs/heads/dev")->text, "dev (↓1)");

    // Fast forward of a branch that is not checked out moves it without a checkout.
    rightClick(item("refs/heads/dev"));
    ASSERT_NE(entry("Pull"), nullptr);
    EXPECT_FALSE(entry("Pull")->isEnabled()) << "only the checked-out branch pulls";
    EXPECT_TRUE(entry("Fast forward")->isEnabled());
    choose("Fast forward");
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.revParse(work, "refs/heads/dev"), theirs);
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/main\n");

    // Pull, then push a local commit.
    menuItem("Repository", "Pull")->trigger();
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.headId(work), theirs);
    const std::string mine = sandbox.commitFile(work, "c.txt", "c\n", "mine");
    refreshSidebar(work);
    menuItem("Repository", "Push")->trigger();
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.revParse(served, "refs/heads/main"), mine);

    // The remote's URL, edited in place on its row with F2.
    refreshSidebar(work);
    const fs::path moved = sandbox.root() / "moved.git";
    fs::rename(served, moved);
    // A fetch that fails finishes no mark: the next tick of the spinners takes them away.
    menuItem("Repository", "Fetch")->trigger();
    EXPECT_TRUE(sidebar().isRefBusy("refs/heads/main"));
    EXPECT_EQ(waitForTasks(), TaskStatus::failed);
    app.offscreen().advanceClock(std::chrono::milliseconds(16));
    EXPECT_FALSE(sidebar().isRefBusy("refs/heads/main"));
    EXPECT_FALSE(sidebar().isRefBusy("refs/remotes/origin/dev"));
    select(sidebar().remoteUrlItem("origin", false));
    key(Key::F2);
    ASSERT_NE(sidebar().remoteUrlEditor(), nullptr);
    EXPECT_EQ(sidebar().remoteUrlEditor()->textField()->text(), served.string());
    key(Key::Character, KeyModifier::Control, "a");
    type(moved.string());
    key(Key::Return);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(work, { "remote", "get-url", "origin" }), moved.string() + "\n");
    EXPECT_EQ(sandbox.git(work, { "remote", "get-url", "--push", "origin" }), moved.string() + "\n");
}

TEST_F(SidebarOperationsTest, ARemoteWhoseNameHoldsASlashIsTheOneItsBranchesLiveOn)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path work = sandbox.makeRepo("work");
    sandbox.commitFile(work, "a.txt", "a\n", "first");
    sandbox.git(work, { "remote", "add", "team/origin", served.string() });
    sandbox.git(work, { "push", "-q", "team/origin", "main", "main:x", "main:y", "main:z" });
    sandbox.git(work, { "fetch", "-q", "team/origin" });
    sandbox.git(work, { "branch", "-q", "--set-upstream-to=team/origin/main", "main" });
    open(work);
    EXPECT_NE(sidebar().remoteUrlItem("team/origin", false), nullptr) << "the upstream's remote is found";

    // Deleted on "team/origin", not on a remote "team" that does not exist.
    select(item("refs/remotes/team/origin/x"));
    answerDialogsWith("Delete");
    key(Key::Delete);
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_FALSE(hasRef(served, "refs/heads/x"));

    refreshSidebar(work);
    rightClick(item("refs/remotes/team/origin/y"));
    ASSERT_NE(entry("Fetch"), nullptr);
    EXPECT_TRUE(entry("Fetch")->isEnabled());
    EXPECT_TRUE(entry("Delete")->isEnabled());
    sidebar().contextMenuPopup()->close();
    tree().setSelectedItems({ item("refs/remotes/team/origin/y"), item("refs/remotes/team/origin/z") });
    tree().setFocus(true);
    const std::size_t before = window->taskRegistry().tasks().size();
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] { return window->taskRegistry().tasks().size() == before + 2 && allTasksEnded(); }));
    for (const auto& task : window->taskRegistry().tasks())
        EXPECT_EQ(task.status, TaskStatus::succeeded) << task.title << ": " << lastTaskMessage();
    EXPECT_EQ(sandbox.git(served, { "branch", "--format=%(refname)" }), "refs/heads/main\n");
}

TEST_F(SidebarOperationsTest, ARemoteTrackingBranchIsCheckedOutAsItsOwnLocalBranchOrRefusedWhenThatExists)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "origin", "main", "main:feature", "main:topic" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    sandbox.branch(work, "feature", "main"); // a local branch shares origin/feature's short name
    open(work);

    select(item("refs/remotes/origin/feature"));
    checkoutKey();
    ASSERT_FALSE(window->taskRegistry().tasks().empty());
    EXPECT_EQ(window->taskRegistry().tasks().back().status, TaskStatus::failed);
    EXPECT_EQ(lastTaskMessage(),
              "Local branch 'feature' already exists. Cannot create a tracking branch automatically.");
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/main\n") << "nothing ran";

    select(item("refs/remotes/origin/topic"));
    checkoutKey();
    EXPECT_TRUE(sidebar().isRefBusy("refs/remotes/origin/topic")) << "the remote-tracking row spins, not a local one";
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/topic\n");
    EXPECT_EQ(sandbox.git(work, { "rev-parse", "--abbrev-ref", "topic@{upstream}" }), "origin/topic\n");

    // A tag named like the new local branch is not what gets checked out.
    sandbox.git(work, { "tag", "release", "main~0" });
    sandbox.commitFile(other, "r.txt", "r\n", "release work");
    sandbox.git(other, { "push", "origin", "main:release" });
    sandbox.git(work, { "fetch" });
    refreshSidebar(work);
    select(item("refs/remotes/origin/release"));
    checkoutKey();
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/release\n");
    EXPECT_EQ(sandbox.headId(work), sandbox.revParse(work, "refs/remotes/origin/release"));
    EXPECT_EQ(sandbox.git(work, { "rev-parse", "--abbrev-ref", "release@{upstream}" }), "origin/release\n");
}

// The window hands the sidebar a repository's branches before its tags, and a
// ref can change outside the client: what git is given names the ref the user
// chose whatever the sidebar has read so far.
TEST_F(SidebarOperationsTest, ACheckoutActsOnTheChosenRefWhateverTheSidebarHasReadSoFar)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "origin", "main", "main:release" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    sandbox.git(work, { "tag", "release" });
    sandbox.branch(work, "old", "main");
    sandbox.commitFile(other, "r.txt", "r\n", "release work");
    sandbox.git(other, { "push", "origin", "main:release" });
    sandbox.git(work, { "fetch" });
    open(work);

    // Only the essentials read so far: the tag list is still empty.
    vantor::desktop::GitRepoLoader loader(settings.get());
    auto essentials = boost::asio::co_spawn(pool.nextExecutor(), loader.loadEssentials(work), boost::asio::use_future).get();
    ASSERT_TRUE(essentials.has_value());
    ASSERT_TRUE(essentials->tags.empty());
    sidebar().applySnapshot(*essentials);
    select(item("refs/remotes/origin/release"));
    checkoutKey();
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/release\n") << "not detached at the tag";
    EXPECT_EQ(sandbox.headId(work), sandbox.revParse(work, "refs/remotes/origin/release"));
    EXPECT_EQ(sandbox.git(work, { "rev-parse", "--abbrev-ref", "release@{upstream}" }), "origin/release\n");

    // A branch the sidebar still shows but that is gone is not taken for the tag now named like it.
    sandbox.checkout(work, "main");
    refreshSidebar(work);
    ASSERT_NE(item("refs/heads/old"), nullptr);
    sandbox.git(work, { "branch", "-D", "old" });
    sandbox.git(work, { "tag", "old", "main" });
    select(item("refs/heads/old"));
    checkoutKey();
    EXPECT_EQ(waitForTasks(), TaskStatus::failed);
    EXPECT_EQ(lastTaskMessage(), "Branch 'old' does not exist");
    EXPECT_EQ(sandbox.git(work, { "symbolic-ref", "HEAD" }), "refs/heads/main\n");
}

// The window's only way to merge and to cherry-pick: a drag onto the
// checked-out branch. Its question comes once the drag has ended and let go of
// the mouse, and a click answers it, whatever was dragged: a branch, a
// remote-tracking branch or history rows.
TEST_F(SidebarOperationsTest, DragsOntoTheCheckedOutBranchAskOnceTheDragHasEndedAndTheAnswerRunsTheOperation)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path other = sandbox.cloneRepo(served, "other");
    sandbox.commitFile(other, "a.txt", "a\n", "first");
    sandbox.git(other, { "push", "origin", "main" });
    sandbox.git(other, { "checkout", "-q", "-b", "feature" });
    const std::string featureWork = sandbox.commitFile(other, "f.txt", "f\n", "feature work");
    sandbox.git(other, { "push", "origin", "feature" });
    const fs::path work = sandbox.cloneRepo(served, "work");
    sandbox.git(work, { "checkout", "-q", "-b", "topic" });
    const std::string topicWork = sandbox.commitFile(work, "t.txt", "t\n", "topic work");
    sandbox.git(work, { "checkout", "-q", "-b", "side", "main" });
    const std::string picked = sandbox.commitFile(work, "p.txt", "p\n", "picked");
    sandbox.checkout(work, "main");
    open(work);

    const auto onMain = [&](const std::string& commit) {
        return sandbox.tryGit(work, { "merge-base", "--is-ancestor", commit, "main" }).exitCode == 0;
    };
    const auto historyRow = [&](const std::string& commit) -> std::optional<Point> {
        vantor::desktop::HistoryPage* page = window->pages().historyPage;
        auto* table = page->historyTable();
        auto* pager = page->commitPager();
        if (!table || !pager || !pager->isStreamComplete())
            return std::nullopt;
        const auto row = pager->rowOf(commit);
        glimra::ui::Widget* shown = row ? table->rowWidget(*row) : nullptr;
        if (!shown)
            return std::nullopt;
        // In the message column: a press in the graph column pans the graph.
        return shown->windowPosition() + Point { table->columns().front().width + 60, table->rowHeight() / 2 };
    };
    struct Case {
        const char* name;
        std::function<std::optional<Point>()> from;
        std::string question;
        std::string answer;
        std::function<bool()> done;
    };
    const Case cases[] = {
        { "a branch", [&] { return std::optional(rowCentre(item("refs/heads/topic"))); }, "Merge Branch", "Merge",
            [&] { return onMain(topicWork); } },
        { "a remote-tracking branch", [&] { return std::optional(rowCentre(item("refs/remotes/origin/feature"))); },
            "Merge Branch", "Merge", [&] { return onMain(featureWork); } },
        { "a history row", [&] { return historyRow(picked); }, "Cherry-pick", "Cherry-pick",
            [&] { return sandbox.git(work, { "log", "-1", "--format=%s", "main" }) == "picked\n" && !onMain(picked); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refreshSidebar(work);
        std::optional<Point> from;
        ASSERT_TRUE(runUntil([&] { return (from = c.from()).has_value(); }));
        const Point onto = rowCentre(item("refs/heads/main"));
        dialogTitles.clear();
        answerDialogsWith(c.answer);

        native().dragMouse(*from, { *from + Point { 0, 8 }, onto });
        EXPECT_TRUE(dialogTitles.empty()) << "asked inside the drag";
        EXPECT_EQ(app.offscreen().activeDrag(), nullptr);
        app.offscreen().processPending(); // the loop the drag started from asks now
        EXPECT_EQ(dialogTitles, std::vector<std::string> { c.question });
        EXPECT_FALSE(anyDialogRunning()) << "the click answered the question";
        EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
        EXPECT_TRUE(c.done());
    }
}

TEST_F(SidebarOperationsTest, CommitsDroppedOnTheCurrentBranchAreCherryPickedAfterTheDropReturns)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "checkout", "-q", "-b", "side" });
    const std::string one = sandbox.commitFile(repo, "one.txt", "1\n", "one");
    const std::string two = sandbox.commitFile(repo, "two.txt", "2\n", "two");
    sandbox.checkout(repo, "main");
    open(repo);

    answerDialogsWith("Cherry-pick");
    glimra::ui::DataTransfer payload;
    payload.setText("commit:" + two + ",," + one + ","); // history rows: newest first; stray commas ignored
    // Taken, but only the checked-out branch cherry-picks.
    EXPECT_TRUE(native().dropFromOutside(rowCentre(item("refs/heads/side")), payload));
    app.offscreen().processPending();
    EXPECT_TRUE(dialogTitles.empty());
    EXPECT_TRUE(native().dropFromOutside(rowCentre(item("refs/heads/main")), payload));
    EXPECT_TRUE(dialogTitles.empty()) << "the dialog waits until the drop has returned";
    app.offscreen().processPending();
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Cherry-pick" }));
    EXPECT_EQ(waitForTasks(), TaskStatus::succeeded) << lastTaskMessage();
    EXPECT_EQ(sandbox.git(repo, { "log", "--format=%s", "-2" }), "one\ntwo\n") << "applied in the dragged order";
}

namespace {

/** One stopped operation, made by real git, with what its banner offers and what its action does. */
struct BannerCase {
    const char* name;
    std::function<void(vantor::testing::GitSandbox&, const fs::path&)> makeState;
    std::vector<std::string> labels; // banner texts in order: labels, links, buttons
    const char* action;              // the button to click, or null
    std::function<bool(vantor::testing::GitSandbox&, const fs::path&)> afterwards;
};

std::vector<std::string> bannerTexts(glimra::ui::Widget& root)
{
    std::vector<std::string> texts;
    std::function<void(glimra::ui::Widget&)> walk = [&](glimra::ui::Widget& widget) {
        if (auto* button = dynamic_cast<glimra::ui::PushButton*>(&widget))
            texts.push_back(button->text());
        else if (auto* label = dynamic_cast<glimra::ui::Label*>(&widget))
            texts.push_back(label->text());
        for (const auto& child : widget.children())
            walk(*child);
    };
    walk(root);
    return texts;
}

void conflictingBranches(vantor::testing::GitSandbox& git, const fs::path& repo)
{
    git.commitFile(repo, "f.txt", "base\n", "base");
    git.git(repo, { "checkout", "-q", "-b", "other" });
    git.commitFile(repo, "f.txt", "theirs\n", "theirs");
    git.git(repo, { "checkout", "-q", "main" });
    git.commitFile(repo, "f.txt", "ours\n", "ours");
}

bool gitDirHas(const fs::path& repo, const char* name) { return fs::exists(repo / ".git" / name); }

} // namespace

TEST_F(SidebarOperationsTest, EachStoppedOperationShowsItsBannerAndItsActionsDoWhatGitDoes)
{
    const BannerCase cases[] = {
        { "merge", [](auto& g, auto& r) { conflictingBranches(g, r); g.tryGit(r, { "merge", "other" }); },
          { "Merge in progress", "Resolve", "Continue", "Abort" }, "Abort",
          [](auto&, auto& r) { return !gitDirHas(r, "MERGE_HEAD"); } },
        { "cherry-pick", [](auto& g, auto& r) { conflictingBranches(g, r); g.tryGit(r, { "cherry-pick", "other" }); },
          { "Cherry-pick in progress", "Resolve", "Continue", "Skip", "Abort" }, "Skip",
          [](auto&, auto& r) { return !gitDirHas(r, "CHERRY_PICK_HEAD"); } },
        { "revert",
          [](auto& g, auto& r) {
              g.commitFile(r, "f.txt", "one\n", "one");
              g.commitFile(r, "f.txt", "two\n", "two");
              g.tryGit(r, { "revert", "--no-edit", "HEAD~1" });
          },
          { "Revert in progress", "Resolve", "Continue", "Skip", "Abort" }, "Abort",
          [](auto&, auto& r) { return !gitDirHas(r, "REVERT_HEAD"); } },
        { "rebase", [](auto& g, auto& r) { conflictingBranches(g, r); g.tryGit(r, { "rebase", "other" }); },
          { "Detached HEAD", "", "Rebase in progress", "Resolve", "Continue", "Skip", "Abort" }, "Abort",
          [](auto& g, auto& r) { return !gitDirHas(r, "rebase-merge") && g.git(r, { "symbolic-ref", "HEAD" }) == "refs/heads/main\n"; } },
        { "squash merge",
          [](auto& g, auto& r) { conflictingBranches(g, r); g.tryGit(r, { "merge", "--squash", "other" }); },
          { "Squash merge in progress", "Resolve", "Abort" }, "Abort",
          [](auto& g, auto& r) { return g.git(r, { "status", "--porcelain" }).empty(); } },
        { "bisect",
          [](auto& g, auto& r) {
              g.makeCommits(r, 3);
              g.git(r, { "bisect", "start", "HEAD", "HEAD~2" });
          },
          { "Bisect in progress" }, nullptr, {} },
        { "detached HEAD", [](auto& g, auto& r) { g.makeCommits(r, 1); g.checkout(r, g.headId(r)); },
          { "Detached HEAD", "" }, nullptr, {} },
    };
    int repoNumber = 0;
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path repo = sandbox.makeRepo("banner" + std::to_string(repoNumber++));
        c.makeState(sandbox, repo);
        open(repo);
        ASSERT_TRUE(sidebar().bannerContainer()->isVisible());
        std::vector<std::string> expected = c.labels;
        const std::string head = sandbox.headId(repo);
        for (std::string& text : expected)
            if (text.empty())
                text = head.substr(0, 8); // the link to the detached HEAD commit
        EXPECT_EQ(bannerTexts(*sidebar().bannerContent()), expected);
        for (glimra::ui::PushButton* shown : bannerButtons())
            EXPECT_EQ(vantor::testing::labelShortfall(native().picture(), *shown), "") << "in a banner "
                << sidebar().bannerContent()->width() << " wide";
        const float headerHeight = sidebar().sidebar()->style()->headerHeight;
        EXPECT_EQ(headerHeight, expected.size() <= 2 ? 160.0f : expected[0] == "Detached HEAD" ? 204.0f : 182.0f);
        if (!c.action)
            continue;
        int started = 0;
        glimra::ui::ScopedConnection counting = sidebar().sequencerActionStarted().connect([&] { ++started; });
        glimra::ui::PushButton* button = buttonIn(*sidebar().bannerContent(), c.action);
        ASSERT_NE(button, nullptr);
        click(centreOf(*button));
        EXPECT_EQ(started, 1);
        waitForTasks();
        EXPECT_TRUE(c.afterwards(sandbox, repo));
        refreshSidebar(repo);
        EXPECT_FALSE(sidebar().bannerContainer()->isVisible()) << "the state is over";
        EXPECT_EQ(sidebar().sidebar()->style()->headerHeight, 120.0f);
    }
}

// The banner sizes its buttons to their labels with less than their style's
// padding, and they read "Contin…" and "Ab…". In pictures of the window as it
// opens on a 1440 x 900 screen and on an 800 x 600 one, light and dark, each
// shows its label whole.
TEST_F(SidebarOperationsTest, TheMergeBannersButtonsShowTheirLabelsWholeInPicturesOfTheWindow)
{
    const fs::path repo = sandbox.makeRepo("merging");
    conflictingBranches(sandbox, repo);
    sandbox.tryGit(repo, { "merge", "other" });
    for (const glimra::ui::Size screen : { glimra::ui::Size { 1440, 900 }, glimra::ui::Size { 800, 600 } }) {
        for (const bool dark : { false, true }) {
            makeWindowOnScreen(screen, 28, dark);
            const std::string name = "mergeBanner-" + std::to_string(window->width()) + "x"
                + std::to_string(window->height()) + (dark ? "-dark" : "-light");
            SCOPED_TRACE(name);
            open(repo);
            ASSERT_EQ(bannerTexts(*sidebar().bannerContent()),
                (std::vector<std::string> { "Merge in progress", "Resolve", "Continue", "Abort" }));
            const fs::path picture = fs::current_path() / "pictures" / (name + ".png");
            fs::create_directories(picture.parent_path());
            EXPECT_TRUE(native().picture().writePng(picture.string()));
            std::cout << "picture: " << picture.string() << '\n';
            for (glimra::ui::PushButton* button : bannerButtons()) {
                EXPECT_EQ(vantor::test::shownArea(*button).size(), button->size()) << button->text();
                EXPECT_EQ(vantor::testing::labelShortfall(native().picture(), *button), "");
            }
        }
    }
}

TEST_F(SidebarOperationsTest, AFailedAuthenticationAsksOnceRetriesAndKeepsThePasswordOutOfTheRepository)
{
    // A remote behind HTTP that answers 401 until it gets alice's credentials.
    const fs::path served = sandbox.makeBareRepo("served.git");
    sandbox.git(served, { "update-server-info" });
    vantor::testing::AuthHttpServer server(sandbox.root(), "Basic YWxpY2U6czNjcmV0"); // alice:s3cret
    const fs::path work = sandbox.makeRepo("work");
    sandbox.commitFile(work, "a.txt", "a\n", "first");
    sandbox.git(work, { "remote", "add", "origin", server.url() + "/served.git" });
    open(work);
    vantor::testing::LogCapture log(sandbox.path("vantor.log")); // git's command lines are logged at debug level

    for (const char* password : { "wrong-pw", "s3cret" }) {
        SCOPED_TRACE(password);
        dialogTitles.clear();
        const int withCredentialsBefore = server.requestsWithCredentials();
        answerDialogs([&](glimra::ui::Dialog& dialog) {
            auto& credentials = dynamic_cast<vantor::desktop::CredentialDialog&>(dialog);
            credentials.usernameField()->setText("alice");
            credentials.passwordField()->setText(password);
            clickIn(dialog, *buttonIn(dialog, "Sign In"));
        });
        menuItem("Repository", "Push")->trigger();
        EXPECT_EQ(waitForTasks(), TaskStatus::failed);
        EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Authentication Required" })) << "asked once";
        EXPECT_GT(server.requestsWithCredentials(), withCredentialsBefore) << "git ran again with the answer";
        const bool refusedAgain = lastTaskMessage().find("uthentication") != std::string::npos;
        // The server takes the right password; its dumb protocol then cannot take a push.
        EXPECT_EQ(refusedAgain, std::string(password) == "wrong-pw") << lastTaskMessage();
    }
    const std::string logged = log.text();
    EXPECT_NE(logged.find("GitRepoPushCommand"), std::string::npos) << "the log was written";
    EXPECT_EQ(logged.find("s3cret"), std::string::npos);
    EXPECT_EQ(logged.find("wrong-pw"), std::string::npos);
    // Nothing of either password was written into the repository.
    for (const auto& file : fs::recursive_directory_iterator(work / ".git")) {
        if (!file.is_regular_file())
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("s3cret"), std::string::npos) << file.path();
        EXPECT_EQ(text.str().find("wrong-pw"), std::string::npos) << file.path();
    }
}

TEST_F(SidebarOperationsTest, ACheckoutThatWouldOverwriteChangesListsGitsIndentedFilesWithoutBoxes)
{
    for (bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const fs::path repo = sandbox.makeRepo(dark ? "dark-project" : "light-project");
        sandbox.commitFile(repo, "a.txt", "a\n", "first");
        sandbox.commitFile(repo, "b.txt", "b\n", "second");
        sandbox.git(repo, { "checkout", "-q", "-b", "other" });
        sandbox.commitFile(repo, "a.txt", "other a\n", "a on other");
        sandbox.commitFile(repo, "b.txt", "other b\n", "b on other");
        sandbox.checkout(repo, "main");
        sandbox.writeFile(repo, "a.txt", "local a\n");
        sandbox.writeFile(repo, "b.txt", "local b\n");
        open(repo);

        select(item("refs/heads/other"));
        checkoutKey();
        EXPECT_EQ(waitForTasks(), TaskStatus::failed);
        ASSERT_TRUE(runUntil([&] { return !window->toaster().toasts().empty(); }));
        const glimra::ui::Toast& toast = *window->toaster().toasts().back();
        ASSERT_NE(toast.message().find("would be overwritten by checkout:\n\ta.txt\n\tb.txt"), std::string::npos)
            << "git's own words: " << toast.message();
        const auto printable = [](const std::string& line) {
            return std::ranges::none_of(line, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        };
        for (const std::string& line : toast.lines())
            EXPECT_TRUE(printable(line)) << line;
        // The whole message, as its "More" shows it: the files indented to the first tab stop.
        std::vector<std::string> listed;
        for (const std::string& line : toast.style()->wrapLines(toast.message(), toast.style()->textColumnWidth(true))) {
            EXPECT_TRUE(printable(line)) << line;
            if (line.ends_with(".txt"))
                listed.push_back(line);
        }
        EXPECT_EQ(listed, (std::vector<std::string> { "    a.txt", "    b.txt" }));
        EXPECT_EQ(sandbox.git(repo, { "symbolic-ref", "HEAD" }), "refs/heads/main\n");

        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(fs::current_path() / "pictures",
            std::string("checkoutOverwrite-toast-") + (dark ? "dark" : "light")).empty());
    }
}

namespace {

// With the fonts the client installs for Hebrew.
class ScriptsSidebarOperationsTest : private vantor::test::SystemScriptFonts, public SidebarOperationsTest { };

} // namespace

// The question that deletes a Hebrew branch wraps with the name starting its
// second line, and that line reads left to right as the English question
// does ("'…'?", the question mark at the right): it paints exactly as the
// question about the branch's visual twin, which is written in the order it
// is drawn and starts with a left-to-right mark. Then the branch goes.
TEST_F(ScriptsSidebarOperationsTest, TheQuestionNamingAHebrewBranchReadsLeftToRightOnEveryLine)
{
    const std::string hebrew = "תיקון-באג-בממשק-המשתמש";
    const std::string twin = "\u200E" + vantor::test::visualTwin(hebrew);
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.branch(repo, hebrew, "HEAD");
    sandbox.branch(repo, twin, "HEAD");
    open(repo);

    const auto question = [&](const std::string& name) {
        vantor::test::AreaPixels painted;
        std::size_t lines = 0;
        select(item("refs/heads/" + name));
        answerDialogs([&](glimra::ui::Dialog& dialog) {
            app.offscreen().processPending();
            auto* sentence = findWidget<glimra::ui::Label>(
                dialog, [&](glimra::ui::Label& label) { return label.text().find(name) != std::string::npos; });
            ASSERT_NE(sentence, nullptr);
            lines = std::size_t(std::ranges::count(sentence->text(), '\n')) + 1;
            painted = vantor::test::copyArea(glimra::ui::offscreen::OffscreenApplication::windowOf(dialog).picture(),
                vantor::test::shownArea(*sentence));
            clickIn(dialog, *buttonIn(dialog, "Delete"));
        });
        key(Key::Delete);
        EXPECT_TRUE(runUntil([&] { return !hasRef(repo, "refs/heads/" + name); }));
        refreshSidebar(repo);
        EXPECT_EQ(lines, 2u) << "the name starts the second line";
        return painted;
    };
    const vantor::test::AreaPixels asked = question(hebrew);
    const vantor::test::AreaPixels twinAsked = question(twin);
    EXPECT_EQ(dialogTitles, (std::vector<std::string> { "Delete Branch", "Delete Branch" }));
    EXPECT_EQ(vantor::test::firstDifferentLine(asked, twinAsked), -1)
        << "the name's line is laid out right to left, its \"'?\" at the left";
}

// A Hebrew branch wider than the sidebar shows its beginning, from the right
// where it starts, its logical end elided at the left, and its count of
// commits ahead keeps its place after it: the row paints exactly as that of
// the branch named as the row is drawn ("…" and the beginning it shows,
// written in drawn order), ahead of its upstream alike. Two branches that
// begin alike paint alike, one that begins otherwise paints otherwise: the
// row showed the name's end, cut at the sidebar's edge, and no ellipsis.
TEST_F(ScriptsSidebarOperationsTest, AHebrewBranchWiderThanTheSidebarShowsItsBeginningAndItsCount)
{
    const std::string names[] = {
        "תיקון-באג-בממשק-המשתמש-עם-שם-ארוך-מאוד", // "fix-bug-in-the-user-interface-with-a-very-long-name"
        "תיקון-באג-בממשק-המשתמש-עם-שם-ארוך-יותר", // ...ending otherwise
        "שינוי-באג-בממשק-המשתמש-עם-שם-ארוך-מאוד", // ...beginning otherwise
    };
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(dark ? "dark" : "light");
        makeWindowInTheme(dark);
        const std::string theme = dark ? "dark" : "light";
        const fs::path served = sandbox.makeBareRepo(theme + "-served.git");
        const fs::path work = sandbox.cloneRepo(served, theme + "-work");
        const std::string base = sandbox.commitFile(work, "a.txt", "a\n", "first");
        sandbox.git(work, { "push", "-q", "origin", "main" });
        const std::string ahead = sandbox.commitFile(work, "b.txt", "b\n", "second");
        sandbox.git(work, { "reset", "-q", "--hard", base });
        /** A branch one commit ahead of its upstream: its row says " (↑1)" after its name. */
        const auto branchAhead = [&](const std::string& name) {
            sandbox.git(work, { "branch", name, base });
            sandbox.git(work, { "push", "-q", "origin", name });
            sandbox.git(work, { "branch", "-q", "--set-upstream-to=origin/" + name, name });
            sandbox.git(work, { "update-ref", "refs/heads/" + name, ahead });
        };
        for (const std::string& name : names)
            branchAhead(name);
        open(work);

        Item* row = item("refs/heads/" + names[0]);
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->text, vantor::isolatedName(names[0]) + " (↑1)");
        // What the row shows: the beginning that fits between its text's start and its right padding.
        const glimra::ui::TreeViewStyle& style = *tree().style();
        const float textX = float(tree().visibleRows()[*tree().rowOf(row)].depth) * style.indent + style.paddingLeft
            + style.disclosureSize + style.spacing + style.iconSize + style.spacing;
        ASSERT_GT(glimra::ui::textAdvance(row->text, style.font), float(tree().width()) - style.paddingLeft - textX)
            << "the name is wider than the sidebar";
        const std::string shown
            = glimra::ui::fitLine(row->text, style.font, textX, float(tree().width()) - style.paddingLeft, row->keptTail).text;
        const std::string isolate = "\u2068", ellipsis = "\u2026";
        ASSERT_TRUE(shown.starts_with(isolate) && shown.find(ellipsis) != std::string::npos) << shown;
        const std::string kept = shown.substr(isolate.size(), shown.find(ellipsis) - isolate.size());
        ASSERT_TRUE(names[0].starts_with(kept) && kept.size() > 8) << kept;
        const std::string twin = "\u200E" + ellipsis + vantor::test::visualTwin(kept);
        branchAhead(twin);
        refreshSidebar(work);
        native().moveMouse({ 1, 1 }); // no row under the pointer

        const auto painted = [&](const std::string& name) {
            Item* shownRow = item("refs/heads/" + name);
            EXPECT_NE(shownRow, nullptr) << name;
            if (!shownRow)
                return vantor::test::AreaPixels {};
            tree().scrollToRow(*tree().rowOf(shownRow));
            app.offscreen().processPending();
            glimra::ui::Rect area = tree().itemRect(shownRow)->intersected(vantor::test::shownArea(tree()));
            area.right -= 16; // not the scroll bar beside it
            return vantor::test::copyArea(native().picture(), area);
        };
        EXPECT_EQ(vantor::test::firstDifferentLine(painted(names[0]), painted(twin)), -1)
            << "the row paints unlike \"" << ellipsis << kept << "\" followed by its count, drawn right to left";
        EXPECT_EQ(vantor::test::firstDifferentLine(painted(names[0]), painted(names[1])), -1)
            << "two names that begin alike paint otherwise: the row shows the name's end";
        EXPECT_NE(vantor::test::firstDifferentLine(painted(names[0]), painted(names[2])), -1)
            << "two names that begin otherwise paint alike: the row shows nothing of the name's beginning";

        tree().scrollToRow(*tree().rowOf(item("refs/heads/" + names[0])));
        app.offscreen().processPending();
        EXPECT_FALSE(app.offscreen().writePictures(fs::current_path() / "pictures", "sidebar-long-hebrew-branch-" + theme).empty());
    }
}
