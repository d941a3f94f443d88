#pragma once

// The real main window on the offscreen backend, with its own settings
// database, worker pool, path checks and UI executor (work posted to the UI
// thread runs in the application's loop), in a private git sandbox. The path
// checks run a stand-in of the path check program, which tests can make slow
// or hang.

#include "foundation/settingsStore.h"
#include "common/threadPool.h"
#include "common/pathCheckExecutor.h"
#include "common/uiExecutionContext.h"
#include "desktop/kit/appearanceSettings.h"
#include "desktop/loader/gitRunWatch.h"
#include "desktop/mainWindow/gitWaitNotice.h"
#include "glimra/common/childReaper.h"
#include "desktop/mainWindow/mainWindow.h"
#include "desktop/mainWindow/toolbarTabStrip.h"
#include "desktop/mainWindow/toolbarTabView.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/menu.h"
#include "glimra/ui/menuBar.h"
#include "glimra/ui/menuItem.h"
#include "glimra/ui/messageBox.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/toast.h"
#include "glimra/ui/toaster.h"
#include "tests/glimra/gfx/privateFonts.h"
#include "tests/support/countingExecutor.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/pathCheckStandIn.h"
#include "tests/support/process.h"

#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <thread>

namespace vantor::test {

class MainWindowFixture : public ::testing::Test {
protected:
    using Key = glimra::ui::Key;
    using KeyModifier = glimra::ui::KeyModifier;
    using Point = glimra::ui::Point;

    MainWindowFixture()
    {
        // As the client starts: the stored appearance first (none stored: the light default).
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
    }
    ~MainWindowFixture() override
    {
        window.reset();
        // Completions of work still on the workers are dropped with the window's runners.
    }

    /** Stores the light ("tideMinimal") or dark ("consoleDeep") variant, applies it as the client's start does, and makes the window anew. */
    void makeWindowInTheme(bool dark)
    {
        settings->setSetting("appearance.themeVariant", dark ? "consoleDeep" : "tideMinimal");
        vantor::desktop::loadAppearanceSettings(*settings);
        makeWindow();
    }

    /**
     * makeWindowInTheme, the window placed as the client opens it on a primary
     * screen of `screen` under a desktop panel `panelHeight` high.
     */
    void makeWindowOnScreen(glimra::ui::Size screen, int panelHeight, bool dark)
    {
        app.offscreen().setPrimaryScreenSize(screen);
        app.offscreen().setPrimaryPanelHeight(panelHeight);
        makeWindowInTheme(dark);
        ASSERT_TRUE(window->placeOnScreen(std::nullopt));
        app.offscreen().processPending();
    }

    void makeWindow() { makeWindow(pool); }

    /**
     * Makes the window anew on `workers`: a pool of the test's own, which it
     * may end after the window while their tasks still run, as quitting does.
     */
    void makeWindow(vantor::ThreadPool& workers)
    {
        if (window) {
            window.reset();
            app.offscreen().forgetQuit(); // the next window's dialogs run their loops
        }
        window = std::make_unique<vantor::desktop::MainWindow>(
            workers.poolExecutor(), [&workers] { return workers.nextExecutor(); },
            boost::asio::any_io_executor(uiWork), settings.get(), pathChecks);
        window->setGeometry({ 0, 0, 1200, 800 });
        window->setVisible(true);
        app.offscreen().processPending();
    }

    glimra::ui::offscreen::OffscreenWindow& native() { return glimra::ui::offscreen::OffscreenApplication::windowOf(*window); }
    void key(Key k, KeyModifier m = KeyModifier::None, const std::string& text = {}) { native().pressKey(k, m, text); }
    /** Types the text into the focused widget, one key per character (code point). */
    void type(const std::string& utf8)
    {
        forEachCharacter(utf8, [&](const std::string& character) { key(Key::Character, KeyModifier::None, character); });
    }
    /** Types the text on the keyboard: it reaches the window the desktop gave the keyboard, a dialog while one shows. */
    void typeOnKeyboard(const std::string& utf8)
    {
        forEachCharacter(utf8, [&](const std::string& character) { app.offscreen().pressKey(Key::Character, KeyModifier::None, character); });
    }
    static void forEachCharacter(const std::string& utf8, const std::function<void(const std::string&)>& each)
    {
        for (std::size_t i = 0; i < utf8.size();) {
            std::size_t length = 1;
            const auto lead = static_cast<unsigned char>(utf8[i]);
            if (lead >= 0xF0)
                length = 4;
            else if (lead >= 0xE0)
                length = 3;
            else if (lead >= 0xC0)
                length = 2;
            each(utf8.substr(i, length));
            i += length;
        }
    }
    void click(Point p)
    {
        native().pressMouse(p, glimra::ui::MouseButton::Left, KeyModifier::None);
        native().releaseMouse(p, glimra::ui::MouseButton::Left, KeyModifier::None);
    }
    Point centreOf(const glimra::ui::Widget& widget)
    {
        return widget.windowPosition() + Point { widget.width() / 2, widget.height() / 2 };
    }
    /** Clicks the widget in another window, a dialog over the main one. */
    void clickIn(glimra::ui::Window& in, const glimra::ui::Widget& widget)
    {
        auto& native = glimra::ui::offscreen::OffscreenApplication::windowOf(in);
        native.pressMouse(centreOf(widget));
        native.releaseMouse(centreOf(widget));
    }
    /** Clicks the toolbar tab with that index, as a user switches pages. */
    void clickTab(std::size_t index)
    {
        const auto& tab = window->tabStrip()->tabs().at(index);
        click(window->tabStrip()->windowPosition() + Point { int(tab.x + tab.width / 2), window->tabStrip()->height() / 2 });
    }

    /** Turns the UI loop until `done` holds; false after `bound`. Workers' results arrive as posts. */
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            app.offscreen().processPending();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    /**
     * Turns the UI loop until no completion bound to the window's UI executor
     * is on its way (every read a page started has landed, every git command
     * has ended) and `done` holds; false after 60 s.
     */
    bool runUntilSettled(const std::function<bool()>& done = {})
    {
        return runUntil([&] {
            if (uiWork.outstanding() != 0)
                return false;
            // A completion is handed over before its count falls: run what came meanwhile, which may start more.
            app.offscreen().processPending();
            return uiWork.outstanding() == 0 && (!done || done());
        });
    }

    /** Shows the tab of `page`, as a user clicks it. */
    void showTab(glimra::ui::Widget& page)
    {
        const auto& pages = window->tabView()->pages();
        const auto found = std::ranges::find(pages, &page);
        ASSERT_NE(found, pages.end());
        clickTab(std::size_t(found - pages.begin()));
        ASSERT_TRUE(page.isVisible());
    }

    /** The menu bar's item with that text, in the menu with that title; null when there is none. */
    glimra::ui::MenuItem* menuItem(const std::string& menuTitle, const std::string& text)
    {
        glimra::ui::MenuBar* bar = window->menuBar();
        for (std::size_t m = 0; bar && m < bar->menuCount(); ++m) {
            glimra::ui::Menu* menu = bar->menuAt(m);
            if (menu->title() != menuTitle)
                continue;
            for (const auto& item : menu->items()) {
                if (item->text() == text)
                    return item.get();
            }
        }
        return nullptr;
    }

    /** "title: message" of each toast shown. */
    std::vector<std::string> toastLines()
    {
        std::vector<std::string> lines;
        for (const auto& toast : window->toaster().toasts())
            lines.push_back(toast->title() + ": " + toast->message());
        return lines;
    }

    /**
     * Answers the next message box with `answer` (1 OK or Yes, 2 No) once it
     * runs its modal loop, and keeps "title: text" of it in `asked`.
     */
    void answerNextMessageBox(int answer, std::string& asked)
    {
        app.post([this, answer, &asked] {
            auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
            ASSERT_NE(box, nullptr);
            asked = box->title() + ": " + box->text();
            box->done(answer);
        });
    }

    /** Holds every worker of the pool until destroyed, once it is done with what it was given before. */
    struct HeldWorkers {
        explicit HeldWorkers(vantor::ThreadPool& pool)
            : count(pool.size())
        {
            for (std::size_t i = 0; i < pool.size(); ++i)
                boost::asio::post(pool.executor(i), [held = held, arrived = arrived] {
                    ++*arrived;
                    held.wait();
                });
        }
        ~HeldWorkers() { released.set_value(); }
        /** Every worker waits: none runs anything until the hold ends. */
        bool allHeld() const { return arrived->load() == count; }
        std::size_t count;
        std::shared_ptr<std::atomic<std::size_t>> arrived = std::make_shared<std::atomic<std::size_t>>(0);
        std::promise<void> released;
        std::shared_future<void> held = released.get_future().share();
    };

    /**
     * Runs `change` while every worker of the pool is held, so that none reads
     * what it changes meanwhile: the environment, which workers read for every
     * git they start and setenv may move under them. False when the workers
     * were not all held within 60 s.
     */
    bool whileWorkersHeld(const std::function<void()>& change)
    {
        HeldWorkers workers(pool);
        if (!runUntil([&] { return workers.allHeld(); }))
            return false;
        change();
        return true;
    }

    /** Turns the UI loop until a git of `repository` whose command line starts with `start` runs; its process, 0 when none came. */
    pid_t waitForGitRun(const std::filesystem::path& repository, std::string_view start)
    {
        pid_t found = 0;
        runUntil([&] {
            for (const auto& run : vantor::desktop::GitRunWatch::running())
                if (vantor::desktop::GitRunWatch::isOf(run, repository) && run.commandLine.starts_with(start))
                    found = run.pid;
            return found != 0;
        });
        return found;
    }

    /** Turns the UI loop until everything the pool's workers were given before has come back to it. */
    bool drainWorkers()
    {
        // A probe a worker answers comes after all that worker was given
        // before. The pool hands out workers in turns that other threads take
        // too, so a round of probes may miss one: rounds go on until every
        // worker has answered one.
        std::set<std::thread::id> answered;
        std::size_t waiting = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (answered.size() < pool.size()) {
            if (waiting == 0) {
                waiting = pool.size();
                for (std::size_t i = 0; i < pool.size(); ++i)
                    boost::asio::post(pool.nextExecutor(), [ui = boost::asio::any_io_executor(uiContext.executor()), &answered, &waiting] {
                        boost::asio::post(ui, [&answered, &waiting, worker = std::this_thread::get_id()] {
                            answered.insert(worker);
                            --waiting;
                        });
                    });
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            app.offscreen().processPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The probes still out answer into this frame: wait for them before it ends.
        runUntil([&] { return waiting == 0; });
        return answered.size() == pool.size();
    }

    /** Turns the UI loop until every check the window's path checks were asked has answered or been dropped. */
    bool drainPathChecks()
    {
        return runUntil([&] { return pathChecks.waitingChannels() == 0; });
    }

    /** Makes every path check started meanwhile wait, as on a slow share, until destroyed. */
    class HeldPathChecks {
    public:
        explicit HeldPathChecks(MainWindowFixture& fixture)
            : m_standIn(fixture.pathCheckStandIn)
        {
            m_standIn.hold();
        }
        ~HeldPathChecks() { m_standIn.release(); }
        HeldPathChecks(const HeldPathChecks&) = delete;
        HeldPathChecks& operator=(const HeldPathChecks&) = delete;

    private:
        vantor::testing::PathCheckStandIn& m_standIn;
    };

    /**
     * Turns the UI loop until the window's search for a repository to open
     * has answered. A message box its answer opens goes to `onBox`, which
     * must close it; without one, it is answered No.
     */
    bool waitForOpenCheck(std::function<void(glimra::ui::MessageBox&)> onBox = {})
    {
        if (!onBox)
            onBox = [](glimra::ui::MessageBox& box) { box.done(2); };
        // The box comes in the answer's own modal loop, which runs inside a drain of posted work: a
        // post queued behind the answer would wait for the loop to end. A timer fires in it.
        glimra::ui::Timer watch;
        glimra::ui::ScopedConnection answering = watch.onExpired().connect([&] {
            if (auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back())) {
                watch.stop();
                onBox(*box);
            }
        });
        watch.setExpirationInterval(std::chrono::milliseconds(10));
        const bool answered = runUntil([&] { return !window->isCheckingRepositoryToOpen(); });
        watch.stop();
        return answered;
    }

    /** For waitForOpenCheck: keeps "title: text" of the box in `asked` and answers it with `answer` (1 OK or Yes, 2 No). */
    static std::function<void(glimra::ui::MessageBox&)> answering(int answer, std::string& asked)
    {
        return [answer, &asked](glimra::ui::MessageBox& box) {
            asked = box.title() + ": " + box.text();
            box.done(answer);
        };
    }

    /**
     * Clicks Stop on the window's notice of a git that waits, once it tells
     * of one whose command line begins with `command` ("git status "): the
     * runs of `repo` that ran then, which Stop ends; none, after a failure,
     * when the notice told of none.
     */
    std::vector<vantor::desktop::GitRunWatch::Run> stopFromTheNotice(const std::filesystem::path& repo,
                                                                     const std::string& command)
    {
        struct ShownAtOnce {
            std::chrono::milliseconds kept = vantor::desktop::GitWaitNotice::showAfter;
            ShownAtOnce() { vantor::desktop::GitWaitNotice::showAfter = std::chrono::milliseconds(0); }
            ~ShownAtOnce() { vantor::desktop::GitWaitNotice::showAfter = kept; }
        } shownAtOnce;
        vantor::desktop::GitWaitNotice& notice = *window->gitWaitNotice();
        if (!runUntil([&] {
                advance(500);
                return notice.text().starts_with("Waiting for git: " + command);
            })) {
            ADD_FAILURE() << "the notice tells of no " << command << ": " << notice.text();
            return {};
        }
        std::vector<vantor::desktop::GitRunWatch::Run> waiting = vantor::desktop::GitRunWatch::running();
        std::erase_if(waiting, [&](const auto& run) { return !vantor::desktop::GitRunWatch::isOf(run, repo); });
        click(centreOf(*notice.stopButton()));
        return waiting;
    }

    /**
     * Quits as the client does while gits of `repo` run: the window goes,
     * then `workers` (those makeWindow was given), whose runs end as their
     * tasks are dropped. Every one of those gits has ended once it returns.
     */
    void quitWhileGitsOf(const std::filesystem::path& repo, std::optional<vantor::ThreadPool>& workers)
    {
        const std::vector<pid_t> gits = vantor::testing::processesRunningWith({ "-C", repo.string() });
        ASSERT_FALSE(gits.empty()) << "no git of the repository runs";
        window.reset();
        workers.reset();
        glimra::ChildReaper::awaitGroupKills(); // git is reaped once what is left of its group is killed
        for (pid_t git : gits)
            EXPECT_TRUE(vantor::testing::processEnds(git, std::chrono::milliseconds(0))) << "a git outlived the client";
    }

    /** Moves the virtual clock on, firing the timers it passes (debounced checks), then runs what is posted. */
    void advance(int milliseconds)
    {
        app.offscreen().advanceClock(std::chrono::milliseconds(milliseconds));
        app.offscreen().processPending();
    }

private:
    struct PrivateFonts {
        PrivateFonts() { usePrivateFontConfig(); }
    } m_privateFonts;

protected:
    vantor::testing::GitSandbox sandbox;
    glimra::ui::offscreen::OffscreenApplication app;
    std::unique_ptr<vantor::SettingsStore> settings = std::make_unique<vantor::SettingsStore>(sandbox.path("data") / "vantor.db");
    vantor::UiExecutionContext uiContext { [this](std::function<void()> work) { app.post(std::move(work)); } };
    vantor::testing::CountingExecutor uiWork { boost::asio::any_io_executor(uiContext.executor()) };
    vantor::ThreadPool pool { 2 };
    vantor::testing::PathCheckStandIn pathCheckStandIn { sandbox.path("path-check") };
    vantor::PathCheckExecutor pathChecks { pathCheckStandIn.program() };
    std::unique_ptr<vantor::desktop::MainWindow> window;
};

} // namespace vantor::test
