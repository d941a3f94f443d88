// The sidebar across a switch of repository, in the real main window: it
// shows and acts on only the open repository's refs, and work that waits when
// another repository opens stays with the one it was chosen in.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "desktop/git/taskRegistry.h"

#include <algorithm>
#include <filesystem>

using vantor::desktop::TaskRegistry;
using vantor::test::SidebarFixture;
namespace fs = std::filesystem;

namespace {

class SidebarRepositorySwitchTest : public SidebarFixture {
protected:
    bool toasted(const std::string& line)
    {
        const std::vector<std::string> lines = toastLines();
        return std::ranges::find(lines, line) != lines.end();
    }
    /** Opens `other` from inside the registry's announcement that the task titled `title` finished. */
    glimra::ui::ScopedConnection openWhenFinished(const std::string& title, const fs::path& other)
    {
        return window->taskRegistry().taskFinished.connect([this, title, other](const TaskRegistry::Task& task) {
            if (task.title == title) {
                ASSERT_TRUE(window->openRepository(other).has_value());
            }
        });
    }
    std::string headOf(const fs::path& repo) { return sandbox.git(repo, { "symbolic-ref", "HEAD" }); }
};

} // namespace

TEST_F(SidebarRepositorySwitchTest, AnotherRepositoryStartsFromAnEmptyTreeAndShowsOnlyItsOwnRefs)
{
    const fs::path first = sandbox.makeRepo("first");
    sandbox.commitFile(first, "a.txt", "a\n", "first");
    sandbox.branch(first, "only-in-first");
    sandbox.git(first, { "tag", "first-tag" });
    const fs::path second = sandbox.makeRepo("second");
    sandbox.commitFile(second, "b.txt", "b\n", "second");
    sandbox.branch(second, "only-in-second");
    openAndWait(first);

    // Pointed at the second repository, the sidebar has nothing of the first to show or act on.
    ASSERT_TRUE(window->openRepository(second).has_value());
    EXPECT_FALSE(sidebar().hasSnapshot());
    EXPECT_EQ(item("refs/heads/only-in-first"), nullptr);
    EXPECT_EQ(item("refs/tags/first-tag"), nullptr);
    EXPECT_TRUE(sidebar().snapshot().branches.empty());
    EXPECT_FALSE(window->pages().historyPage->snapshot().loaded) << "the page keeps nothing of the first either";
    ASSERT_TRUE(runUntil([&] { return item("refs/heads/only-in-second") != nullptr; }));
    EXPECT_EQ(item("refs/heads/only-in-first"), nullptr);
    EXPECT_EQ(item("refs/tags/first-tag"), nullptr);
    EXPECT_EQ(sidebar().snapshot().repoPath, second.string());

    // A repository that fails to load leaves the sidebar empty, and a refresh reads nothing of the last one.
    const fs::path broken = sandbox.makeRepo("broken");
    sandbox.writeFile(broken, ".git/HEAD", "not a ref at all\n");
    ASSERT_TRUE(window->openRepository(broken).has_value());
    EXPECT_EQ(item("refs/heads/only-in-second"), nullptr);
    EXPECT_TRUE(window->pages().historyPage->snapshot().repoPath.empty());
    ASSERT_TRUE(runUntil([&] { return window->pages().historyPage->message().starts_with("Error"); }));
    window->commandRegistry().invoke("repository.refresh");
    for (int i = 0; i < 20; ++i)
        app.offscreen().processPending();
    EXPECT_TRUE(window->pages().historyPage->snapshot().repoPath.empty());
    EXPECT_FALSE(sidebar().hasSnapshot());
    EXPECT_EQ(item("refs/heads/only-in-second"), nullptr);
}

// Each waiting step of the sidebar (the next deletion of several, the question
// after the merged check) finds another repository open when it comes: it is
// dropped with a toast, and neither repository is touched by it, although the
// other one has refs of the same names.
TEST_F(SidebarRepositorySwitchTest, WorkWaitingInOneRepositoryIsDroppedWhenAnotherOneOpens)
{
    const fs::path served = sandbox.makeBareRepo("served.git");
    const fs::path seed = sandbox.cloneRepo(served, "seed");
    sandbox.commitFile(seed, "a.txt", "a\n", "first");
    sandbox.git(seed, { "push", "-q", "origin", "main", "main:release" });
    const fs::path first = sandbox.cloneRepo(served, "first");
    const fs::path second = sandbox.makeRepo("second");
    sandbox.commitFile(second, "b.txt", "b\n", "second");
    for (const fs::path& repo : { first, second }) {
        for (const char* name : { "one", "two", "three" })
            sandbox.branch(repo, name);
    }
    sandbox.git(first, { "tag", "release" }); // a tag of the checked-out branch's name
    sandbox.branch(second, "release");

    // The multiple deletion: the first branch goes, the two still queued stay, in both repositories.
    openAndWait(first);
    answerDialogsWith("Delete");
    auto switching = openWhenFinished("Delete branch one", second);
    tree().setSelectedItems({ item("refs/heads/one"), item("refs/heads/two"), item("refs/heads/three") });
    tree().setFocus(true);
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] {
        return toasted("Repository changed: first is no longer open: not deleted: two, three") && allTasksEnded();
    }));
    EXPECT_FALSE(hasRef(first, "refs/heads/one"));
    for (const char* ref : { "refs/heads/two", "refs/heads/three" }) {
        EXPECT_TRUE(hasRef(first, ref)) << ref;
        EXPECT_TRUE(hasRef(second, ref)) << ref;
    }
    EXPECT_TRUE(hasRef(second, "refs/heads/one"));
    switching.disconnect();

    // A tracking branch is made and checked out by one command, in the repository it was chosen in:
    // nothing of it is left to follow the switch.
    openAndWait(first);
    ASSERT_NE(item("refs/remotes/origin/release"), nullptr);
    switching = openWhenFinished("Checkout release", second);
    select(item("refs/remotes/origin/release"));
    key(Key::Character, KeyModifier::Control | KeyModifier::Alt, "c");
    ASSERT_TRUE(runUntil([&] {
        return window->currentRepository() && fs::equivalent(*window->currentRepository(), second) && allTasksEnded();
    }));
    EXPECT_EQ(headOf(first), "refs/heads/release\n");
    EXPECT_EQ(headOf(second), "refs/heads/main\n");
    switching.disconnect();

    // The deletion question that follows the merged check.
    openAndWait(first);
    dialogTitles.clear();
    switching = openWhenFinished("Check branch two", second);
    select(item("refs/heads/two"));
    key(Key::Delete);
    ASSERT_TRUE(runUntil([&] {
        return toasted("Repository changed: first is no longer open: branch 'two' was not deleted") && allTasksEnded();
    }));
    EXPECT_TRUE(dialogTitles.empty()) << "no question about a branch of a repository no longer open";
    EXPECT_TRUE(hasRef(first, "refs/heads/two"));
    EXPECT_TRUE(hasRef(second, "refs/heads/two"));
}
