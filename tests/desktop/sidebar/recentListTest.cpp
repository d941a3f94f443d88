// The recent-repositories list as the real main window writes it: the
// repository it opened, recorded by the top its search found, and a listed
// repository that failed to open, removed at the user's word. Neither asks
// the file system from the UI thread, which a share that stopped answering
// would hold there.

#include "tests/desktop/sidebar/sidebarFixture.h"

#include "glimra/ui/select.h"
#include "tests/support/hungShare.h"
#include "tests/support/shareHoldWatchdog.h"

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

class RecentListTest : public SidebarFixture {
protected:
    /** The local_path of each stored row, oldest first. */
    std::vector<std::string> recordedPaths()
    {
        std::vector<std::string> paths;
        for (const vantor::RecentRepository& row : settings->recentRepositories())
            paths.push_back(row.local_path);
        return paths;
    }
    static vantor::RecentRepository rowOf(const fs::path& folder)
    {
        return { std::nullopt, folder.filename().string(), "", folder.string(), "2026-12-01 10:00" };
    }
};

// The rows earlier versions wrote hold the top with its links resolved, as the
// search finds it now: opening the repository again through a link, from a
// subfolder or with a trailing slash moves its row, and adds none.
TEST_F(RecentListTest, OpeningARepositoryAgainByAnotherPathMovesItsRow)
{
    const fs::path repo = sandbox.makeRepo("project");
    const fs::path other = sandbox.makeRepo("other");
    fs::create_directories(repo / "src");
    fs::create_directory_symlink(repo, sandbox.path("link"));
    const std::string top = fs::canonical(repo).string();
    settings->replaceRecentRepositories({ rowOf(top), rowOf(fs::canonical(other)) });

    for (const fs::path& path : { sandbox.path("link"), repo / "src", fs::path(repo.string() + "/") }) {
        SCOPED_TRACE(path.string());
        std::string refused;
        window->requestOpenRepository(path, [&](const desktop::MainWindow::OpenRefusal& refusal) { refused = refusal.reason; });
        ASSERT_TRUE(waitForOpenCheck());
        EXPECT_EQ(refused, "");
        EXPECT_EQ(recordedPaths(), (std::vector<std::string> { fs::canonical(other).string(), top }));
        ASSERT_EQ(sidebar().repositorySelect()->itemCount(), 2u);
        EXPECT_EQ(sidebar().repositorySelect()->selectedIndex(), std::optional<std::size_t>(0)) << "the newest, shown";
    }
}

// The window hands the sidebar the top its search found; the share holding it
// may have stopped answering since. It is recorded, listed and selected as
// written, and the UI thread, this test's, asks the share nothing.
TEST_F(RecentListTest, TheRepositoryOpenedIsRecordedWithoutAskingItsFolder)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const fs::path top = share.path() / "gone" / "project";
    settings->replaceRecentRepositories({ rowOf(sandbox.makeRepo("earlier")) });

    vantor::testing::ShareHoldWatchdog guard(share);
    sidebar().setRepository(top);
    EXPECT_FALSE(guard.fired()) << "the UI thread waited on the repository's folder";
    EXPECT_EQ(recordedPaths().back(), top.string());
    EXPECT_EQ(settings->recentRepositories().back().name, "project");
    glimra::ui::Select& select = *sidebar().repositorySelect();
    ASSERT_EQ(select.itemCount(), 2u);
    EXPECT_EQ(select.selectedIndex(), std::optional<std::size_t>(0));
}

// A listed repository that is gone: its entry, a link to a missing folder, is
// pointed into a share that stopped answering while the user reads the
// question. Yes removes that entry, found by its text, and the UI thread,
// this test's, asks the share nothing.
TEST_F(RecentListTest, RemovingAnEntryThatFailedToOpenAsksNoFolder)
{
    vantor::testing::HungShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const fs::path kept = sandbox.makeRepo("kept");
    const fs::path entry = sandbox.path("gone");
    fs::create_directory_symlink(sandbox.path("missing"), entry);
    const fs::path target = share.path() / "stopped" / "gone";
    settings->replaceRecentRepositories({ rowOf(kept), rowOf(entry), rowOf(target) });

    vantor::testing::ShareHoldWatchdog guard(share);
    std::string asked;
    window->tryOpenRepository(entry); // chosen from the recent list
    ASSERT_TRUE(waitForOpenCheck([&](glimra::ui::MessageBox& box) {
        asked = box.text();
        fs::remove(entry);
        fs::create_directory_symlink(target, entry);
        box.done(1); // Yes
    }));
    EXPECT_NE(asked.find("Would you like to remove it from the list?"), std::string::npos) << asked;
    EXPECT_FALSE(guard.fired()) << "the UI thread waited on the entry's folder";
    EXPECT_EQ(recordedPaths(), (std::vector<std::string> { kept.string(), target.string() }));
    EXPECT_EQ(sidebar().repositorySelect()->itemCount(), 2u);
}

} // namespace
} // namespace vantor::test
