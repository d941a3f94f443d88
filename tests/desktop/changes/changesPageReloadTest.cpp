// What a reload of the changes page shows and when: the lists as soon as git
// status is read, the line counts when their own load lands, and the tree's
// files gone or new once its folders are listed again. The page runs here
// on a UI loop the test steps one completion at a time, so every moment in
// between is seen, however fast git is.

#include "foundation/settingsStore.h"
#include "desktop/changes/changesPage.h"
#include "desktop/changes/stagingTreeView.h"
#include "glimra/ui/label.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/textField.h"
#include "glimra/ui/window.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace vantor::test {
namespace {

// Runs a real changes page against a sandbox repository, with the page's background work on one
// thread and its UI completions on a loop that nothing runs by itself. The page gets executors for
// both loops; what the worker finishes waits in `ui` until `stepUntil` takes it out on the test's
// thread. A test therefore asks for a load, steps to a condition, and checks the page before the
// next completion can change it. The member order matters, because the thread starts during
// construction and uses members declared above it.
class ChangesPageReloadTest : public ::testing::Test {
protected:
    using Item = glimra::ui::TreeView::Item;

    ChangesPageReloadTest()
    {
        page = window.addChild(std::make_unique<vantor::desktop::ChangesPage>(
            [this] { return boost::asio::any_io_executor(worker.get_executor()); },
            boost::asio::any_io_executor(ui.get_executor()), fs::path(), &settings));
        page->setGeometry({ 0, 0, 1200, 800 });
        window.setVisible(true);
        app.offscreen().processPending();
    }
    // The thread is joined here, before any member goes, because it still uses `worker`. Releasing
    // the guard alone would let `run()` finish whatever is queued first; `stop()` makes it return
    // after the handler it is in. The window and its page are then destroyed before `ui`, so
    // completions still queued there are discarded without running on a dead page.
    ~ChangesPageReloadTest() override
    {
        keepWorking.reset();
        worker.stop();
        workerThread.join();
    }

    /** Runs the page's completions one at a time, each followed by a frame, until `done`. */
    bool stepUntil(const std::function<bool()>& done)
    {
        // An earlier call that ended with no work left has stopped the loop, and a stopped loop
        // runs nothing until it is restarted. The guard below keeps it from stopping again between
        // completions.
        ui.restart();
        auto keepUiLoop = boost::asio::make_work_guard(ui);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is tested before the first step and after each one, so a condition that
        // already holds returns without running anything. The deadline is checked only between
        // steps.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (ui.poll_one() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                app.offscreen().processPending();
        }
        return true;
    }

    // Reads top-level rows only. A missing list or row gives a text that fails the comparison
    // instead of crashing the test.
    std::string rowText(glimra::ui::TreeView* list, std::size_t row)
    {
        return list && row < list->roots().size() ? list->roots()[row]->text : "(no row)";
    }

    /** Whether a label of the page shows exactly `text`. */
    bool showsLabel(const glimra::ui::Widget& from, const std::string& text)
    {
        // The match is on the whole text, so a row or label reading "+2 −0" does not count as
        // "+2".
        if (auto* label = dynamic_cast<const glimra::ui::Label*>(&from); label && label->text() == text)
            return true;
        for (const auto& child : from.children()) {
            if (showsLabel(*child, text))
                return true;
        }
        return false;
    }

    vantor::testing::GitSandbox sandbox;
    glimra::ui::offscreen::OffscreenApplication app;
    vantor::SettingsStore settings { sandbox.path("data") / "vantor.db" };
    boost::asio::io_context ui;
    boost::asio::io_context worker;
    // Without this guard `run()` would return as soon as the worker had nothing to do, so it must
    // exist before the thread below starts.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> keepWorking { worker.get_executor() };
    std::thread workerThread { [this] { worker.run(); } };
    glimra::ui::Window window { glimra::ui::Rect { 0, 0, 1200, 800 }, "changes" };
    // Owned by `window`, which received it through `addChild`.
    vantor::desktop::ChangesPage* page = nullptr;
};

TEST_F(ChangesPageReloadTest, TheListsShowFirstTheCountsFollowInPlaceAndAReloadKeepsTheShownCountsUntilItsOwnLand)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "app.cpp", "int main()\n{\n    return 0;\n}\n", "app");
    sandbox.writeFile(repo, "app.cpp", "int main()\n{\n    return 1;\n}\n");
    sandbox.writeFile(repo, "new.txt", "one\ntwo\n");
    // Only new.txt is staged, so each list has one row and row 0 is unambiguous.
    sandbox.git(repo, { "add", "new.txt" });

    page->setRepository(repo, "main");
    ASSERT_TRUE(stepUntil([&] { return !page->isLoading(); }));
    EXPECT_FALSE(page->hasLineCounts()) << "the counts are a load of their own, after the lists";
    EXPECT_EQ(rowText(page->stagedList(), 0), "A  new.txt");
    EXPECT_EQ(rowText(page->unstagedList(), 0), "M  app.cpp");
    ASSERT_NE(page->commitMessageField(), nullptr);
    EXPECT_FALSE(showsLabel(*page, "+0")) << "the commit card shows no sums before it knows them";
    glimra::ui::TextField* message = page->commitMessageField();
    message->setText("half typed");
    // Kept to compare addresses once the counts land: an equal text alone would not tell a
    // relabelled list from a rebuilt one.
    glimra::ui::TreeView* unstagedList = page->unstagedList();

    ASSERT_TRUE(stepUntil([&] { return page->hasLineCounts() && !page->tree()->roots().empty(); }));
    // new.txt adds two lines; app.cpp replaces one, hence +1 −1. The minus is U+2212, not an ASCII
    // hyphen.
    EXPECT_EQ(rowText(page->stagedList(), 0), "A  new.txt   +2 \u22120");
    EXPECT_EQ(rowText(page->unstagedList(), 0), "M  app.cpp   +1 \u22121");
    EXPECT_EQ(page->unstagedList(), unstagedList) << "the rows are relabelled, not rebuilt";
    EXPECT_EQ(page->commitMessageField(), message) << "the commit card is kept";
    EXPECT_EQ(message->text(), "half typed");
    EXPECT_TRUE(showsLabel(*page, "+2"));
    EXPECT_TRUE(showsLabel(*page, "\u22120"));
    const Item* file = page->treeItemOf("app.cpp");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text, "M  app.cpp   +1 \u22121");

    // Against the index, which still holds "return 0;", this replaces one line and adds two: +3
    // −1. The difference from the shown +1 −1 tells old counts from new ones.
    sandbox.writeFile(repo, "app.cpp", "int main()\n{\n    return 2;\n}\n// two\n// three\n");
    page->refresh(false);
    // Counts were present before the refresh, so their absence marks the moment between the new
    // lists and the new counts.
    ASSERT_TRUE(stepUntil([&] { return !page->hasLineCounts(); })) << "the reload's lists land";
    EXPECT_EQ(rowText(page->unstagedList(), 0), "M  app.cpp   +1 \u22121") << "the counts shown stay until new ones land";
    EXPECT_EQ(page->treeItemOf("app.cpp")->text, "M  app.cpp   +1 \u22121");
    EXPECT_TRUE(showsLabel(*page, "+2"));

    ASSERT_TRUE(stepUntil([&] { return page->hasLineCounts(); }));
    EXPECT_EQ(rowText(page->unstagedList(), 0), "M  app.cpp   +3 \u22121");
    EXPECT_EQ(page->treeItemOf("app.cpp")->text, "M  app.cpp   +3 \u22121");
}

TEST_F(ChangesPageReloadTest, AReloadDropsTheTreesFilesThatAreGoneFromDiskAndKeepsTheRest)
{
    const fs::path repo = sandbox.makeRepo("project");
    sandbox.writeFile(repo, "gone.txt", "g\n");
    sandbox.writeFile(repo, "kept.txt", "k\n");
    sandbox.writeFile(repo, "scratch.txt", "s\n");
    sandbox.commitAll(repo, "files");
    sandbox.writeFile(repo, "scratch.txt", "changed\n");
    page->setRepository(repo, "main");
    ASSERT_TRUE(stepUntil([&] { return page->hasLineCounts() && page->tree() && page->treeItemOf("kept.txt"); }));
    ASSERT_NE(page->treeItemOf("gone.txt"), nullptr);

    // Deleted and committed behind the page's back: git status no longer names it.
    const Item* kept = page->treeItemOf("kept.txt");
    // `git rm` takes the file from both the index and the disk; once committed, only a fresh
    // listing of the folder can reveal that it is gone.
    sandbox.git(repo, { "rm", "-q", "gone.txt" });
    sandbox.git(repo, { "commit", "-q", "-m", "gone" });
    sandbox.writeFile(repo, "later.txt", "l\n");
    page->refresh(false);
    ASSERT_TRUE(stepUntil([&] { return page->treeItemOf("gone.txt") == nullptr; }));
    EXPECT_EQ(page->treeItemOf("kept.txt"), kept) << "an item listed again stays the same item";
    EXPECT_NE(page->treeItemOf("scratch.txt"), nullptr);
    // Checked without another step, so later.txt has to be in the tree by the moment gone.txt is
    // seen to have left it.
    EXPECT_NE(page->treeItemOf("later.txt"), nullptr) << "the listing that dropped the gone file found the new one";
}

} // namespace
} // namespace vantor::test
