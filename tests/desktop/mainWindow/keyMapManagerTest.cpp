/*
 * Checks how a key map lays stored overrides over the commands' default chords, how edits reach
 * the settings database, and which pressed keys it runs itself. The fixture supplies the registry
 * and a log of the handlers that ran; a test builds its manager from that registry and either a
 * store on the sandbox's database file or no store at all. The manager reads the overrides as it
 * is built, so rows or locks meant to affect that read must be in place first. The last two tests
 * hold the database through a second SQLite connection to see what becomes of edits meanwhile.
 */
#include "desktop/mainWindow/commandRegistry.h"
#include "desktop/mainWindow/keyMapManager.h"

#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "tests/desktop/mainWindow/chords.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using glimra::ui::Key;
using glimra::ui::KeyModifier;
using glimra::ui::Shortcut;
using vantor::KeyBindingRecord;
using vantor::SettingsStore;
using vantor::desktop::CommandRegistry;
using vantor::desktop::KeyMapManager;
using namespace vantor::test::chords;

namespace {

// A few commands with the default chords of the real ones.
class KeyMapManagerTest : public ::testing::Test {
protected:
    // Handlers only append their own id to `ran`, so a test sees which command ran and how often.
    // The odd ones matter: "repository.pull" has a handler but no default chord, while
    // "ref.rename" and "ref.delete" have chords but no handler.
    KeyMapManagerTest()
    {
        registry.add("file.cloneFromUrl", "Clone from URL...", "File", [this] { ran.push_back("file.cloneFromUrl"); },
                     { Key::Character, Ctrl | KeyModifier::Shift, "o" });
        registry.add("edit.find", "Find...", "Edit", [this] { ran.push_back("edit.find"); }, { Key::Character, Ctrl, "f" });
        registry.add("repository.refresh", "Refresh", "Repository", [this] { ran.push_back("repository.refresh"); },
                     { Key::Character, Ctrl, "r" });
        registry.add("repository.interactiveRebase", "Interactive Rebase...", "Repository",
                     [this] { ran.push_back("repository.interactiveRebase"); }, { Key::Character, Ctrl | KeyModifier::Alt, "b" });
        registry.add("repository.pull", "Pull", "Repository", [this] { ran.push_back("repository.pull"); }, {});
        registry.add("ref.rename", "Rename", "Branch", {}, { Key::F2, KeyModifier::None, {} });
        registry.add("ref.delete", "Delete", "Branch", {}, { Key::Delete, KeyModifier::None, {} });
    }

    // Every call opens the same file, so a later store sees what an earlier one saved. The manager
    // gets only a raw pointer: declare the store before the manager, so that it is destroyed after
    // it.
    std::unique_ptr<SettingsStore> openStore() { return std::make_unique<SettingsStore>(sandbox.path("data") / "vantor.db"); }

    vantor::testing::GitSandbox sandbox;
    CommandRegistry registry;
    std::vector<std::string> ran;
};

} // namespace

TEST_F(KeyMapManagerTest, WithoutOverridesEveryCommandHasItsDefaultChord)
{
    auto store = openStore();
    KeyMapManager keys(&registry, store.get());
    EXPECT_EQ(keys.shortcutFor("file.cloneFromUrl"), (Shortcut { Key::Character, Ctrl | KeyModifier::Shift, "o" }));
    EXPECT_EQ(keys.shortcutFor("ref.rename"), (Shortcut { Key::F2, KeyModifier::None, {} }));
    EXPECT_FALSE(keys.shortcutFor("repository.pull").isSet());
    // An unknown id gives an unset shortcut, just as a known command without a chord does; the
    // caller cannot tell the two apart here.
    EXPECT_FALSE(keys.shortcutFor("no.such").isSet());
    EXPECT_EQ(keys.presetName(), "Default");
    EXPECT_TRUE(keys.effectiveKeymap().conflicts().empty());
}

TEST_F(KeyMapManagerTest, StoredRowsOverrideDefaultsAndUnreadableRowsAreSkipped)
{
    struct Case {
        std::string stored;
        Shortcut findChord; // what Find has afterwards
    };
    // An empty text is an override in its own right and differs from having no row, which would
    // leave Ctrl+F. Reading ignores case: "Ctrl+K" gives the chord with "k", and "alt" counts as
    // Alt.
    const Case cases[] = {
        { "", {} },                                          // explicitly unbound
        { "Ctrl+K", { Key::Character, Ctrl, "k" } },
        { "Ctrl+Kay", { Key::Character, Ctrl, "f" } },       // unreadable: the default stays
        { "alt+F5", { Key::F5, KeyModifier::Alt, {} } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto store = openStore();
        // The database outlives each round, so the row of the previous case is replaced here,
        // before the new manager reads it.
        store->replaceKeyBindingOverrides({ KeyBindingRecord { "edit.find", c.stored } });
        KeyMapManager keys(&registry, store.get());
        EXPECT_EQ(keys.shortcutFor("edit.find"), c.findChord);
        EXPECT_EQ(keys.shortcutFor("repository.refresh"), (Shortcut { Key::Character, Ctrl, "r" })) << "others keep theirs";
    }
}

TEST_F(KeyMapManagerTest, EditsAreStoredAtOnceAndSurviveARestart)
{
    // Counts across both managers below: two edits on the first, then one reset on the second.
    int changes = 0;
    {
        // The block ends the first manager and its store before the second pair is opened, so
        // whatever the second finds must have come from the file.
        auto store = openStore();
        KeyMapManager keys(&registry, store.get());
        auto connection = keys.changed.connect([&] { ++changes; });
        keys.clearBinding("edit.find");
        // The capital "P" is normalised: the row reads "Ctrl+Shift+p", and Shift is carried by the
        // modifier alone.
        keys.setBinding("repository.pull", { Key::Character, Ctrl | KeyModifier::Shift, "P" });
        EXPECT_EQ(changes, 2);
        auto rows = store->keyBindingOverrides();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].command_id, "edit.find");
        // Clearing keeps a row with empty text. Were the row deleted instead, Ctrl+F would be back
        // after the restart.
        EXPECT_EQ(rows[0].shortcut, "");
        EXPECT_EQ(rows[1].command_id, "repository.pull");
        EXPECT_EQ(rows[1].shortcut, "Ctrl+Shift+p");
    }
    auto store = openStore();
    KeyMapManager keys(&registry, store.get());
    EXPECT_FALSE(keys.shortcutFor("edit.find").isSet()) << "unbound after the next start too";
    EXPECT_EQ(keys.shortcutFor("repository.pull"), (Shortcut { Key::Character, Ctrl | KeyModifier::Shift, "p" }));

    auto connection = keys.changed.connect([&] { ++changes; });
    // Drops both overrides but announces one change, which takes the count from 2 to 3.
    keys.resetToPreset("Default");
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(store->keyBindingOverrides().empty());
    EXPECT_EQ(store->keymapPreset(), "Default");
    EXPECT_EQ(keys.shortcutFor("edit.find"), (Shortcut { Key::Character, Ctrl, "f" }));
}

TEST_F(KeyMapManagerTest, AnUnreadableRowIsDroppedByTheNextSave)
{
    auto store = openStore();
    store->replaceKeyBindingOverrides({ { "edit.find", "Ctrl+Kay" }, { "ref.rename", "F3" } });
    KeyMapManager keys(&registry, store.get());
    // Editing one command saves the whole set the manager holds. "ref.rename" was read and is
    // written again; the "Ctrl+Kay" row was never taken in, so two rows remain rather than three.
    keys.setBinding("repository.pull", { Key::Character, Ctrl, "l" });
    auto rows = store->keyBindingOverrides();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].command_id, "ref.rename");
    EXPECT_EQ(rows[0].shortcut, "F3");
    EXPECT_EQ(rows[1].command_id, "repository.pull");
}

TEST_F(KeyMapManagerTest, DispatchRunsOnlyCommandsWithoutAMenuItem)
{
    // Without a store the manager works from the registry's defaults alone.
    KeyMapManager keys(&registry, nullptr);
    keys.setMenuHandledCommands({ "file.cloneFromUrl", "edit.find", "repository.refresh", "repository.pull" });

    struct Case {
        Key key;
        KeyModifier modifiers;
        std::string text;
        bool handled;
        const char* runs; // null: nothing runs
    };
    // Caps Lock is ignored but Shift is not: Ctrl+Alt+Shift+B is a different chord from
    // Ctrl+Alt+B, and so is plain Ctrl+B.
    const Case cases[] = {
        { Key::Character, Ctrl | KeyModifier::Alt, "b", true, "repository.interactiveRebase" },
        { Key::Character, Ctrl | KeyModifier::Alt, "B", true, "repository.interactiveRebase" }, // case of the text is ignored
        { Key::Character, Ctrl | KeyModifier::Alt | KeyModifier::CapsLock, "b", true, "repository.interactiveRebase" },
        { Key::Character, Ctrl | KeyModifier::Alt | KeyModifier::Shift, "b", false, nullptr },
        { Key::Character, Ctrl, "r", false, nullptr },    // has a menu item: the menu bar runs it
        { Key::F2, KeyModifier::None, {}, false, nullptr }, // ref.rename: no handler
        { Key::Character, Ctrl, "b", false, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + std::to_string(static_cast<int>(c.modifiers)));
        ran.clear();
        EXPECT_EQ(keys.dispatchKey(c.key, c.modifiers, c.text), c.handled);
        // Comparing the whole log also catches a handler that ran twice, or one that ran although
        // the key was reported as not handled.
        EXPECT_EQ(ran, c.runs ? std::vector<std::string> { c.runs } : std::vector<std::string> {});
    }
}

TEST_F(KeyMapManagerTest, ConflictsGroupIdsThatShareOneChord)
{
    KeyMapManager keys(&registry, nullptr);
    // Binding a chord that is already taken is not refused; it only shows up as a conflict. "R"
    // meets the default "r" of "repository.refresh" because letters are compared in their
    // normalised form.
    keys.setBinding("edit.find", { Key::Character, Ctrl, "R" });
    keys.setBinding("ref.delete", { Key::F2, KeyModifier::None, {} });
    auto groups = keys.effectiveKeymap().conflicts();
    ASSERT_EQ(groups.size(), 2u);
    // Ordered by the stored chord text: "Ctrl+r" before "F2".
    EXPECT_EQ(groups[0], (std::vector<std::string> { "edit.find", "repository.refresh" }));
    // "ref.delete" comes first although it was registered after "ref.rename", so a group does not
    // follow the order of registration.
    EXPECT_EQ(groups[1], (std::vector<std::string> { "ref.delete", "ref.rename" }));
}

// Another program holds the database past the wait: the edit is in force at
// once, the caller hears that it waits, and it is saved once the database is
// free, without being made again.
TEST_F(KeyMapManagerTest, AnEditALockKeepsOutStaysInForceAndIsSavedOnceTheDatabaseIsFree)
{
    auto store = openStore();
    KeyMapManager keys(&registry, store.get());
    std::vector<std::string> failures;
    keys.onSaveFailed = [&](const std::string& reason) { failures.push_back(reason); };
    int savedLater = 0;
    keys.onSavedLater = [&] { ++savedLater; };
    int changes = 0;
    keys.changed.connect([&] { ++changes; });

    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    // An exclusive transaction takes SQLite's write lock at once, without needing a write of its
    // own, and keeps it until it is ended.
    other.execute("BEGIN EXCLUSIVE");
    {
        // The cap lasts as long as this object, so the edit has to be made inside the block to get
        // the short wait.
        vantor::SettingsStore::LockWaitCap brief(vantor::SettingsStore::briefLockWait);
        keys.setBinding("repository.pull", { Key::Character, Ctrl, "p" });
    }
    {
        // Asked through the connection that holds the lock, since that one can still read the
        // table.
        auto stored = other.prepare("SELECT count(*) FROM key_bindings");
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.columnInt(0), 0) << "not written while held";
    }
    other.execute("ROLLBACK");

    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(savedLater, 1);
    EXPECT_EQ(keys.shortcutFor("repository.pull"), (Shortcut { Key::Character, Ctrl, "p" }));
    EXPECT_EQ(changes, 1);
    const auto rows = store->keyBindingOverrides();
    ASSERT_EQ(rows.size(), 1u) << "saved once the database is free";
    EXPECT_EQ(rows[0].shortcut, "Ctrl+p");
    EXPECT_EQ(store->waitingChanges(), 0u);
}

// Another program holds the database when the key map is read: the default
// chords are in force and the caller hears why. Edits work but are not saved
// over the stored overrides they have not read; once the database is free,
// the next edit saves the stored ones with every edit on top, in order.
TEST_F(KeyMapManagerTest, OverridesThatCannotBeReadAreNeverSavedOver)
{
    auto store = openStore();
    store->replaceKeyBindingOverrides({ { "edit.find", "Ctrl+K" }, { "ref.rename", "F3" } });
    store->setUiThread(); // a frame's wait: this test need not sit out the long one

    vantor::SqliteConnection other((sandbox.path("data") / "vantor.db").string());
    // Taken after the two rows are stored and before the manager is built, so that it is the
    // manager's first read that fails.
    other.execute("BEGIN EXCLUSIVE");
    KeyMapManager keys(&registry, store.get());
    std::vector<std::string> failures;
    keys.onSaveFailed = [&](const std::string& reason) { failures.push_back(reason); };
    // The read fails inside the constructor, before a callback can be set, so its reason is kept
    // for the caller to ask for.
    EXPECT_EQ(keys.loadFailure(), "database is locked");
    EXPECT_EQ(keys.shortcutFor("edit.find"), (Shortcut { Key::Character, Ctrl, "f" })) << "the default, for now";
    keys.clearBinding("ref.rename");
    keys.setBinding("repository.pull", { Key::Character, Ctrl, "p" });
    // One message for each of the two edits; the failed read itself is not reported through this
    // callback.
    EXPECT_EQ(failures, (std::vector<std::string> { "database is locked", "database is locked" }));
    EXPECT_FALSE(keys.shortcutFor("ref.rename").isSet()) << "an edit is in force at once";
    other.execute("ROLLBACK");
    // Still the two original rows. Saving the defaults plus the edits would have lost the Ctrl+K
    // of "edit.find", which the manager had not seen.
    EXPECT_EQ(store->keyBindingOverrides().size(), 2u) << "nothing was written";

    // The first edit with the database free brings in the stored rows and then applies the earlier
    // edits over them: the clearing of "ref.rename" wins over its stored F3, and two stored rows
    // become four.
    keys.setBinding("repository.refresh", { Key::F5, KeyModifier::None, {} });
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_FALSE(keys.loadFailure());
    // "Ctrl+K" comes back as "Ctrl+k" because the save writes the chord as it was read, not the
    // original text.
    const std::vector<KeyBindingRecord> expected {
        { "edit.find", "Ctrl+k" },            // stored, read at last
        { "ref.rename", "" },                 // cleared while unread
        { "repository.pull", "Ctrl+p" },      // set while unread
        { "repository.refresh", "F5" },
    };
    const auto rows = store->keyBindingOverrides();
    // Must stop the test on a mismatch, as the loop indexes `expected` by the number of rows.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].command_id, expected[i].command_id);
        EXPECT_EQ(rows[i].shortcut, expected[i].shortcut) << rows[i].command_id;
    }
    // No edit touched this command: its chord moved from the default Ctrl+F to the stored one
    // through the late read alone.
    EXPECT_EQ(keys.shortcutFor("edit.find"), (Shortcut { Key::Character, Ctrl, "k" }));
}
