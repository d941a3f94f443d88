#include "foundation/ui/settingsNotSavedAtQuit.h"

#include "tests/support/dialogKeys.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/heldDatabase.h"

#include "glimra/ui/messageBox.h"
#include "glimra/ui/messageText.h"
#include "glimra/ui/offscreen/offscreenApplication.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using glimra::ui::offscreen::OffscreenApplication;
using namespace std::chrono_literals;

namespace {

/** Waits, up to a generous limit, until the store has written every change it kept. */
bool allWritten(vantor::SettingsStore& store)
{
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;) {
        if (store.waitingChanges() == 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

} // namespace

// Another program held the settings database as the client quit: the box
// says what is true as it shows, and while it shows the store goes on
// trying, so that what it writes meanwhile is no longer said to be unsaved.
TEST(SettingsNotSavedAtQuit, TheBoxSaysWhatTheStoreKeepsAsItShowsAndFollowsIt)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path db = sandbox.path("data") / "a folder with a name long enough to wrap the box's lines" / "vantor.db";
    OffscreenApplication app;
    vantor::SettingsStore store(db);
    vantor::testing::HeldDatabase held(db);
    {
        vantor::SettingsStore::LockWaitCap once(0ms);
        store.setSetting("theme", "dark");
        store.setSetting("dateFormat", "iso");
    }
    ASSERT_EQ(store.waitingChanges(), 2u);

    std::vector<std::string> shown;
    app.post([&] {
        auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
        ASSERT_NE(box, nullptr);
        shown.push_back(box->text());
        EXPECT_EQ(box->width(), glimra::ui::MessageBox::boxWidth);
        EXPECT_GT(box->messageText()->lines().size(), 3u) << "wrapped to the box, whatever the path's length";

        held.release();
        ASSERT_TRUE(allWritten(store));
        app.offscreen().advanceClock(vantor::SettingsStore::retryInterval);
        shown.push_back(box->text());
        vantor::testing::answerWithKey(app.offscreen(), *box, vantor::testing::dialogKeys[0]); // Return closes it
    });
    vantor::showSettingsNotSavedAtQuit(store, db);
    EXPECT_EQ(shown, (std::vector<std::string> { "2 changes to the settings are not saved: another program holds the settings "
                                                 "database " + db.string() + ". Vantor saves them the next time it starts.",
                                                 vantor::settingsSavedAtQuitText() }));

    // Nothing waits: nothing to tell, no box.
    vantor::showSettingsNotSavedAtQuit(store, db);
}

// The box only tells: Return, the keypad's Enter and Escape each close it.
TEST(SettingsNotSavedAtQuit, TheKeysThatCloseABoxCloseIt)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path db = sandbox.path("data") / "vantor.db";
    OffscreenApplication app;
    vantor::SettingsStore store(db);
    vantor::testing::HeldDatabase held(db);
    {
        vantor::SettingsStore::LockWaitCap once(0ms);
        store.setSetting("theme", "dark");
    }
    for (const vantor::testing::DialogKey& key : vantor::testing::dialogKeys) {
        SCOPED_TRACE(key.what);
        bool shown = false;
        app.post([&] {
            auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
            ASSERT_NE(box, nullptr);
            shown = true;
            vantor::testing::answerWithKey(app.offscreen(), *box, key);
        });
        vantor::showSettingsNotSavedAtQuit(store, db);
        EXPECT_TRUE(shown);
        app.offscreen().forgetQuit(); // the last window went: the next box must still run its loop
    }
}

// The window the user closed goes once the box is on screen, never before it,
// so that the client does not seem gone while it still has something to say;
// with nothing to say, no box shows and nothing runs.
TEST(SettingsNotSavedAtQuit, WhatRunsOnceTheBoxShowsFindsItOnScreen)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path db = sandbox.path("data") / "vantor.db";
    OffscreenApplication app;
    vantor::SettingsStore store(db);
    vantor::testing::HeldDatabase held(db);
    {
        vantor::SettingsStore::LockWaitCap once(0ms);
        store.setSetting("theme", "dark");
    }
    ASSERT_EQ(store.waitingChanges(), 1u);

    int ran = 0;
    bool boxOnScreen = false;
    vantor::showSettingsNotSavedAtQuit(store, db, [&] {
        ++ran;
        auto* box = dynamic_cast<glimra::ui::MessageBox*>(app.windows().back());
        ASSERT_NE(box, nullptr);
        boxOnScreen = box->isVisible();
        OffscreenApplication::windowOf(*box).pressKey(glimra::ui::Key::Return);
    });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(boxOnScreen);

    held.release();
    ASSERT_TRUE(allWritten(store));
    vantor::showSettingsNotSavedAtQuit(store, db, [&] { ++ran; });
    app.offscreen().processPending();
    EXPECT_EQ(ran, 1) << "no box showed, and nothing ran";
}
