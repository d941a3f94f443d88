// The sidebar across a switch of repository, in the real main window: it
// shows and acts on only the open repository's refs.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include <filesystem>

using vantor::test::SidebarFixture;
namespace fs = std::filesystem;

namespace {

class SidebarRepositorySwitchTest : public SidebarFixture {
protected:
    /** Opens the repository and waits until the window has handed the sidebar its refs. */
    void openAndWait(const fs::path& repo, const std::string& fullName)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        ASSERT_TRUE(runUntil([&] { return item(fullName) != nullptr && allTasksEnded(); }))
            << "the sidebar never showed " << fullName;
    }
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
    openAndWait(first, "refs/heads/only-in-first");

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
