/*
 * Checks how storeProbeResults turns the ten results of a scan into the tables, metadata and
 * first-run mark of a settings database. The position of a result carries its meaning: the paths
 * in slot 0 pair by index with the versions in slot 1, and the other slots feed configuration,
 * keys and counts. The tests therefore fill results by index, store them in a database inside the
 * sandbox and read everything back through SettingsStore.
 */
#include "desktop/probes/probeResults.h"

#include "foundation/settingsStore.h"

#include "tests/support/gitTest.h"

using namespace vantor::desktop;
using vantor::GitInstallation;
using vantor::SettingsStore;
using Result = ProbeTask::Result;

namespace {

class StoreProbeResultsTest : public vantor::testing::GitTest {
protected:
    // A new fixture object is made for each test, so every test starts with its own empty
    // database.
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(sandbox.path("data") / "vantor.db");
};

/** Ten results as a scan that found something everywhere. */
std::vector<Result> fullScan()
{
    // Fields not set below keep their defaults, which stand for a probe that found nothing.
    std::vector<Result> results(10);
    results[0].summary = "3 paths";
    results[0].paths = { "/usr/bin/git", "/usr/local/bin/git", "/opt/git/bin/git" };
    results[1].lines = { "2.39.5", "2.45.1" }; // one version short: the third gets none
    results[2].count = 3;
    // This user.name ends in a newline and the one in slot 3 does not, so the stored value shows
    // which of the two won.
    results[2].configEntries = { { "init.defaultbranch", "main" }, { "user.name", "Ann Lee\n" }, { "core.bare", "" } };
    results[3].userName = "Ann Lee";
    results[3].userEmail = "ann@example.org";
    results[4].paths = { "/home/ann/.ssh/id_ed25519.pub", "/home/ann/.ssh/id_rsa.pub" };
    results[5].count = 1;
    results[6].credentialHelper = "store";
    results[7].summary = "n/a";
    results[8].gpgFormat = "ssh";
    results[8].signingKey = "/home/ann/.ssh/id_ed25519.pub";
    results[9].count = 2;
    return results;
}

// Flattens the rows into tuples, so that one comparison covers order, path, version and primary
// mark.
std::vector<std::tuple<std::string, std::string, bool>> installations(SettingsStore& store)
{
    std::vector<std::tuple<std::string, std::string, bool>> rows;
    for (const GitInstallation& row : store.gitInstallations())
        rows.emplace_back(row.path, row.version, row.is_primary);
    return rows;
}

} // namespace

TEST_F(StoreProbeResultsTest, WritesEveryTableAndMarksTheFirstRun)
{
    storeProbeResults(*store, fullScan());

    // The third path has no partner among the two versions and is stored with an empty one, not
    // left out.
    EXPECT_EQ(installations(*store), (std::vector<std::tuple<std::string, std::string, bool>> {
                                         { "/usr/bin/git", "2.39.5", true },
                                         { "/usr/local/bin/git", "2.45.1", false },
                                         { "/opt/git/bin/git", "", false },
                                     }));
    // Every listed entry; a value one of the other probes read is stored as that probe read it.
    EXPECT_EQ(store->gitConfig(), (std::unordered_map<std::string, std::string> {
                                      { "init.defaultbranch", "main" },
                                      { "core.bare", "" },
                                      { "user.name", "Ann Lee" },
                                      { "user.email", "ann@example.org" },
                                      { "credential.helper", "store" },
                                      { "gpg.format", "ssh" },
                                      { "user.signingkey", "/home/ann/.ssh/id_ed25519.pub" },
                                  }));
    const auto keys = store->sshKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].path, "/home/ann/.ssh/id_ed25519.pub");
    // Slot 5 says that the agent holds one key but not which, so this key is not marked as loaded.
    EXPECT_FALSE(keys[0].loaded_in_agent);
    EXPECT_EQ(keys[0].key_type, "");
    EXPECT_EQ(keys[1].path, "/home/ann/.ssh/id_rsa.pub");
    EXPECT_EQ(store->probeMetadata("ssh_agent_keys_count"), "1");
    EXPECT_EQ(store->probeMetadata("gpg_secret_keys_count"), "2");
    EXPECT_EQ(store->probeMetadata("global_config_entries_count"), "3");
    EXPECT_EQ(store->probeMetadata("hosting_keychain"), "n/a");
    EXPECT_TRUE(store->firstRunComplete());
}

TEST_F(StoreProbeResultsTest, FewerThanTenResultsWriteNothing)
{
    auto results = fullScan();
    // The nine remaining results still hold plenty to store, so the empty tables below come from
    // the check of the number.
    results.pop_back();
    storeProbeResults(*store, results);
    EXPECT_TRUE(store->gitInstallations().empty());
    EXPECT_TRUE(store->gitConfig().empty());
    // Absent altogether, unlike the empty text that ten empty results leave under this name.
    EXPECT_FALSE(store->probeMetadata("hosting_keychain"));
    EXPECT_FALSE(store->firstRunComplete());
}

TEST_F(StoreProbeResultsTest, ReplacesWhatAnEarlierScanStored)
{
    storeProbeResults(*store, fullScan());
    // A scan where every probe failed or never finished: empty results.
    storeProbeResults(*store, std::vector<Result>(10));
    // The second scan replaces the rows of the first, so nothing of it may remain even though
    // there is nothing new to put in.
    EXPECT_TRUE(store->gitInstallations().empty());
    EXPECT_TRUE(store->gitConfig().empty());
    EXPECT_TRUE(store->sshKeys().empty());
    EXPECT_EQ(store->probeMetadata("ssh_agent_keys_count"), "0");
    EXPECT_EQ(store->probeMetadata("global_config_entries_count"), "0");
    EXPECT_EQ(store->probeMetadata("hosting_keychain"), "");
    // Ten results complete the first run even when they are all empty; what counts is that they
    // were stored.
    EXPECT_TRUE(store->firstRunComplete());
}

TEST_F(StoreProbeResultsTest, GitConfigKeepsOnlyValuesThatAreSet)
{
    struct Case { std::string name, email, helper, format, key; std::unordered_map<std::string, std::string> expected; };
    // The word is matched exactly: "none" is left out, while "None" in the second case is stored
    // like a helper's name. Empty fields give no row at all.
    const Case cases[] = {
        { "Ann", "", "none", "", "", { { "user.name", "Ann" } } }, // "none" is the probe's word for no helper
        { "", "a@x", "None", "", "", { { "user.email", "a@x" }, { "credential.helper", "None" } } },
        { "", "", "", "", "ABCD", { { "user.signingkey", "ABCD" } } },
        { "", "", "", "", "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        std::vector<Result> results(10);
        results[3].userName = c.name;
        results[3].userEmail = c.email;
        results[6].credentialHelper = c.helper;
        results[8].gpgFormat = c.format;
        results[8].signingKey = c.key;
        // All cases write to the same store, so each one also shows that the values of the case
        // before are gone.
        storeProbeResults(*store, results);
        EXPECT_EQ(store->gitConfig(), c.expected);
    }
}

TEST_F(StoreProbeResultsTest, OnlyAGitThatAnsweredWithAVersionIsPrimary)
{
    struct Case { const char* name; std::vector<std::string> versions; std::vector<bool> primary; };
    const Case cases[] = {
        { "all answered", { "2.39.5", "2.45.1", "2.30.0" }, { true, false, false } },
        { "the first never answered", { "", "2.45.1", "2.30.0" }, { false, true, false } },
        { "none answered", { "", "", "" }, { false, false, false } },
        { "no versions at all", {}, { false, false, false } }, // the versions probe failed or never ended
    };
    // Primary is the first path with a version. With "", "2.45.1" and "2.30.0" that is the second
    // row, and the third stays unmarked although it answered too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto results = fullScan();
        // The three paths stay as they are, so an empty list here means three installations
        // without a version.
        results[1].lines = c.versions;
        storeProbeResults(*store, results);
        std::vector<bool> primary;
        for (const GitInstallation& row : store->gitInstallations())
            primary.push_back(row.is_primary);
        EXPECT_EQ(primary, c.primary);
    }
}

TEST_F(StoreProbeResultsTest, AFailingWriteLeavesTheFirstRunIncomplete)
{
    auto results = fullScan();
    results[0].paths = { "/usr/bin/git", "/usr/bin/git" }; // the table wants unique paths
    EXPECT_ANY_THROW(storeProbeResults(*store, results));
    // The mark may be set only after the tables were written; set earlier, it would survive the
    // exception and the scan would count as done.
    EXPECT_FALSE(store->firstRunComplete());
}
