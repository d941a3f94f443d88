#include "tests/glimra/ui/recordingWidget.h"

#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/errorCode.h"
#include "glimra/ui/offscreen/offscreenApplication.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace glimra::ui;
using namespace std::chrono_literals;
using glimra::ui::offscreen::OffscreenApplication;

TEST(Application, PostsFromAWorkerRunInOrderAndNoneAfterTheLoopEnds)
{
    OffscreenApplication app;
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            app.post([&ran, i] { ran.push_back(i); });
        app.post([&app] { app.quit(); });
    });
    auto result = app.exec();
    worker.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    ASSERT_EQ(ran.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ran[i], i);

    bool late = false;
    std::thread([&] { app.post([&late] { late = true; }); }).join();
    app.offscreen().processPending();
    EXPECT_FALSE(late);
}

TEST(Application, CallablePostedFromACallableRunsInALaterDrain)
{
    OffscreenApplication app;
    std::string order;
    app.post([&] {
        order += 'a';
        app.post([&] {
            order += 'c';
            app.quit();
        });
        order += 'b';
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(order, "abc");
}

TEST(Application, QuitWhileTheQueueHoldsWorkStillRunsItOnce)
{
    OffscreenApplication app;
    int ran = 0;
    app.post([&] { app.quit(); });
    app.post([&] { ++ran; }); // queued behind the quit: the final drain runs it
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(ran, 1);
}

TEST(Timers, GroupsFireTogetherInStartOrderOnTheVirtualClock)
{
    OffscreenApplication app;
    auto& platform = app.offscreen();
    std::string fired;
    Timer a(500ms);
    Timer b(500ms);
    Timer fast(200ms);
    a.onExpired().connect([&] { fired += 'a'; });
    b.onExpired().connect([&] { fired += 'b'; });
    fast.onExpired().connect([&] { fired += 'f'; });
    EXPECT_EQ(platform.timers().groupCount(), 2u); // one deadline per interval in use

    platform.advanceClock(499ms);
    EXPECT_EQ(fired, "ff");
    platform.advanceClock(1ms);
    EXPECT_EQ(fired, "ffab");

    a.setExpirationInterval(100ms); // ignored while running
    a.stop();
    platform.advanceClock(500ms); // fast at 600, 800, 1000; b at 1000
    EXPECT_EQ(fired, "ffabfffb");
    b.stop();
    fast.stop();
    EXPECT_TRUE(platform.timers().isEmpty());

    a.setExpirationInterval(100ms); // restarted with a new interval
    platform.advanceClock(300ms);
    EXPECT_EQ(fired, "ffabfffbaaa");
}

TEST(Timers, CallbackStartingASameIntervalTimerWaitsForTheNextTickAndStopItselfEndsIt)
{
    OffscreenApplication app;
    auto& platform = app.offscreen();
    int first = 0;
    int late = 0;
    std::unique_ptr<Timer> second;
    Timer timer(100ms);
    timer.onExpired().connect([&] {
        if (++first == 1) {
            second = std::make_unique<Timer>(100ms);
            second->onExpired().connect([&] { ++late; });
        }
        if (first == 3)
            timer.stop();
    });
    platform.advanceClock(100ms);
    EXPECT_EQ(late, 0); // added during the tick: not called by it
    platform.advanceClock(100ms);
    EXPECT_EQ(late, 1);
    platform.advanceClock(500ms);
    EXPECT_EQ(first, 3);
}

TEST(Timers, ALateTimerFiresOnceAndTheLoopJumpsTheVirtualClock)
{
    OffscreenApplication app;
    auto& platform = app.offscreen();
    int ticks = 0;
    Timer timer(100ms);
    timer.onExpired().connect([&] {
        if (++ticks == 3)
            app.quit();
    });
    // Nothing else to do: the loop moves the virtual clock timer to timer, without sleeping.
    const auto start = platform.now();
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(platform.now() - start, 300ms);

}

TEST(Timers, ALateGroupFiresOnceThenKeepsItsRhythm)
{
    auto now = TimerManager::TimePoint {};
    TimerManager timers([&] { return now; });
    int ticks = 0;
    timers.start(1, 100ms, [&] { ++ticks; });
    now += 550ms; // the loop was busy for five intervals
    timers.fireDue();
    EXPECT_EQ(ticks, 1);
    timers.fireDue();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(timers.nextDeadline(), now + 100ms);

    timers.start(1, 100ms, [&] { ticks += 10; }); // a second registration under the same key
    now += 100ms;
    timers.fireDue();
    EXPECT_EQ(ticks, 12);
    timers.stop(1); // removes both
    EXPECT_TRUE(timers.isEmpty());
    timers.stop(1);
}

TEST(Application, NestedLoopsAreAStackOfFrames)
{
    OffscreenApplication app;
    std::vector<std::string> log;
    app.post([&] {
        app.post([&] {
            app.post([&] { app.exitModalLoop(2); }); // the inner dialog's button
            log.push_back("inner " + std::to_string(app.runModalLoop(nullptr)));
            app.post([&] { app.exitModalLoop(1); });
        });
        log.push_back("outer " + std::to_string(app.runModalLoop(nullptr)));
        app.quit();
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "inner 2", "outer 1" })); // the inner result did not end the outer loop
}

TEST(Application, QuitEndsTheModalLoopsAndTheMainLoop)
{
    OffscreenApplication app;
    int modalResult = -1;
    bool afterModal = false;
    app.post([&] {
        app.post([&] { app.quit(); });
        modalResult = app.runModalLoop(nullptr);
        afterModal = true;
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_EQ(modalResult, 0);
    EXPECT_TRUE(afterModal);
    app.exitModalLoop(5); // no loop runs: harmless
}

// A signal's quit comes from another thread, and may come while the queue
// holds a callable that runs a modal loop (the first-run setup): a quit
// posted behind it would wait until someone answered the dialog. Nobody
// waits behind an unattended quit: the modal loop of that callable, and
// every one after, even once the main loop has ended, returns at once.
TEST(Application, AnUnattendedQuitEndsTheModalLoopsOfCallablesQueuedBeforeItAndAfterTheLoop)
{
    OffscreenApplication app;
    std::vector<std::string> log;
    Timer answered(10s); // stands for the user who would have answered, at last
    answered.onExpired().connect([&] { app.exitModalLoop(-1); });
    const auto modal = [&](const std::string& name) {
        return [&, name] { log.push_back(name + " " + std::to_string(app.runModalLoop(nullptr))); };
    };
    app.post(modal("queued before"));
    std::thread([&] { app.quitUnattended(); }).join();
    app.post(modal("queued after"));
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_TRUE(app.isQuittingUnattended());
    modal("after the loop")();
    answered.stop();
    EXPECT_EQ(log, (std::vector<std::string> { "queued before 0", "queued after 0", "after the loop 0" }));
}

// Ctrl+Q ends the loop while what a git run's answer brings (a question in a
// modal loop of its own) is still queued: it runs once the loop has ended,
// its window going, and nobody answers it, so its loop returns at once. Only
// the box the application shows on purpose as it ends, in loopEnded, waits
// for an answer; what runs under that box asks nobody either.
TEST(Application, OnceTheLoopHasEndedOnlyTheApplicationsOwnLastBoxWaitsForAnAnswer)
{
    struct LastWords : OffscreenApplication {
        std::function<void()> said;
        void loopEnded() override
        {
            if (said)
                said();
        }
    };
    for (const bool lastBox : { false, true }) {
        SCOPED_TRACE(lastBox ? "with a last box" : "without a last box");
        LastWords app;
        std::vector<std::string> log;
        Timer answered(10s); // stands for the user who would have answered, at last
        answered.onExpired().connect([&] { app.exitModalLoop(-1); });
        const auto modal = [&](const std::string& name) {
            log.push_back(name + " " + std::to_string(app.runModalLoop(nullptr)));
        };
        if (lastBox) {
            app.said = [&] {
                EXPECT_TRUE(app.canRunModalLoop());
                app.post([&] {
                    modal("under the last box");
                    app.exitModalLoop(1); // its OK button
                });
                modal("the last box");
            };
        }
        app.post([&] {
            app.post([&] { modal("queued behind the quit"); });
            app.quit();
        });
        EXPECT_EQ(app.exec().value_or(-1), 0);
        EXPECT_FALSE(app.canRunModalLoop());
        answered.stop();
        if (lastBox)
            EXPECT_EQ(log, (std::vector<std::string> { "queued behind the quit 0", "under the last box 0", "the last box 1" }));
        else
            EXPECT_EQ(log, (std::vector<std::string> { "queued behind the quit 0" }));
    }
}

TEST(Application, AnUnattendedQuitFromAnotherThreadEndsTheModalLoopThatRuns)
{
    OffscreenApplication app;
    int modalResult = -1;
    std::thread signal;
    app.post([&] {
        app.post([&] { signal = std::thread([&] { app.quitUnattended(); }); });
        modalResult = app.runModalLoop(nullptr);
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    signal.join();
    EXPECT_EQ(modalResult, 0);
}

TEST(Application, ClosingTheMainWindowEndsTheLoopUnlessASlotKeepsItOpen)
{
    OffscreenApplication app;
    Window window({ 0, 0, 200, 100 }, "main");
    window.setVisible(true);
    auto& native = OffscreenApplication::windowOf(window);
    bool keepOpen = true;
    window.closeRequested.connect([&](CloseEvent& e) {
        if (keepOpen)
            e.accept();
    });
    app.post([&] {
        native.requestClose();
        EXPECT_TRUE(native.isAlive());
        keepOpen = false;
        native.pressKey(Key::F4, KeyModifier::Alt); // Alt+F4 asks to close, like the close button
    });
    EXPECT_EQ(app.exec().value_or(-1), 0);
    EXPECT_FALSE(native.isAlive());
}

TEST(Application, DisablingWindowsForAModalDialog)
{
    OffscreenApplication app;
    Window a({ 0, 0, 10, 10 }, "a");
    Window b({ 0, 0, 10, 10 }, "b");
    Window dialog({ 0, 0, 10, 10 }, "dialog");
    app.disableWindowsExcept(&dialog);
    EXPECT_FALSE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_FALSE(OffscreenApplication::windowOf(a).isEnabled());
    app.enableAllWindows();
    EXPECT_TRUE(a.isEnabled() && b.isEnabled() && dialog.isEnabled());

    app.addWindow(nullptr);
    app.addWindow(&a);
    EXPECT_EQ(app.windows().size(), 4u);
    app.removeWindow(&a); // every occurrence
    EXPECT_EQ(app.windows().size(), 2u);
    app.addWindow(&a);
}

TEST(Application, ColorModeSwitchTellsEveryWidgetRepaintsAndSignals)
{
    struct ThemeCounter : Widget {
        using Widget::Widget;
        void themeChanged() override { ++changes; }
        int changes = 0;
    };
    OffscreenApplication app;
    Window window({ 0, 0, 50, 50 }, "theme");
    window.setVisible(true);
    auto* inner = window.addChild(std::make_unique<Widget>(Rect { 0, 0, 20, 20 }))
                      ->addChild(std::make_unique<ThemeCounter>(Rect { 0, 0, 5, 5 }));
    app.offscreen().processPending();
    std::vector<ColorMode> signalled;
    app.colorModeChanged().connect([&](ColorMode mode) { signalled.push_back(mode); });

    app.setColorMode(ColorMode::Light); // the current mode: nothing at all
    EXPECT_EQ(inner->changes, 0);
    EXPECT_FALSE(OffscreenApplication::windowOf(window).hasPendingPaint());

    app.setColorMode(ColorMode::Dark);
    EXPECT_EQ(inner->changes, 1);
    EXPECT_EQ(signalled, std::vector<ColorMode> { ColorMode::Dark });
    app.offscreen().processPending();
    EXPECT_EQ(OffscreenApplication::windowOf(window).picture().pixel(30, 30), 0xff1e1e1eu);
}

TEST(Application, CursorBlinkStartsOneTimerForAllCallers)
{
    OffscreenApplication app;
    int ticks = 0;
    app.onCursorBlinkTick().connect([&] { ++ticks; });
    app.onCursorBlinkTick().connect([&] { ++ticks; });
    EXPECT_EQ(app.offscreen().timers().groupCount(), 1u);
    app.offscreen().advanceClock(1000ms);
    EXPECT_EQ(ticks, 2);
}

TEST(Application, LoggingGoesToTheConfiguredFileFromExecOn)
{
    struct FileLogging : OffscreenApplication {
        glimra::LoggingConfig loggingConfig() const override { return { "file", "info", path }; }
        std::string path;
    };
    const auto path = std::filesystem::temp_directory_path() / ("glimra-app-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(path);
    {
        FileLogging app;
        app.path = path.string();
        app.post([&] { app.quit(); });
        EXPECT_EQ(app.exec().value_or(-1), 0);
    }
    std::ifstream log(path);
    std::string firstLine;
    std::getline(log, firstLine);
    EXPECT_TRUE(firstLine.ends_with("Log level: info")) << firstLine;
    std::filesystem::remove(path);
}

TEST(Application, ALoggingSetUpThatFailsEndsExecWithTheGlimraError)
{
    struct BrokenLogging : OffscreenApplication {
        glimra::LoggingConfig loggingConfig() const override { throw std::runtime_error("no configuration"); }
    };
    BrokenLogging app;
    bool loopRan = false;
    app.post([&] { loopRan = true; });
    auto result = app.exec();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), glimra::make_error_code(glimra::ErrorCode::LoggingSetupFailed));
    EXPECT_STREQ(result.error().category().name(), "glimra");
    EXPECT_FALSE(loopRan);
}

TEST(Application, ASimpleMessageBoxNeedsNoApplication)
{
    // A start-up failure is told before any application exists, or after its construction failed.
    auto platform = std::make_shared<offscreen::OffscreenPlatform>();
    Application::Impl::install(platform);
    ASSERT_EQ(Application::instance(), nullptr);
    EXPECT_TRUE(Application::showSimpleMessageBox("Vantor", "Error: cannot open settings database"));
    ASSERT_EQ(platform->shownMessageBoxes().size(), 1u);
    EXPECT_EQ(platform->shownMessageBoxes()[0].title, "Vantor");
    EXPECT_EQ(platform->shownMessageBoxes()[0].text, "Error: cannot open settings database");

    Application::Impl::install(nullptr);
    EXPECT_FALSE(Application::showSimpleMessageBox("Vantor", "no platform, no box"));
}
