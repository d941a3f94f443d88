// The file a store keeps its unsaved changes in, as another store listing the
// folder finds it.

#include "foundation/leftSettingsChanges.h"
#include "foundation/settingsChange.h"
#include "foundation/settingsChangeStamp.h"
#include "foundation/settingsJournal.h"
#include "tests/support/gitSandbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

/** Restores the hook a test sets, whatever the test does. */
class WhileMakingHook {
public:
    explicit WhileMakingHook(std::function<void(const std::filesystem::path&)> hook)
    {
        vantor::SettingsJournal::whileMaking = std::move(hook);
    }
    ~WhileMakingHook() { vantor::SettingsJournal::whileMaking = nullptr; }
    WhileMakingHook(const WhileMakingHook&) = delete;
    WhileMakingHook& operator=(const WhileMakingHook&) = delete;
};

std::optional<std::string> leftTheme(const vantor::LeftSettingsChanges& left)
{
    for (const auto& stamped : left.changes().ordered()) {
        const auto* set = std::get_if<vantor::settingsChange::SetSetting>(&stamped->change);
        if (set && set->key == "theme")
            return set->value;
    }
    return std::nullopt;
}

} // namespace

// Another store lists the folder while this one makes its file, before it
// holds the lock: the new file must not be found unlocked and empty and
// removed, or the change kept in it is in no file at all when this store goes.
TEST(SettingsJournalTest, AFileBeingMadeIsNeverTakenOverByAnotherStore)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path dbFile = sandbox.root() / "vantor.db";
    std::size_t takenWhileMaking = 0;
    {
        WhileMakingHook hook([&](const std::filesystem::path&) {
            vantor::LeftSettingsChanges other(dbFile);
            takenWhileMaking += other.takeOver({});
        });
        vantor::SettingsJournal journal(dbFile);
        journal.keep({vantor::stampSettingsChange(), vantor::settingsChange::SetSetting {"theme", "dark"}});
        ASSERT_TRUE(std::filesystem::exists(journal.file()));
        EXPECT_TRUE(journal.file().filename().string().starts_with(vantor::SettingsJournal::namePrefix(dbFile)));

        vantor::LeftSettingsChanges whileRunning(dbFile);
        EXPECT_EQ(whileRunning.takeOver({}), 0u) << "the store still runs: its file is locked";
    } // the store goes with its change unwritten, as at a quit while the database is held
    EXPECT_EQ(takenWhileMaking, 0u);

    vantor::LeftSettingsChanges next(dbFile);
    EXPECT_EQ(next.takeOver({}), 1u);
    EXPECT_EQ(leftTheme(next), "dark");
}

// Two stores' files never share a name: one named over the other would lose its changes.
TEST(SettingsJournalTest, EveryStoreKeepsItsChangesInAFileOfItsOwn)
{
    vantor::testing::GitSandbox sandbox;
    const std::filesystem::path dbFile = sandbox.root() / "vantor.db";
    std::optional<vantor::SettingsJournal> first, second;
    first.emplace(dbFile);
    second.emplace(dbFile);
    first->keep({vantor::stampSettingsChange(), vantor::settingsChange::SetSetting {"theme", "dark"}});
    second->keep({vantor::stampSettingsChange(), vantor::settingsChange::SetSetting {"theme", "light"}});
    EXPECT_NE(first->file(), second->file());
    first.reset();
    second.reset();

    vantor::LeftSettingsChanges next(dbFile);
    EXPECT_EQ(next.takeOver({}), 2u);
    EXPECT_EQ(leftTheme(next), "light");
}
