// The first-run scan through the main window: the ten probes against this
// machine's git, ssh and gpg (with the sandbox's private HOME), the dialog,
// and what is stored after Continue and after Cancel.

#include "tests/desktop/startPages/startPagesFixture.h"

#include "common/searchPath.h"
#include "desktop/firstRun/firstRunDialog.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/scrollView.h"
#include "tests/support/dialogKeys.h"
#include "tests/support/process.h"
#include "tests/support/widgetSearch.h"
#include "tests/support/scopedEnvironment.h"

#include <fstream>

#include <thread>
#include <unordered_map>

using vantor::desktop::FirstRunDialog;
using vantor::test::StartPagesFixture;

namespace {

class FirstRunTest : public StartPagesFixture {
protected:
    /** Runs the scan; `act` is called from the dialog's loop until it returns true. */
    void runScan(std::function<bool(FirstRunDialog&)> act)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [this, act, poll] {
            auto* dialog = dynamic_cast<FirstRunDialog*>(app.windows().back());
            if (dialog && act(*dialog))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            app.post(*poll);
        };
        app.post(*poll);
        window->runFirstRun();
        *poll = nullptr; // breaks the cycle
    }
};

} // namespace

TEST_F(FirstRunTest, RunsTheTenProbesInOrderAndStoresWhatTheyFoundOnContinue)
{
    ASSERT_FALSE(settings->firstRunComplete());
    std::vector<std::string> rowsSeen;
    bool continueShownEarly = false;
    std::size_t mostRunningAtOnce = 0;
    runScan([&](FirstRunDialog& dialog) {
        EXPECT_EQ(dialog.probeCount(), 10u);
        std::size_t running = 0;
        for (std::size_t i = 0; i < dialog.probeCount(); ++i)
            running += dialog.probeState(i) == FirstRunDialog::ProbeState::scanning ? 1 : 0;
        mostRunningAtOnce = std::max(mostRunningAtOnce, running);
        const bool allDone = dialog.probeState(9) == FirstRunDialog::ProbeState::done;
        if (!allDone) {
            continueShownEarly = continueShownEarly || dialog.isContinueShown();
            return false;
        }
        EXPECT_TRUE(dialog.isContinueShown());
        EXPECT_TRUE(dialog.statusPillText().starts_with("• done · ")) << dialog.statusPillText();
        EXPECT_EQ(dialog.countersText(), "10 done · 0 running · 0 queued");
        for (std::size_t i = 0; i < dialog.probeCount(); ++i)
            rowsSeen.push_back(dialog.probeBadgeText(i));
        dialog.proceed();
        return true;
    });
    EXPECT_FALSE(continueShownEarly) << "Continue only once every probe is done";
    EXPECT_EQ(mostRunningAtOnce, 1u) << "one probe at a time";
    ASSERT_EQ(rowsSeen.size(), 10u);
    EXPECT_EQ(rowsSeen[7], "n/a") << "the hosting keychain is not read on this platform";

    EXPECT_TRUE(settings->firstRunComplete());
    const auto installations = settings->gitInstallations();
    ASSERT_FALSE(installations.empty()) << "this machine has git";
    EXPECT_TRUE(installations.front().is_primary);
    EXPECT_FALSE(installations.front().version.empty());
    const auto config = settings->gitConfig();
    EXPECT_EQ(config.at("user.name"), "Vantor Test") << "from the sandbox's global configuration";
    EXPECT_EQ(config.at("user.email"), "test@vantor.invalid");
    EXPECT_EQ(settings->probeMetadata("hosting_keychain"), "n/a");
    EXPECT_TRUE(settings->probeMetadata("global_config_entries_count").has_value());
    EXPECT_TRUE(settings->probeMetadata("ssh_agent_keys_count").has_value());
    EXPECT_TRUE(settings->probeMetadata("gpg_secret_keys_count").has_value());
}

TEST_F(FirstRunTest, TheDialogSitsOnTheWindowWhollyOnItsDisplayAndScrollsWhenCut)
{
    struct Case {
        const char* what;
        glimra::ui::Size display;
        int panel; // a desktop's panel along the display's top
        glimra::ui::Rect window;
        glimra::ui::Rect dialog;
    };
    const Case cases[] = {
        { "the default window of a 1440 x 900 screen", { 1440, 900 }, 0, { 180, 112, 1260, 787 }, { 440, 100, 1000, 800 } },
        { "a screen lower than the dialog", { 1280, 600 }, 0, { 0, 0, 1280, 600 }, { 360, 0, 920, 600 } },
        { "the least window on an 800 x 600 screen under a panel", { 800, 600 }, 28, { 0, 34, 800, 566 },
          { 120, 28, 680, 600 } },
    };
    std::vector<int> probeScrollRanges;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.offscreen().setPrimaryScreenSize(c.display);
        app.offscreen().setPrimaryPanelHeight(c.panel);
        window->setGeometry(c.window);
        glimra::ui::Rect placed;
        int scrollRange = 0;
        std::vector<glimra::ui::Rect> buttons;
        runScan([&](FirstRunDialog& dialog) {
            placed = dialog.geometry();
            for (auto* view : vantor::testing::allWidgets<glimra::ui::ScrollView>(&dialog))
                scrollRange = std::max(scrollRange, view->maxScrollY());
            for (auto* button : vantor::testing::allWidgets<glimra::ui::PushButton>(&dialog)) {
                if (button->isVisible())
                    buttons.push_back(glimra::ui::Rect::fromPointSize(button->windowPosition(), button->size()));
            }
            dialog.cancel();
            return true;
        });
        EXPECT_EQ(placed, c.dialog);
        probeScrollRanges.push_back(scrollRange);
        ASSERT_FALSE(buttons.empty());
        for (const auto& button : buttons)
            EXPECT_LE(button.bottom, placed.height()) << "the footer's buttons stay inside";
    }
    EXPECT_EQ(probeScrollRanges[1] - probeScrollRanges[0], 100) << "what the cut dialog lacks, its probe list scrolls";
}

TEST_F(FirstRunTest, CancelStoresWhatWasFoundSoFarAndCompletesTheFirstRun)
{
    settings->replaceGitConfig({ { "user.name", "Left From Before" } });
    // A git first on the search path that answers only once released: the
    // version probe is surely still running when Cancel is pressed.
    const fs::path realGit = vantor::findExecutableOnPath("git");
    ASSERT_FALSE(realGit.empty());
    const fs::path released = sandbox.path("released");
    const fs::path answered = sandbox.path("answered");
    const fs::path stubs = sandbox.path("held-git");
    vantor::testing::writeScript(stubs, "git",
        "while [ ! -e '" + released.string() + "' ]; do sleep 0.01; done\n"
        "touch '" + answered.string() + "'\nexec '" + realGit.string() + "' \"$@\"\n");
    const char* path = std::getenv("PATH");
    vantor::testing::ScopedEnvironment environment("PATH", stubs.string() + ":" + (path ? path : ""));

    runScan([&](FirstRunDialog& dialog) {
        if (dialog.probeState(0) != FirstRunDialog::ProbeState::done)
            return false;
        EXPECT_EQ(dialog.probeState(1), FirstRunDialog::ProbeState::scanning);
        dialog.cancel(); // probe 1 is running: its late answer is dropped
        return true;
    });
    EXPECT_TRUE(settings->firstRunComplete());
    const auto installations = settings->gitInstallations();
    ASSERT_FALSE(installations.empty()) << "probe 0 had finished";
    EXPECT_TRUE(installations.front().version.empty()) << "probe 1 had not";
    EXPECT_TRUE(settings->gitConfig().empty()) << "replaced, not merged: the identity probe never ran";
    EXPECT_EQ(settings->probeMetadata("hosting_keychain"), "");
    EXPECT_EQ(settings->probeMetadata("gpg_secret_keys_count"), "0");

    // The dropped probe finishing later touches nothing.
    std::ofstream { released };
    ASSERT_TRUE(runUntil([&] { return fs::exists(answered); })) << "the held git answered";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline)
        app.offscreen().processPending();
    EXPECT_TRUE(settings->gitInstallations().front().version.empty());
}

// The session ends while the setup shows: the window system's quit, or a
// signal's. A quit is nobody's answer, as Cancel and a closed window are:
// nothing found is stored, what was stored before stays, and the setup waits
// for the next start.
TEST_F(FirstRunTest, AQuitWhileTheDialogShowsStoresNothingAndLeavesTheSetupForTheNextStart)
{
    settings->replaceGitConfig({ { "user.name", "Left From Before" } });
    struct Case {
        const char* what;
        std::function<void()> quit;
    };
    const Case cases[] = {
        { "the window system's quit", [&] { app.quit(); } },
        { "a signal's quit", [&] { std::thread([&] { app.quitUnattended(); }).join(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool shown = false;
        runScan([&](FirstRunDialog& dialog) {
            if (dialog.probeState(0) != FirstRunDialog::ProbeState::done)
                return false;
            shown = true;
            c.quit();
            return true;
        });
        EXPECT_TRUE(shown);
        EXPECT_FALSE(settings->firstRunComplete());
        EXPECT_TRUE(settings->gitInstallations().empty()) << "what the probes found was stored";
        EXPECT_EQ(settings->gitConfig(), (std::unordered_map<std::string, std::string> { { "user.name", "Left From Before" } }));
        app.offscreen().forgetQuit(); // the window system's: a start after it has none
    }
}

// The setup answers the keyboard as its buttons: Escape cancels at any time;
// Return (the keypad's Enter too) does nothing while the probes run, as
// Continue is not there yet, and continues once it shows. Either way the
// setup is done.
TEST_F(FirstRunTest, ReturnContinuesOnceContinueShowsAndEscapeCancels)
{
    for (const vantor::testing::DialogKey& key : vantor::testing::dialogKeys) {
        SCOPED_TRACE(key.what);
        settings->setFirstRunComplete(false);
        int continued = 0;
        int cancelled = 0;
        bool pressedWhileScanning = false;
        bool stayedWhileScanning = false;
        runScan([&](FirstRunDialog& dialog) {
            const bool allDone = dialog.probeState(9) == FirstRunDialog::ProbeState::done;
            if (!pressedWhileScanning) {
                if (allDone) {
                    ADD_FAILURE() << "no key was pressed while the probes ran";
                    dialog.cancel();
                    return true;
                }
                glimra::ui::offscreen::OffscreenApplication::windowOf(dialog).gainFocus(); // as a window manager does
                dialog.continued.connect([&] { ++continued; });
                dialog.cancelled.connect([&] { ++cancelled; });
                pressedWhileScanning = true;
                app.offscreen().pressKey(key.key, key.modifiers); // on the keyboard, which the dialog has
                stayedWhileScanning = !dialog.answered();
                return !stayedWhileScanning;
            }
            if (!allDone)
                return false;
            EXPECT_TRUE(dialog.isContinueShown());
            vantor::testing::answerWithKey(app.offscreen(), dialog, key);
            return true;
        });
        EXPECT_EQ(stayedWhileScanning, key.confirms) << "Return does nothing before Continue shows";
        EXPECT_EQ(continued, key.confirms ? 1 : 0);
        EXPECT_EQ(cancelled, key.confirms ? 0 : 1);
        EXPECT_TRUE(settings->firstRunComplete());
    }
}
