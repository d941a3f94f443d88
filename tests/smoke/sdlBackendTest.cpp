// The SDL backend on a real (virtual) X display: input typed and clicked
// through XTEST reaches the focused widget translated, the keyboard comes back
// to a window after its dialog closes, and the clipboard round-trips UTF-8.

#include "tests/smoke/sdlOnXvfb.h"

#include "glimra/ui/application.h"
#include "glimra/ui/dialog.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/sdl/sdlPlatform.h"
#include "glimra/ui/timer.h"
#include "glimra/ui/window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

using namespace glimra::ui;
using namespace std::chrono_literals;
using vantor::testing::SdlApplication;
using vantor::testing::SdlOnXvfb;
using vantor::testing::turnLoopUntil;

namespace {

// Records presses as "key mods 'text'" and "press button (x,y)"; quits the loop after `expected` entries.
class InputRecorder : public Widget {
public:
    InputRecorder(std::vector<std::string>& log, std::size_t expected)
        : Widget({ 0, 0, 300, 200 })
        , m_log(log)
        , m_expected(expected)
    {
    }
    bool acceptsFocus() const override { return true; }

protected:
    void keyPressEvent(KeyPressEvent& e) override
    {
        if (e.key() >= Key::Shift && e.key() <= Key::NumLock)
            return; // the modifier keys themselves
        std::ostringstream line;
        line << static_cast<int>(e.key()) << ' ' << static_cast<int>(e.modifiers() & ~(KeyModifier::NumLock | KeyModifier::CapsLock))
             << " '" << e.text() << "'";
        add(line.str());
        e.accept();
    }
    void mousePressEvent(MouseButtonPressEvent& e) override
    {
        add("press " + std::to_string(static_cast<int>(e.button())) + " (" + std::to_string(e.position().x) + ","
            + std::to_string(e.position().y) + ")");
    }

private:
    void add(std::string entry)
    {
        m_log.push_back(std::move(entry));
        if (m_log.size() == m_expected)
            Application::instance()->quit();
    }
    std::vector<std::string>& m_log;
    std::size_t m_expected;
};

} // namespace

TEST(SdlBackend, TypedKeysAndClicksArriveTranslated)
{
    SdlOnXvfb display;
    auto& x = display.x;
    SdlApplication app;

    std::vector<std::string> log;
    Window window({ 0, 0, 300, 200 }, "sdl input");
    auto* recorder = window.addChild(std::make_unique<InputRecorder>(log, 5));
    window.setVisible(true);
    recorder->setFocus(true);
    auto id = x.waitForWindow("^sdl input$");
    ASSERT_TRUE(id);

    // Queued in the X server until the loop below reads them.
    ASSERT_TRUE(x.pressKeys(*id, "a"));
    ASSERT_TRUE(x.pressKeys(*id, "shift+a"));
    ASSERT_TRUE(x.pressKeys(*id, "ctrl+c"));
    ASSERT_TRUE(x.pressKeys(*id, "shift+Tab"));
    ASSERT_EQ(x.run({ "xdotool", "mousemove", "--window", *id, "20", "30", "click", "3" }).exitCode, 0);

    Timer guard(30s); // a loop that never sees the input ends the test instead of hanging it
    guard.onExpired().connect([&] { app.quit(); });
    ASSERT_TRUE(app.exec().has_value());

    EXPECT_EQ(log,
        (std::vector<std::string> {
            "32 0 'a'", // the text SDL reports after the key
            "32 1 'A'",
            "32 2 'c'", // Control+C carries its letter, not a control character
            "2 1 ''",   // Shift+Tab
            "press 2 (20,30)", // X's button 3 is the right button
        }));
}

TEST(SdlBackend, KeysTypedAfterADialogClosesReachItsOwner)
{
    // Xvfb runs no window manager: nobody but the client hands the keyboard on.
    SdlOnXvfb display;
    auto& x = display.x;
    SdlApplication app;

    std::vector<std::string> log;
    Window window({ 0, 0, 300, 200 }, "owner");
    auto* recorder = window.addChild(std::make_unique<InputRecorder>(log, 1));
    window.setVisible(true);
    recorder->setFocus(true);
    ASSERT_TRUE(x.waitForWindow("^owner$"));
    {
        Dialog dialog(&window, { 40, 40, 240, 140 }, "dialog");
        app.post([&] { dialog.reject(); }); // shown and given the keyboard by now
        dialog.exec();
    }

    // Typed to whichever window has the X input focus, as a user's keyboard does.
    ASSERT_EQ(x.run({ "xdotool", "key", "a" }).exitCode, 0);
    Timer guard(30s); // keys that go nowhere end the test instead of hanging it
    guard.onExpired().connect([&] { app.quit(); });
    ASSERT_TRUE(app.exec().has_value());
    EXPECT_EQ(log, std::vector<std::string> { "32 0 'a'" });
}

TEST(SdlBackend, ADialogIsCentredOnItsMovedOwnerAndKeptOnTheDisplay)
{
    // No window manager: windows stay where the client puts them.
    SdlOnXvfb display("1440x900x24");
    auto& x = display.x;
    SdlApplication app;
    EXPECT_EQ(app.displayBoundsAt({ 700, 400 }), (Rect { 0, 0, 1440, 900 }));

    struct Case {
        Rect owner;
        std::string dialogAt;
    };
    const Case cases[] = {
        { { 180, 112, 1260, 787 }, "440,100" }, // the default window: the dialog's title stays on the screen
        { { 800, 600, 1400, 900 }, "820,200" }, // low on the screen: moved up to end at its bottom
    };
    Window owner({ 0, 0, 300, 200 }, "owner");
    owner.setVisible(true);
    ASSERT_TRUE(x.waitForWindow("^owner$"));
    for (const auto& c : cases) {
        owner.setGeometry(c.owner);
        EXPECT_EQ(owner.geometry().topLeft(), c.owner.topLeft()) << "the move is known to the window at once";
        ASSERT_TRUE(turnLoopUntil(app, [&] { return owner.geometry() == c.owner; })); // the new size comes as an event

        Dialog dialog(&owner, Dialog::centredOn(&owner, { 560, 700 }), "placed");
        std::string shownAt;
        app.post([&] {
            if (auto id = x.waitForWindow("^placed$"))
                shownAt = x.windowPosition(*id);
            dialog.reject();
        });
        dialog.exec();
        EXPECT_EQ(shownAt, c.dialogAt);
    }
}

TEST(SdlBackend, TheWindowRefusesASizeBelowItsMinimum)
{
    // No window manager: SDL holds the window to its minimum itself, and the
    // size hints tell a window manager to hold the user to it.
    SdlOnXvfb display;
    auto& x = display.x;
    SdlApplication app;
    Window window({ 0, 0, 600, 400 }, "least");
    window.setVisible(true);
    const auto id = x.waitForWindow("^least$");
    ASSERT_TRUE(id);

    window.setMinimumSize({ 500, 300 });
    window.setGeometry({ 0, 0, 300, 200 });
    // The new size arrives as an event: wait for the first one.
    ASSERT_TRUE(turnLoopUntil(app, [&] { return window.size() != Size { 600, 400 }; }));
    EXPECT_EQ(window.size(), (Size { 500, 300 }));
    EXPECT_EQ(x.windowSize(*id), "500x300");
    EXPECT_NE(x.run({ "xprop", "-id", *id, "WM_NORMAL_HINTS" }).out.find("minimum size: 500 by 300"), std::string::npos);

    // A minimum above the window's size grows it.
    window.setMinimumSize({ 640, 360 });
    ASSERT_TRUE(turnLoopUntil(app, [&] { return window.size() != Size { 500, 300 }; }));
    EXPECT_EQ(window.size(), (Size { 640, 360 }));
    EXPECT_EQ(x.windowSize(*id), "640x360");
}

TEST(SdlBackend, ClipboardRoundTripsUtf8Text)
{
    SdlOnXvfb display;
    SdlApplication app;
    Window window({ 0, 0, 100, 100 }, "clipboard"); // starts the video subsystem the clipboard lives in

    Clipboard* clipboard = app.clipboard();
    ASSERT_NE(clipboard, nullptr);
    EXPECT_TRUE(clipboard->setText("feature/überall ✓"));
    EXPECT_EQ(clipboard->text(), "feature/überall ✓");
    EXPECT_TRUE(clipboard->clear());
    EXPECT_EQ(clipboard->text(), "");
}

TEST(SdlBackend, APostFromAWorkerWakesTheWaitingLoop)
{
    SdlOnXvfb display;
    SdlApplication app;
    Window window({ 0, 0, 100, 100 }, "waiting");
    window.setVisible(true);

    bool guardFired = false;
    Timer guard(30s); // the only deadline: the loop sleeps on the X connection until woken
    guard.onExpired().connect([&] {
        guardFired = true;
        app.quit();
    });
    std::vector<int> ran;
    std::promise<void> loopRuns;
    app.post([&] { loopRuns.set_value(); }); // runs in the loop's first turn; the loop then goes to sleep
    std::thread worker([&] {
        loopRuns.get_future().wait();
        for (int i = 0; i < 100; ++i)
            app.post([&ran, i] { ran.push_back(i); });
        app.post([&app] { app.quit(); });
    });
    ASSERT_TRUE(app.exec().has_value());
    worker.join();
    EXPECT_FALSE(guardFired);
    ASSERT_EQ(ran.size(), 100u);
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
}

// A start that found no display ends SDL, which forgets every hint it was
// given then: the start that follows must still leave SIGTERM and SIGINT to
// the program, which takes them as a quit of its own.
TEST(SdlBackend, AStartAfterOneThatFoundNoDisplayLeavesTheSignalsToTheProgram)
{
    vantor::testing::GitSandbox sandbox;
    vantor::testing::ScopedEnvironment environment;
    environment.set("DISPLAY", ":64999"); // no server answers there
    environment.unset("WAYLAND_DISPLAY");
    environment.unset("SDL_VIDEODRIVER");
    std::optional<vantor::testing::XvfbSession> x; // outlives the platform, taken down while it runs
    sdl::SdlPlatform platform;
    try {
        platform.primaryScreenSize();
        GTEST_SKIP() << "SDL found a display where none was named";
    } catch (const std::system_error&) {
    }
    x.emplace(sandbox.root());
    environment.set("DISPLAY", x->display());
    EXPECT_GT(platform.primaryScreenSize().width, 0);
    for (const int signal : { SIGTERM, SIGINT }) {
        struct sigaction current {};
        ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_DFL) << "SDL took SIG" << sigabbrev_np(signal);
    }
}
