// The real main window on the client's SDL backend, under a private X server,
// moved by the X server's own mouse (XTEST): a branch dragged onto the
// checked-out branch asks whether to merge it once the drag has ended, the
// click on Merge answers the question, and git's history holds the merge.

#include "tests/smoke/sdlOnXvfb.h"

#include "common/pathCheckExecutor.h"
#include "common/threadPool.h"
#include "common/uiExecutionContext.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/historyPage/historyPage.h"
#include "desktop/history/pager/commitPager.h"
#include "desktop/mainWindow/mainWindow.h"
#include "desktop/sidebar/sidebarController.h"
#include "foundation/settingsStore.h"
#include "glimra/gfx/bitmap.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/treeView.h"
#include "tests/support/countingExecutor.h"
#include "tests/support/pathCheckStandIn.h"
#include "tests/support/widgetSearch.h"

#include <boost/asio/any_io_executor.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using glimra::ui::Point;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> xdotoolPoint(Point p) { return { std::to_string(p.x), std::to_string(p.y) }; }

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

/**
 * Writes the window as the X server shows it, with what lies over it, into
 * the build's "pictures" folder; false when it could not.
 */
bool writePicture(vantor::testing::XvfbSession& x, const std::string& window, const std::string& name)
{
    const auto shot = x.screenshot(window);
    if (!shot)
        return false;
    std::vector<std::uint32_t> pixels;
    pixels.reserve(shot->pixels.size());
    for (std::uint32_t rgb : shot->pixels)
        pixels.push_back(0xff000000u | rgb);
    const auto folder = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(folder);
    return glimra::gfx::Bitmap::wrap(pixels.data(), shot->width, shot->height, shot->width * 4)
        .writePng((folder / (name + ".png")).string());
}

class MainWindowOnX : public ::testing::TestWithParam<bool> { };

} // namespace

TEST_P(MainWindowOnX, ABranchDraggedOntoTheCheckedOutBranchIsMergedOnceMergeIsClicked)
{
    const bool dark = GetParam();
    const std::string theme = dark ? "dark" : "light";
    vantor::testing::SdlOnXvfb display;
    auto& x = display.x;
    auto& sandbox = display.sandbox;
    const auto repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    sandbox.git(repo, { "checkout", "-q", "-b", "topic" });
    const std::string topicWork = sandbox.commitFile(repo, "t.txt", "t\n", "topic work");
    sandbox.checkout(repo, "main");
    sandbox.commitFile(repo, "m.txt", "m\n", "main work");

    // What the client's start wires, in its order: settings, UI executor, workers, path checks, window.
    vantor::testing::SdlApplication app;
    vantor::SettingsStore settings(sandbox.path("data") / "vantor.db");
    settings.setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
    vantor::desktop::loadAppearanceSettings(settings);
    vantor::UiExecutionContext uiContext { [&app](std::function<void()> work) { app.post(std::move(work)); } };
    vantor::testing::CountingExecutor uiWork { boost::asio::any_io_executor(uiContext.executor()) };
    vantor::ThreadPool pool { 2 };
    vantor::testing::PathCheckStandIn pathCheckStandIn { sandbox.path("path-check") };
    vantor::PathCheckExecutor pathChecks { pathCheckStandIn.program() };
    auto window = std::make_unique<vantor::desktop::MainWindow>(pool.poolExecutor(), [&pool] { return pool.nextExecutor(); },
        boost::asio::any_io_executor(uiWork), &settings, pathChecks);
    window->setGeometry({ 0, 0, 1200, 760 });
    window->setVisible(true);
    const auto windowId = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(windowId);
    ASSERT_TRUE(window->openRepository(repo).has_value());

    vantor::desktop::SidebarController& sidebar = *window->sidebarController();
    const auto onScreen = [&](const std::string& ref) -> std::optional<Point> {
        const auto row = sidebar.treeView()->itemRect(sidebar.itemForRef(ref));
        if (!row)
            return std::nullopt;
        return window->geometry().topLeft() + Point { row->left + 60, (row->top + row->bottom) / 2 };
    };
    const auto tasksEnded = [&] {
        return std::ranges::none_of(window->taskRegistry().tasks(),
            [](const auto& task) { return task.status == vantor::desktop::TaskStatus::running; });
    };
    // Every read the opening started has landed: the rows stay where they are.
    ASSERT_TRUE(turnLoopUntil(app, [&] {
        return uiWork.outstanding() == 0 && sidebar.hasSnapshot() && sidebar.snapshot().statusKnown
            && sidebar.snapshot().currentBranch == "main" && onScreen("refs/heads/topic") && onScreen("refs/heads/main")
            && tasksEnded();
    })) << "the sidebar never showed the repository's branches";
    const Point topic = *onScreen("refs/heads/topic");
    const Point main = *onScreen("refs/heads/main");
    const std::size_t tasksBefore = window->taskRegistry().tasks().size();

    // The question is answered as a user does: a click on its Merge button, where it shows on the screen.
    std::string asked;
    glimra::ui::Timer answerer(10ms);
    answerer.onExpired().connect([&] {
        for (glimra::ui::Window* shown : app.windows()) {
            auto* dialog = dynamic_cast<glimra::ui::Dialog*>(shown);
            if (!dialog || !dialog->isRunning())
                continue;
            auto* merge = vantor::testing::findWidget<glimra::ui::PushButton>(*dialog,
                [](glimra::ui::PushButton& button) { return button.text() == "Merge"; });
            if (!merge)
                continue;
            answerer.stop();
            asked = dialog->title();
            EXPECT_TRUE(writePicture(x, *windowId, "dragMerge-question-" + theme)) << x.lastError; // no drag picture left behind
            const Point centre = dialog->geometry().topLeft() + merge->windowPosition()
                + Point { merge->width() / 2, merge->height() / 2 };
            EXPECT_EQ(x.run(joined({ { "xdotool", "mousemove", "--sync" }, xdotoolPoint(centre), { "click", "1" } })).exitCode, 0);
            return;
        }
    });

    // Pressed on topic, moved past the drag threshold, then onto main and let go: queued in the
    // X server until the loop reads them.
    ASSERT_EQ(x.run(joined({ { "xdotool", "mousemove", "--sync" }, xdotoolPoint(topic), { "mousedown", "1" },
                  { "mousemove", "--sync" }, xdotoolPoint(topic + Point { 0, 12 }), { "mousemove", "--sync" },
                  xdotoolPoint(main), { "mouseup", "1" } }))
                  .exitCode,
        0);
    EXPECT_TRUE(turnLoopUntil(app, [&] {
        return !asked.empty() && window->taskRegistry().tasks().size() > tasksBefore && tasksEnded();
    })) << (asked.empty() ? "no question came" : "the click did not answer the question");
    EXPECT_EQ(asked, "Merge Branch");
    EXPECT_EQ(sandbox.git(repo, { "log", "-1", "--format=%s" }), "Merge branch 'topic'\n");
    EXPECT_EQ(sandbox.tryGit(repo, { "merge-base", "--is-ancestor", topicWork, "main" }).exitCode, 0);
    // The picture shows the window once the reload after the merge has landed: the merge commit on top.
    vantor::desktop::HistoryPage& history = *window->pages().historyPage;
    EXPECT_TRUE(turnLoopUntil(app, [&] {
        return uiWork.outstanding() == 0 && !sidebar.isRefBusy("refs/heads/main") && history.commitPager()
            && history.commitPager()->isStreamComplete() && history.commitPager()->rowCount() == 4;
    })) << "the history never showed the merge";
    EXPECT_TRUE(writePicture(x, *windowId, "dragMerge-merged-" + theme)) << x.lastError;
}

INSTANTIATE_TEST_SUITE_P(Themes, MainWindowOnX, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Dark" : "Light"; });
