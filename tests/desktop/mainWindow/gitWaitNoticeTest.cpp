// A repository whose HEAD turns into a FIFO while it is open, in the real
// main window on the offscreen backend: every git run of the pages waits to
// read it. Once they have waited a while the window says what for, and
// "Stop" ends them: the pages say that git was stopped, and take a refresh
// again once HEAD is mended.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "glimra/ui/pushButton.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/process.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace vantor::test::chords;
using vantor::desktop::GitRunWatch;
using vantor::desktop::GitWaitNotice;
namespace fs = std::filesystem;

namespace {

/** HEAD made a FIFO; the destructor lets every git still waiting on it go and puts the file back. */
class FifoHead {
public:
    explicit FifoHead(fs::path repo)
        : m_head(repo / ".git" / "HEAD")
    {
        std::ifstream file(m_head);
        std::getline(file, m_text);
        fs::remove(m_head);
        EXPECT_EQ(::mkfifo(m_head.c_str(), 0600), 0);
    }
    ~FifoHead() { mend(); }

    void mend()
    {
        if (m_mended)
            return;
        m_mended = true;
        vantor::testing::releaseFifoReaders(m_head);
        fs::remove(m_head);
        std::ofstream(m_head) << m_text << '\n';
    }

private:
    fs::path m_head;
    std::string m_text;
    bool m_mended = false;
};

class GitWaitNoticeTest : public vantor::test::MainWindowFixture {
protected:
    ~GitWaitNoticeTest() override { GitWaitNotice::showAfter = m_showAfter; }

    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }
    GitWaitNotice& notice() { return *window->gitWaitNotice(); }

    /** Turns the UI loop, its clock moving on, until `done` holds. */
    bool runTimersUntil(const std::function<bool()>& done)
    {
        return runUntil([&] {
            advance(500);
            return done();
        });
    }

private:
    std::chrono::milliseconds m_showAfter = GitWaitNotice::showAfter;
};

} // namespace

TEST_F(GitWaitNoticeTest, GitRunsWaitingOnAFifoHeadAreToldOfAndStopped)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.writeFile(repo, "a.txt", "changed\n");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }));
    EXPECT_EQ(notice().text(), "") << "told of runs that did not wait";
    EXPECT_FALSE(notice().isVisible());

    GitWaitNotice::showAfter = std::chrono::milliseconds(0); // "a few seconds", without waiting them in a test
    FifoHead fifo(repo);
    vantor::testing::FifoWatchdog guard(repo / ".git" / "HEAD", std::chrono::seconds(90)); // a failed test still ends
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runTimersUntil([&] { return !notice().text().empty(); })) << "nothing told what the page waits for";
    EXPECT_TRUE(notice().text().starts_with("Waiting for git: git ")) << notice().text();
    const std::vector<GitRunWatch::Run> told = GitRunWatch::running();
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(vantor::testing::processesRunningWith({ "-C", repo.string() }).empty()) << "no git waits on HEAD";

    ASSERT_NE(notice().stopButton(), nullptr);
    click(centreOf(*notice().stopButton()));
    for (const GitRunWatch::Run& run : told)
        EXPECT_TRUE(vantor::testing::processEnds(run.pid)) << run.commandLine << " still runs";
    ASSERT_TRUE(runUntil([&] { return !changes().isLoading() && !changes().loadFailure().empty(); }))
        << "the changes page still waits";
    EXPECT_NE(changes().loadFailure().find("was stopped while it waited"), std::string::npos) << changes().loadFailure();
    EXPECT_EQ(notice().text(), "");
    EXPECT_FALSE(guard.fired()) << "a git waited on until the test let it go";

    // Usable again: once HEAD is a file again, a refresh lists the change.
    fifo.mend();
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().workingChanges().unstaged.size() == 1u; }))
        << changes().loadFailure();
    EXPECT_TRUE(changes().loadFailure().empty());
    EXPECT_TRUE(runTimersUntil([&] { return GitRunWatch::running().empty(); }));
    EXPECT_EQ(notice().text(), "");
}

// A run shorter than the wait is never told of, and the notice goes when the
// runs it told of end by themselves.
TEST_F(GitWaitNoticeTest, TheNoticeGoesWhenTheRunsEndByThemselves)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    ASSERT_TRUE(window->openRepository(repo).has_value());
    showTab(changes());
    ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading(); }));

    GitWaitNotice::showAfter = std::chrono::milliseconds(0);
    FifoHead fifo(repo);
    vantor::testing::FifoWatchdog guard(repo / ".git" / "HEAD", std::chrono::seconds(90));
    key(Key::Character, Ctrl, "r");
    ASSERT_TRUE(runTimersUntil([&] { return !notice().text().empty(); }));
    fifo.mend(); // the runs read end of file, fail, and end
    ASSERT_TRUE(runTimersUntil([&] { return GitRunWatch::running().empty() && !changes().isLoading(); }));
    EXPECT_TRUE(runTimersUntil([&] { return notice().text().empty(); }));
    EXPECT_FALSE(notice().isVisible());
}
