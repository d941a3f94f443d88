// The file a store keeps its unsaved changes in, as another store listing the
// folder finds it.

#include "foundation/leftSettingsChanges.h"
#include "foundation/settingsChange.h"
#include "foundation/settingsChangeStamp.h"
#include "foundation/settingsJournal.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/networkShare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

namespace {

std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Some network and FUSE file systems have neither hard links nor a rename
// that refuses a name in use: the file a store keeps its changes in is named
// all the same, and holds them after the store goes.
TEST(SettingsJournalTest, AFileSystemWithoutLinksOrRenameNoReplaceKeepsTheChangesToo)
{
    vantor::testing::NetworkShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::filesystem::path dbFile = share.path() / "vantor.db";
    std::filesystem::path file;
    {
        vantor::SettingsJournal journal(dbFile);
        journal.keep({vantor::stampSettingsChange(), vantor::settingsChange::SetSetting {"theme", "dark"}});
        file = journal.file();
        ASSERT_FALSE(file.empty()) << "no file for the change";
        EXPECT_TRUE(file.filename().string().starts_with(vantor::SettingsJournal::namePrefix(dbFile)));
    } // the store goes with its change unwritten
    EXPECT_EQ(folderNames(share.path()), std::vector<std::string> {file.filename().string()});
    EXPECT_NE(fileBytes(file).find(vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "dark"})),
              std::string::npos);
}

// On NFS an exclusive flock is a POSIX lock, granted only to a file open for
// writing (the share below grants it so): the file of a store that went is
// taken over there too, and that of a store still running is not.
TEST(SettingsJournalTest, OnANetworkShareTheFileOfAStoreThatWentIsTakenOverAndOneStillRunningIsNot)
{
    vantor::testing::NetworkShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::filesystem::path dbFile = share.path() / "vantor.db";
    {
        vantor::SettingsJournal running(dbFile);
        running.keep({vantor::stampSettingsChange(), vantor::settingsChange::SetSetting {"theme", "dark"}});
        ASSERT_FALSE(running.file().empty());

        vantor::LeftSettingsChanges other(dbFile);
        EXPECT_EQ(other.takeOver({}), 0u) << "the store still runs: its file is locked";
    }
    vantor::LeftSettingsChanges next(dbFile);
    EXPECT_EQ(next.takeOver({}), 1u);
    EXPECT_EQ(leftTheme(next), "dark");
    vantor::LeftSettingsChanges another(dbFile);
    EXPECT_EQ(another.takeOver({}), 0u) << "taken over twice";
}
