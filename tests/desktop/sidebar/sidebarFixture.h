#pragma once

// The sidebar inside the real main window, against real repositories. Until
// the history page hands the sidebar its snapshots, the tests load them with
// the repository loader, as that page does, and apply them.

#include "desktop/historyPage/historyPage.h"
#include "desktop/loader/gitRepoLoader.h"
#include "desktop/sidebar/sidebarController.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/treeView.h"
#include "tests/desktop/mainWindow/mainWindowFixture.h"
#include "tests/support/widgetSearch.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantor::test {

class SidebarFixture : public MainWindowFixture {
protected:
    using Item = glimra::ui::TreeView::Item;

    ~SidebarFixture() override { app.offscreen().stopTimer(answererKey); }

    desktop::SidebarController& sidebar() { return *window->sidebarController(); }
    glimra::ui::TreeView& tree() { return *sidebar().treeView(); }

    /** The snapshot the history page would hand over: essentials, details and a known status. */
    desktop::RepoSnapshot loadSnapshot(const std::filesystem::path& repo)
    {
        desktop::GitRepoLoader loader(settings.get());
        auto future = boost::asio::co_spawn(pool.nextExecutor(), loader.load(repo), boost::asio::use_future);
        auto loaded = future.get();
        EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message());
        desktop::RepoSnapshot snapshot = loaded.value_or(desktop::RepoSnapshot {});
        snapshot.statusKnown = true;
        return snapshot;
    }
    /**
     * Shows the repository's refs as they are now. The window hands the sidebar the history
     * page's snapshot piece by piece as the page reads it: wait until the page has read what
     * git holds now, so no piece read earlier lands after the one applied here. A refresh is
     * asked for, as a user would after running git elsewhere.
     */
    void refreshSidebar(const std::filesystem::path& repo)
    {
        EXPECT_TRUE(runUntil([&] { return allTasksEnded(); }));
        desktop::RepoSnapshot now = loadSnapshot(repo);
        window->commandRegistry().invoke("repository.refresh"); // the test's own git runs tell the page nothing
        const desktop::RepoSnapshot& page = window->pages().historyPage->snapshot();
        EXPECT_TRUE(runUntil([&] { return holdsState(page, now); }))
            << "the history page never read the repository's current state";
        app.offscreen().processPending();
        sidebar().applySnapshot(now);
    }
    /**
     * Opens the repository in the window and waits until the window itself has
     * handed the sidebar the repository's current state, as it does for a user.
     */
    void openAndWait(const std::filesystem::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        const desktop::RepoSnapshot now = loadSnapshot(repo);
        EXPECT_TRUE(runUntil([&] {
            return sidebar().hasSnapshot() && holdsState(sidebar().snapshot(), now) && allTasksEnded();
        }))
            << "the sidebar never showed the repository's current state";
    }
    /** Whether `shown` holds what the sidebar shows of `now`: the refs, counts and state. */
    static bool holdsState(const desktop::RepoSnapshot& shown, const desktop::RepoSnapshot& now)
    {
        return shown.loaded && shown.statusKnown && shown.headHash == now.headHash
            && shown.branches.size() == now.branches.size() && shown.tags == now.tags
            && shown.sequencerState == now.sequencerState && shown.conflicted == now.conflicted
            && shown.stashCount == now.stashCount && shown.remotes.size() == now.remotes.size();
    }
    bool hasRef(const std::filesystem::path& repo, const std::string& ref)
    {
        return sandbox.tryGit(repo, { "show-ref", "--verify", "--quiet", ref }).exitCode == 0;
    }

    /** Opens the repository in the window and shows its refs. */
    void open(const std::filesystem::path& repo)
    {
        ASSERT_TRUE(window->openRepository(repo).has_value());
        refreshSidebar(repo);
        app.offscreen().processPending();
    }

    bool allTasksEnded()
    {
        for (const auto& task : window->taskRegistry().tasks())
            if (task.status == desktop::TaskStatus::running)
                return false;
        return true;
    }
    /** Waits for every task to end; the last one's status. */
    desktop::TaskStatus waitForTasks()
    {
        EXPECT_TRUE(runUntil([&] { return allTasksEnded(); }));
        const auto& tasks = window->taskRegistry().tasks();
        return tasks.empty() ? desktop::TaskStatus::succeeded : tasks.back().status;
    }
    std::string lastTaskMessage()
    {
        const auto& tasks = window->taskRegistry().tasks();
        if (tasks.empty() || tasks.back().messages.empty())
            return {};
        return tasks.back().messages.back().text;
    }

    Item* item(const std::string& fullName) { return sidebar().itemForRef(fullName); }
    /** The first item with exactly this text, depth first. */
    Item* itemWithText(const std::string& text)
    {
        std::function<Item*(const std::vector<std::unique_ptr<Item>>&)> find = [&](const auto& items) -> Item* {
            for (const auto& it : items) {
                if (it->text == text)
                    return it.get();
                if (Item* found = find(it->children))
                    return found;
            }
            return nullptr;
        };
        return find(tree().roots());
    }
    /** The centre of an item's row in window coordinates. */
    Point rowCentre(Item* row)
    {
        auto rect = tree().itemRect(row);
        EXPECT_TRUE(rect.has_value());
        return rect ? Point { rect->left + 60, (rect->top + rect->bottom) / 2 } : Point {};
    }
    void select(Item* row)
    {
        ASSERT_NE(row, nullptr);
        tree().selectItem(row);
        tree().setFocus(true);
    }

    template<typename T>
    static T* findWidget(glimra::ui::Widget& root, const std::function<bool(T&)>& matches)
    {
        return vantor::testing::findWidget<T>(root, matches);
    }
    static glimra::ui::PushButton* buttonIn(glimra::ui::Widget& root, const std::string& text)
    {
        return findWidget<glimra::ui::PushButton>(root, [&](glimra::ui::PushButton& b) { return b.text() == text; });
    }

    /**
     * Answers the next modal dialog from inside its loop: a timer looks for it
     * (the loop's idle clock reaches timers; the test's own loop does not).
     */
    void answerDialogs(std::function<void(glimra::ui::Dialog&)> answer)
    {
        app.offscreen().stopTimer(answererKey);
        app.offscreen().startTimer(answererKey, 10, [this, answer] {
            for (glimra::ui::Window* w : app.windows()) {
                auto* dialog = dynamic_cast<glimra::ui::Dialog*>(w);
                if (dialog && dialog->isRunning()) {
                    dialogTitles.push_back(dialog->title());
                    answer(*dialog);
                    return;
                }
            }
        });
    }
    /** Clicks the button with that text in every dialog that comes up. */
    void answerDialogsWith(const std::string& button)
    {
        answerDialogs([this, button](glimra::ui::Dialog& dialog) {
            glimra::ui::PushButton* found = buttonIn(dialog, button);
            ASSERT_NE(found, nullptr) << button << " in " << dialog.title();
            clickIn(dialog, *found);
        });
    }
    bool anyDialogRunning()
    {
        for (glimra::ui::Window* w : app.windows())
            if (auto* dialog = dynamic_cast<glimra::ui::Dialog*>(w); dialog && dialog->isRunning())
                return true;
        return false;
    }

    std::vector<std::string> dialogTitles;

private:
    static constexpr std::uint64_t answererKey = 0x51DEBA2;
};

} // namespace vantor::test
