// A file's diff finds that the file shown changed only in its stats (written
// back as it was after the lists were read): git then writes the refreshed
// stats of the whole index back, holding .git/index.lock meanwhile. Here the
// repository's own clean filter, which git runs to read a file again, holds
// git in that write as a large file or a slow share would. Stop, and quitting
// the client, end git so that it removes its lock: the user's next stage and
// commit work, without deleting a file by hand.

#include "tests/desktop/mainWindow/mainWindowFixture.h"

#include "desktop/changes/changesPage.h"
#include "desktop/loader/gitRunWatch.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/desktop/mainWindow/widgetSearch.h"
#include "tests/support/process.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace vantor::test::chords;
using vantor::desktop::GitRunWatch;
namespace fs = std::filesystem;

namespace {

class IndexWriteBackTest : public vantor::test::MainWindowFixture {
protected:
    ~IndexWriteBackTest() override { fs::remove(armed); }

    vantor::desktop::ChangesPage& changes() { return *static_cast<vantor::desktop::ChangesPage*>(window->pages().changesPage); }

    /**
     * A repository whose clean filter, once `armed` exists, holds whichever
     * git reads "blocker.txt" while the index is locked: it touches `holding`
     * and waits. Committed: "f.txt" and "blocker.txt"; "f.txt" then changed.
     */
    fs::path makeRepository()
    {
        repo = sandbox.makeRepo("project");
        sandbox.writeFile(repo, ".gitattributes", "blocker.txt filter=hold\n");
        sandbox.writeFile(repo, "blocker.txt", "b\n");
        sandbox.writeFile(repo, "f.txt", "f\n");
        sandbox.commitAll(repo, "first");
        const fs::path filter = vantor::testing::writeScript(sandbox.path("filter"), "hold",
            "if [ \"$1\" = blocker.txt ] && [ -e '" + armed.string() + "' ] && [ -e '" + lock().string() + "' ]; then\n"
            "  touch '" + holding.string() + "'\n"
            "  exec sleep 600\n"
            "fi\n"
            "exec cat\n");
        sandbox.git(repo, { "config", "filter.hold.clean", filter.string() + " %f" });
        sandbox.writeFile(repo, "f.txt", "f\nchanged\n");
        return repo;
    }

    fs::path lock() const { return repo / ".git" / "index.lock"; }

    /** The repository open on the Changes page, which lists `changed` files, counted. */
    void openOnChanges(std::size_t changed)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        const auto& pages = window->tabView()->pages();
        clickTab(std::size_t(std::ranges::find(pages, &changes()) - pages.begin()));
        ASSERT_TRUE(runUntilSettled([&] {
            return !changes().isLoading() && changes().hasLineCounts()
                && (changes().unstagedList() ? changes().unstagedList()->roots().size() : 0u) == changed;
        })) << changes().loadFailure();
    }

    /**
     * f.txt written back as committed behind the client's back, every other
     * file's stats changed too, and f.txt's diff asked for: its git holds the
     * index lock, in the filter, once this returns.
     */
    void showTheDiffOfAFileOnlyTouched()
    {
        sandbox.writeFile(repo, "f.txt", "f\n");
        // Times git tells from the index's whatever its clock's grain: it compares whole seconds.
        for (const char* file : { "f.txt", "blocker.txt" })
            fs::last_write_time(repo / file, fs::file_time_type::clock::now() + std::chrono::hours(1));
        std::ofstream(armed).flush();
        glimra::ui::TreeView& list = *changes().unstagedList();
        list.setSelectedItems({ list.roots().front().get() });
        ASSERT_TRUE(runUntil([&] { return fs::exists(holding); })) << "no git wrote the index back";
        ASSERT_TRUE(fs::exists(lock()));
    }

    /** After the filter lets go: a change staged and committed through the client. */
    void commitThroughTheClient()
    {
        fs::remove(armed);
        sandbox.writeFile(repo, "f.txt", "f\nafter\n");
        key(Key::Character, Ctrl, "r");
        ASSERT_TRUE(runUntilSettled([&] { return !changes().isLoading() && changes().unstagedList()
            && changes().unstagedList()->roots().size() == 1u; })) << changes().loadFailure();
        changes().requestStage({ "f.txt" }, false);
        ASSERT_TRUE(runUntilSettled([&] { return !changes().isBusy(); }));
        ASSERT_EQ(sandbox.git(repo, { "diff", "--cached", "--name-only" }), "f.txt\n") << "the stage failed";
        advance(40); // a tick of the toaster: the stage's toast, still up, moves off the card
        click(centreOf(*changes().commitMessageField()));
        type("After the stop");
        click(centreOf(*changes().commitButton()));
        ASSERT_TRUE(runUntilSettled([&] { return !changes().isBusy(); }));
        EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "After the stop\n") << ::testing::PrintToString(toastLines());
        EXPECT_EQ(sandbox.git(repo, { "status", "--porcelain" }), "");
    }

    fs::path repo;
    const fs::path armed = sandbox.path("armed");
    const fs::path holding = sandbox.path("holding");
};

} // namespace

TEST_F(IndexWriteBackTest, StopInTheWriteBackLeavesNoLock)
{
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges(1));
    ASSERT_NO_FATAL_FAILURE(showTheDiffOfAFileOnlyTouched());

    const std::vector<GitRunWatch::Run> waiting = stopFromTheNotice(repo, "git diff ");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(vantor::testing::processEnds(waiting.front().pid)) << "git diff still runs";
    EXPECT_TRUE(runUntil([&] { return vantor::test::showsLabel(changes(), "Could not load diff: git diff was stopped while it waited"); }))
        << ::testing::PrintToString(vantor::test::labelTexts(changes()));

    EXPECT_FALSE(fs::exists(lock())) << "git was ended without removing its lock";
    ASSERT_NO_FATAL_FAILURE(commitThroughTheClient());
}

// Quitting: the window goes, then the workers, whose runs end as their tasks
// are dropped, and the client waits for what is left of their groups to be
// killed before it exits.
TEST_F(IndexWriteBackTest, QuittingInTheWriteBackLeavesNoLock)
{
    std::optional<vantor::ThreadPool> workers(std::in_place, 2);
    makeWindow(*workers);
    makeRepository();
    ASSERT_NO_FATAL_FAILURE(openOnChanges(1));
    ASSERT_NO_FATAL_FAILURE(showTheDiffOfAFileOnlyTouched());
    ASSERT_NO_FATAL_FAILURE(quitWhileGitsOf(repo, workers));
    EXPECT_FALSE(fs::exists(lock())) << "git was ended without removing its lock";

    // The next start. Its reads of the touched files must not wait in the filter: one status may
    // read them while another puts the index it refreshed in place, under index.lock.
    fs::remove(armed);
    app.offscreen().forgetQuit();
    makeWindow();
    ASSERT_NO_FATAL_FAILURE(openOnChanges(0));
    ASSERT_NO_FATAL_FAILURE(commitThroughTheClient());
}
