#include "foundation/settingsStore.h"

#include "foundation/settingsChange.h"
#include "foundation/settingsDatabase.h"
#include "foundation/settingsJournalReader.h"
#include "foundation/sqliteConnection.h"
#include "foundation/sqliteErrorCategory.h"
#include "tests/support/folderListing.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/networkShare.h"
#include "tests/support/smallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <future>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using vantor::SettingsStore;
using vantor::SqliteConnection;
using vantor::testing::folderListing;

namespace {

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SettingsStoreTest : public ::testing::Test {
protected:
    vantor::testing::GitSandbox sandbox; // a private temporary folder
    std::filesystem::path dbFile = sandbox.root() / "data" / "vantor" / "vantor.db";

    // A second, independent connection to look at the file as SQLite sees it.
    SqliteConnection inspect() { return SqliteConnection(dbFile.string()); }

    std::set<std::string> tableNames()
    {
        auto db = inspect();
        auto query = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'");
        std::set<std::string> names;
        while (query.step())
            names.insert(query.columnText(0));
        return names;
    }

    std::string schemaText()
    {
        auto db = inspect();
        auto query = db.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
        query.step();
        return query.columnText(0);
    }

    int rowCount(const std::string& table)
    {
        auto db = inspect();
        auto query = db.prepare("SELECT count(*) FROM \"" + table + '"');
        query.step();
        return query.columnInt(0);
    }
};

const std::set<std::string> allTables = {"settings",           "git_installations", "git_config",
                                         "ssh_keys",           "probe_metadata",    "recent_repositories",
                                         "hosting_accounts",   "key_bindings",      "change_stamps"};

vantor::GitInstallation installation(std::string path, bool primary = false)
{
    return {std::nullopt, std::move(path), "2.39.2", primary};
}

vantor::RecentRepository repository(std::string name, std::optional<int> id = std::nullopt)
{
    return {id, name, "", "/src/" + name, "2024-01-02 10:00"};
}

} // namespace

// [Opening and schema]

TEST_F(SettingsStoreTest, FirstStartCreatesTheFolderAndEveryTableEmpty)
{
    ASSERT_FALSE(std::filesystem::exists(dbFile.parent_path()));
    { SettingsStore store(dbFile); }
    EXPECT_TRUE(std::filesystem::is_regular_file(dbFile));
    EXPECT_EQ(tableNames(), allTables);
    for (const auto& table : allTables)
        EXPECT_EQ(rowCount(table), 0) << table;
}

TEST_F(SettingsStoreTest, OpeningKeepsDataAndBringsOldTablesToTheCurrentColumns)
{
    std::filesystem::create_directories(dbFile.parent_path());
    {
        auto db = inspect();
        db.execute(R"(CREATE TABLE "settings" ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL);
                      INSERT INTO "settings" VALUES ('theme', 'dark');
                      CREATE TABLE "recent_repositories" ("id" INTEGER PRIMARY KEY AUTOINCREMENT, "name" TEXT,
                                                          "local_path" TEXT NOT NULL, "legacy" TEXT);
                      INSERT INTO "recent_repositories" VALUES (5, 'one', '/src/one', 'x'), (9, NULL, '/src/two', 'y');
                      CREATE TABLE "notes" ("text" TEXT);
                      INSERT INTO "notes" VALUES ('not ours');)");
    }

    SettingsStore store(dbFile);
    EXPECT_EQ(tableNames().size(), allTables.size() + 1) << "every table exists and foreign ones stay";
    EXPECT_EQ(store.theme(), "dark");
    auto repositories = store.recentRepositories();
    ASSERT_EQ(repositories.size(), 2u);
    EXPECT_EQ(repositories[0].id, 5);
    EXPECT_EQ(repositories[0].name, "one");
    EXPECT_EQ(repositories[0].local_path, "/src/one");
    EXPECT_EQ(repositories[0].last_opened, "") << "a new column is filled, not NULL";
    EXPECT_EQ(repositories[1].id, 9);
    EXPECT_EQ(repositories[1].name, "") << "a NULL where the column no longer allows one";
    EXPECT_EQ(rowCount("notes"), 1);

    store.replaceRecentRepositories({repository("three")});
    EXPECT_GT(store.recentRepositories().at(0).id.value(), 9) << "ids are never handed out twice";
}

TEST_F(SettingsStoreTest, ReopeningACompleteDatabaseChangesNothing)
{
    {
        SettingsStore store(dbFile);
        store.setTheme("light");
        store.replaceGitInstallations({installation("/usr/bin/git", true)});
    }
    std::string schema = schemaText();
    {
        SettingsStore store(dbFile);
        EXPECT_EQ(store.theme(), "light");
        EXPECT_EQ(store.gitInstallations().size(), 1u);
    }
    EXPECT_EQ(schemaText(), schema);
}

TEST_F(SettingsStoreTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas)
{
    std::string validHeader;
    {
        SettingsStore store(dbFile);
        store.setTheme("dark");
    }
    const std::string valid = readBytes(dbFile);
    validHeader = valid.substr(0, 100);
    ASSERT_GT(valid.size(), 4096u * 4) << "one page per table";

    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"text", "theme=dark\nthis was never a database\n" + std::string(600, 'x')},
        {"binary noise", std::string(4096, '\x5A')},
        {"a database header over garbage", validHeader + std::string(8000, '\xEE')},
        // The first page (header and schema) is whole: only a check of the pages finds the damage.
        {"broken pages behind an intact first page", valid.substr(0, 4096) + std::string(valid.size() - 4096, '\xEE')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dbFile, c.bytes);
        try {
            SettingsStore store(dbFile);
            ADD_FAILURE() << "opened a broken file";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().category(), vantor::sqliteCategory());
            EXPECT_NE(std::string(error.what()).find("vantor.db"), std::string::npos) << error.what();
        }
        EXPECT_EQ(readBytes(dbFile), c.bytes) << "the user's file must not change";
        EXPECT_FALSE(std::filesystem::exists(dbFile.string() + "-journal"));
    }
}

TEST_F(SettingsStoreTest, OnlyItsOwnerCanReadTheDatabase)
{
    { SettingsStore store(dbFile); }
    auto modeOf = [](const std::filesystem::path& file) {
        return std::filesystem::status(file).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(modeOf(dbFile), std::filesystem::perms(0600));
    std::filesystem::permissions(dbFile, std::filesystem::perms(0644)); // as older versions left it
    { SettingsStore store(dbFile); }
    EXPECT_EQ(modeOf(dbFile), std::filesystem::perms(0600));
}

// Permissions are only taken away: a file or folder the user made read-only
// is refused, as a broken file is, and left as it was.
TEST_F(SettingsStoreTest, PermissionsAreOnlyTakenAwayAndAReadOnlyDatabaseIsRefusedUntouched)
{
    namespace fs = std::filesystem;
    const fs::path folder = dbFile.parent_path();
    auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    struct Case {
        const char* what;
        fs::perms file;
        fs::perms folder;
        std::optional<fs::perms> opensWith; // the file's mode afterwards; none when refused
    };
    const Case cases[] = {
        { "group and others may read", fs::perms(0644), fs::perms(0755), fs::perms(0600) },
        { "others may write", fs::perms(0606), fs::perms(0700), fs::perms(0600) },
        { "private already", fs::perms(0600), fs::perms(0700), fs::perms(0600) },
        { "a read-only file", fs::perms(0400), fs::perms(0700), std::nullopt },
        { "a read-only file others may read", fs::perms(0444), fs::perms(0700), std::nullopt },
        { "a read-only folder", fs::perms(0600), fs::perms(0500), std::nullopt },
    };
    { SettingsStore store(dbFile); store.setTheme("mine"); }
    const std::string bytes = readBytes(dbFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::permissions(dbFile, c.file);
        fs::permissions(folder, c.folder);
        if (c.opensWith) {
            SettingsStore store(dbFile);
            EXPECT_EQ(store.theme(), "mine");
            EXPECT_EQ(modeOf(dbFile), *c.opensWith);
        } else {
            try {
                SettingsStore store(dbFile);
                ADD_FAILURE() << "opened a database the user made read-only";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code(), vantor::makeSqliteErrorCode(SQLITE_READONLY));
                EXPECT_NE(std::string(error.what()).find(dbFile.string()), std::string::npos) << error.what();
            }
            EXPECT_EQ(modeOf(dbFile), c.file);
            EXPECT_EQ(readBytes(dbFile), bytes);
            EXPECT_FALSE(fs::exists(dbFile.string() + "-journal"));
        }
        EXPECT_EQ(modeOf(folder), c.folder) << "the store never changes its folder's mode";
        fs::permissions(folder, fs::perms(0700));
    }
}

// A refused opening takes back what it made or changed: the user's folders
// are as they were, mode by mode and entry by entry.
TEST_F(SettingsStoreTest, ARefusedOpeningLeavesTheFoldersAsTheyWere)
{
    namespace fs = std::filesystem;
    const fs::path dataHome = dbFile.parent_path().parent_path();
    const fs::path locked = sandbox.root() / "locked";
    struct Case {
        const char* what;
        fs::path file;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        { "a damaged database others may read, in a folder they may enter", dbFile,
          [&] {
              fs::create_directories(dbFile.parent_path());
              fs::permissions(dbFile.parent_path(), fs::perms(0755));
              writeBytes(dbFile, "my notes, saved over the settings\n" + std::string(2000, '#'));
              fs::permissions(dbFile, fs::perms(0644));
          } },
        // Even where the system would let this process write (as root): the mode is the user's word.
        { "no folder yet, and its parent read-only", dbFile,
          [&] {
              fs::create_directories(dataHome);
              fs::permissions(dataHome, fs::perms(0555));
          } },
        { "neither the folder nor its parent, under a read-only folder", locked / "data" / "vantor.db",
          [&] {
              fs::create_directories(locked);
              fs::permissions(locked, fs::perms(0555));
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = folderListing(sandbox.root());
        EXPECT_ANY_THROW(SettingsStore store(c.file));
        EXPECT_EQ(folderListing(sandbox.root()), before);
        for (const fs::path& folder : { dataHome, locked }) {
            if (fs::exists(folder))
                fs::permissions(folder, fs::perms(0700));
            fs::remove_all(folder);
        }
    }
}

TEST_F(SettingsStoreTest, AFolderThatCannotBeCreatedThrowsFilesystemError)
{
    writeBytes(sandbox.root() / "data", "a file where the folder should be");
    EXPECT_THROW(SettingsStore store(dbFile), std::filesystem::filesystem_error);
}

// [The settings table]

TEST_F(SettingsStoreTest, IntegersFollowStoiRules)
{
    SettingsStore store(dbFile);
    struct Case { const char* stored; std::optional<int> read; };
    const Case cases[] = {
        {"42", 42}, {" 42", 42}, {"+42", 42}, {"42px", 42}, {"-7", -7},
        {"", std::nullopt}, {"px", std::nullopt}, {"px42", std::nullopt},
        {"2147483647", 2147483647}, {"2147483648", std::nullopt}, {"-2147483649", std::nullopt},
    };
    for (const auto& c : cases) {
        store.setSetting("n", c.stored);
        EXPECT_EQ(store.getInt("n"), c.read) << '"' << c.stored << '"';
    }
    EXPECT_EQ(store.getInt("missing"), std::nullopt);
    store.setInt("n", -5);
    EXPECT_EQ(store.getSetting("n"), "-5");
}

TEST_F(SettingsStoreTest, BooleansAreTrueForExactlyTrueOrOne)
{
    SettingsStore store(dbFile);
    struct Case { const char* stored; bool read; };
    const Case cases[] = {{"true", true}, {"1", true}, {"True", false}, {"TRUE", false},
                          {"0", false},   {"false", false}, {"yes", false}, {"", false}, {"1 ", false}};
    for (const auto& c : cases) {
        store.setSetting("b", c.stored);
        EXPECT_EQ(store.getBool("b"), c.read) << '"' << c.stored << '"';
    }
    EXPECT_EQ(store.getBool("missing"), std::nullopt);
    store.setBool("b", true);
    EXPECT_EQ(store.getSetting("b"), "1");
    store.setBool("b", false);
    EXPECT_EQ(store.getSetting("b"), "0");
}

TEST_F(SettingsStoreTest, NamedKeysHaveTheirDefaults)
{
    SettingsStore store(dbFile);
    EXPECT_EQ(store.theme(), "auto");
    EXPECT_FALSE(store.firstRunComplete());
    EXPECT_FALSE(store.crashUploadConsent());
    EXPECT_EQ(store.crashLastSeenReportCount(), 0);
    EXPECT_EQ(store.keymapPreset(), "Default");

    store.setTheme("");
    EXPECT_EQ(store.theme(), "") << "a stored empty text is not replaced by the default";
    store.setKeymapPreset("");
    EXPECT_EQ(store.keymapPreset(), "");
    store.setFirstRunComplete(true);
    EXPECT_TRUE(store.firstRunComplete());
    store.setCrashUploadConsent(true);
    EXPECT_EQ(store.getSetting("crash.uploadConsent"), "1");
    store.setSetting("crash.lastSeenReportCount", "3 reports");
    EXPECT_EQ(store.crashLastSeenReportCount(), 3);
    store.setSetting("crash.lastSeenReportCount", "many");
    EXPECT_EQ(store.crashLastSeenReportCount(), 0);
}

TEST_F(SettingsStoreTest, KeysAreOverwrittenAndRemoved)
{
    SettingsStore store(dbFile);
    store.setSetting("appearance.accent", "blue");
    store.setSetting("appearance.accent", "green");
    EXPECT_EQ(store.getSetting("appearance.accent"), "green");
    EXPECT_EQ(rowCount("settings"), 1);
    store.removeSetting("appearance.accent");
    store.removeSetting("never.written");
    EXPECT_EQ(store.getSetting("appearance.accent"), std::nullopt);
    EXPECT_EQ(rowCount("settings"), 0);
}

TEST_F(SettingsStoreTest, WindowGeometryRoundTripsAndFallsBackPerKey)
{
    SettingsStore store(dbFile);
    auto geometry = store.windowGeometry();
    EXPECT_EQ(std::tie(geometry.x, geometry.y, geometry.width, geometry.height, geometry.maximized),
              std::make_tuple(0, 0, 800, 600, false));

    store.setWindowGeometry({-10, 20, 1024, 768, true});
    geometry = store.windowGeometry();
    EXPECT_EQ(std::tie(geometry.x, geometry.y, geometry.width, geometry.height, geometry.maximized),
              std::make_tuple(-10, 20, 1024, 768, true));
    EXPECT_EQ(store.getSetting("window.maximized"), "1");

    store.setSetting("window.width", "wide");
    geometry = store.windowGeometry();
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.height, 768) << "only the broken key falls back";
}

TEST_F(SettingsStoreTest, AFailedGeometryWriteChangesNoKey)
{
    SettingsStore store(dbFile);
    store.setWindowGeometry({1, 2, 300, 400, false});
    inspect().execute(R"(CREATE TRIGGER refuse BEFORE INSERT ON "settings" WHEN NEW."key" = 'window.height'
                         BEGIN SELECT RAISE(ABORT, 'refused by test'); END)");

    EXPECT_THROW(store.setWindowGeometry({7, 8, 900, 1000, true}), std::system_error);
    auto geometry = store.windowGeometry();
    EXPECT_EQ(std::tie(geometry.x, geometry.y, geometry.width, geometry.height, geometry.maximized),
              std::make_tuple(1, 2, 300, 400, false))
        << "x, y and width were written before the failure and must be rolled back";
}

// [Lists]

TEST_F(SettingsStoreTest, ListsReadBackInOrderWithFreshGrowingIds)
{
    SettingsStore store(dbFile);
    std::vector<vantor::RecentRepository> list = {repository("a", 70), repository("b", 3), repository("c")};
    store.replaceRecentRepositories(list);
    auto first = store.recentRepositories();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].name, "a");
    EXPECT_EQ(first[1].name, "b");
    EXPECT_EQ(first[2].name, "c");
    EXPECT_LT(first[0].id, first[1].id);
    EXPECT_LT(first[1].id, first[2].id);
    EXPECT_EQ(first[2].last_opened, "2024-01-02 10:00");

    store.replaceRecentRepositories(list);
    auto second = store.recentRepositories();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_GT(second[0].id, first[2].id);
    EXPECT_EQ(second[2].name, "c");

    store.replaceRecentRepositories({repository("same"), repository("same")});
    EXPECT_EQ(store.recentRepositories().size(), 2u) << "recent repositories have no unique column";
    store.replaceRecentRepositories({});
    EXPECT_TRUE(store.recentRepositories().empty());
}

// Recording a repository moves its folder's row to the end, whatever way the
// folder is written, and keeps at most the limit; forgetting one removes it.
TEST_F(SettingsStoreTest, RecordingARecentRepositoryMovesItsFolderLastWithinTheLimit)
{
    SettingsStore store(dbFile);
    auto opened = [](std::string path, std::string when) {
        return vantor::RecentRepository {std::nullopt, "name", "", std::move(path), std::move(when)};
    };
    auto paths = [&] {
        std::vector<std::string> listed;
        for (const auto& row : store.recentRepositories())
            listed.push_back(row.local_path + " " + row.last_opened);
        return listed;
    };
    store.recordRecentRepository(opened("/src/a", "1"), 3);
    store.recordRecentRepository(opened("/src/b", "2"), 3);
    store.recordRecentRepository(opened("/src/a/", "3"), 3);
    EXPECT_EQ(paths(), (std::vector<std::string> {"/src/b 2", "/src/a/ 3"}));
    store.recordRecentRepository(opened("/src/c", "4"), 3);
    store.recordRecentRepository(opened("/src/x/../d", "5"), 3);
    EXPECT_EQ(paths(), (std::vector<std::string> {"/src/a/ 3", "/src/c 4", "/src/x/../d 5"})) << "the oldest went";
    store.recordRecentRepository(opened("/src/A", "6"), 3);
    EXPECT_EQ(paths(), (std::vector<std::string> {"/src/c 4", "/src/x/../d 5", "/src/A 6"})) << "letter case counts";

    store.forgetRecentRepository("/src/./d");
    store.forgetRecentRepository("/src/never-opened");
    EXPECT_EQ(paths(), (std::vector<std::string> {"/src/c 4", "/src/A 6"}));
}

// Two clients on one settings file record what they open at the same time:
// each record reads the list and writes it in one transaction, so neither
// writes over a row the other has just added.
TEST_F(SettingsStoreTest, TwoClientsRecordingRecentRepositoriesAtOnceLoseNone)
{
    constexpr int perClient = 60;
    SettingsStore first(dbFile);
    SettingsStore second(dbFile);
    auto record = [](SettingsStore& store, const std::string& client) {
        for (int i = 0; i < perClient; ++i)
            store.recordRecentRepository({std::nullopt, client, "", "/src/" + client + std::to_string(i), "now"}, 1000);
    };
    {
        std::jthread a([&] { record(first, "a"); });
        std::jthread b([&] { record(second, "b"); });
    }
    const auto rows = second.recentRepositories();
    EXPECT_EQ(rows.size(), 2u * perClient);
    for (const std::string client : {"a", "b"}) {
        std::vector<std::string> own;
        for (const auto& row : rows) {
            if (row.name == client)
                own.push_back(row.local_path);
        }
        std::vector<std::string> expected;
        for (int i = 0; i < perClient; ++i)
            expected.push_back("/src/" + client + std::to_string(i));
        EXPECT_EQ(own, expected) << "each client's rows in the order it recorded them";
    }
}

TEST_F(SettingsStoreTest, GitInstallationsKeepOrderAndPrimaryFlag)
{
    SettingsStore store(dbFile);
    store.replaceGitInstallations({installation("/opt/git/bin/git"), installation("/usr/bin/git", true)});
    auto installations = store.gitInstallations();
    ASSERT_EQ(installations.size(), 2u);
    EXPECT_EQ(installations[0].path, "/opt/git/bin/git");
    EXPECT_FALSE(installations[0].is_primary);
    EXPECT_TRUE(installations[1].is_primary);
    EXPECT_EQ(installations[1].version, "2.39.2");
}

TEST_F(SettingsStoreTest, AReplaceThatBreaksUniquenessRollsBackAndTheStoreGoesOn)
{
    SettingsStore store(dbFile);
    store.replaceGitInstallations({installation("/usr/bin/git")});
    store.replaceSshKeys({{std::nullopt, "/h/.ssh/id_ed25519.pub", true, "ed25519", "SHA256:x", "github.com"}});
    store.replaceHostingAccounts({{std::nullopt, "github.com", "ann", "token", "repo", "2030-01-01", "work"}});

    struct Case { const char* table; std::function<void()> replace; };
    const Case cases[] = {
        {"git_installations", [&] { store.replaceGitInstallations({installation("/a/git"), installation("/a/git")}); }},
        {"ssh_keys", [&] { store.replaceSshKeys({{std::nullopt, "/k.pub"}, {std::nullopt, "/k.pub"}}); }},
        {"hosting_accounts",
         [&] { store.replaceHostingAccounts({{std::nullopt, "gitlab.com"}, {std::nullopt, "gitlab.com"}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        try {
            c.replace();
            ADD_FAILURE() << "a duplicate was stored";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), vantor::makeSqliteErrorCode(SQLITE_CONSTRAINT));
            EXPECT_NE(std::string(error.what()).find("UNIQUE"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(store.gitInstallations().at(0).path, "/usr/bin/git");
    EXPECT_EQ(store.sshKeys().at(0).hosts, "github.com");
    EXPECT_TRUE(store.sshKeys().at(0).loaded_in_agent);
    EXPECT_EQ(store.hostingAccounts().at(0).description, "work");
    EXPECT_EQ(store.hostingAccounts().size(), 1u);
    store.setTheme("still working");
    EXPECT_EQ(store.theme(), "still working");
}

TEST_F(SettingsStoreTest, KeyBindingsAreOrderedAndTheLastRecordForACommandWins)
{
    SettingsStore store(dbFile);
    store.replaceKeyBindingOverrides({{"b", "Ctrl+B"}, {"a", "Ctrl+A"}, {"b", ""}});
    auto bindings = store.keyBindingOverrides();
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].command_id, "a");
    EXPECT_EQ(bindings[1].command_id, "b");
    EXPECT_EQ(bindings[1].shortcut, "") << "an empty shortcut is an override of its own";
}

TEST_F(SettingsStoreTest, GitConfigAndProbeMetadata)
{
    SettingsStore store(dbFile);
    store.replaceGitConfig({{"user.name", "Ann"}, {"user.email", "ann@example.org"}});
    EXPECT_EQ(store.gitConfig().at("user.email"), "ann@example.org");
    store.replaceGitConfig({});
    EXPECT_TRUE(store.gitConfig().empty());

    EXPECT_EQ(store.probeMetadata("ssh_agent_keys_count"), std::nullopt);
    store.setProbeMetadata("ssh_agent_keys_count", "");
    EXPECT_EQ(store.probeMetadata("ssh_agent_keys_count"), "");
    store.setProbeMetadata("ssh_agent_keys_count", "3");
    EXPECT_EQ(store.probeMetadata("ssh_agent_keys_count"), "3");
}

// [Threads and processes]

TEST_F(SettingsStoreTest, CallsFromManyThreadsNeverSeeHalfAWrite)
{
    SettingsStore store(dbFile);
    constexpr int writers = 6;
    constexpr int rounds = 30;
    std::atomic<int> torn {0};
    {
        std::vector<std::jthread> threads;
        for (int w = 0; w < writers; ++w)
            threads.emplace_back([&, w] {
                std::string tag = "/writer" + std::to_string(w);
                for (int r = 0; r < rounds; ++r) {
                    store.replaceGitInstallations({installation(tag + "/a"), installation(tag + "/b"),
                                                   installation(tag + "/c")});
                    store.setInt("count" + std::to_string(w), r);
                    auto seen = store.gitInstallations();
                    std::string owner = seen.at(0).path.substr(0, seen.at(0).path.rfind('/'));
                    if (seen.size() != 3 || seen[1].path != owner + "/b" || seen[2].path != owner + "/c")
                        ++torn;
                }
            });
    }
    EXPECT_EQ(torn.load(), 0);
    for (int w = 0; w < writers; ++w)
        EXPECT_EQ(store.getInt("count" + std::to_string(w)), rounds - 1);
}

TEST_F(SettingsStoreTest, AWriteIsInTheFileWhenTheStoreIsGone)
{
    {
        SettingsStore store(dbFile);
        store.setProbeMetadata("hosting_keychain", "none");
    }
    auto db = inspect();
    auto query = db.prepare("SELECT value FROM probe_metadata WHERE key = 'hosting_keychain'");
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.columnText(0), "none");
}

TEST_F(SettingsStoreTest, ASecondInstanceWaitsForTheLockInsteadOfFailing)
{
    SettingsStore first(dbFile);
    SettingsStore second(dbFile);
    auto other = inspect();
    other.execute("BEGIN IMMEDIATE"); // another process is writing

    auto write = std::async(std::launch::async, [&] { second.setTheme("from the second instance"); });
    // Without a busy timeout the write fails at once with SQLITE_BUSY; with
    // one it cannot end while the lock is held, however slow the machine.
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    other.execute("COMMIT");
    EXPECT_NO_THROW(write.get());
    EXPECT_EQ(first.theme(), "from the second instance");
}

// [Changes another program's lock keeps out]

namespace {

/** Waits for `condition` (generously: the machine may be busy), asking again every millisecond. */
bool eventually(const std::function<bool()>& condition)
{
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < deadline;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

std::vector<std::filesystem::path> unsavedFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("vantor.db.unsaved-"))
            files.push_back(entry.path());
    }
    return files;
}

/** Every kind of change, and what the store reads back once all of them are made, in order. */
void changeEverything(SettingsStore& store)
{
    store.setTheme("dark");
    store.setSetting("appearance.accent", "green");
    store.setInt("appearance.uiFontSize", 15);
    store.setBool("appearance.collapseRefs.slash", true);
    store.setSetting("doomed", "x");
    store.removeSetting("doomed");
    store.setWindowGeometry({10, 20, 1000, 700, true});
    store.replaceRecentRepositories({repository("a"), repository("b")});
    store.recordRecentRepository(repository("c"), 20);
    store.recordRecentRepository(repository("a"), 20);
    store.forgetRecentRepository("/src/b");
    store.replaceGitInstallations({installation("/usr/bin/git", true)});
    store.replaceGitConfig({{"user.name", "Ann\tTab"}});
    store.replaceSshKeys({{std::nullopt, "/h/.ssh/id.pub", true, "ed25519", "SHA256:x", "github.com"}});
    store.replaceHostingAccounts({{std::nullopt, "github.com", "ann", "tok\nen", "repo", "2030", "work"}});
    store.replaceKeyBindingOverrides({{"repository.fetch", "Ctrl+Shift+F"}});
    store.setProbeMetadata("hosting_keychain", "none");
    store.setKeymapPreset("Default");
    store.setFirstRunComplete(true);
    store.setTheme("light"); // after "dark": the later one stays
}

void expectEverything(SettingsStore& store, const std::string& theme = "light")
{
    EXPECT_EQ(store.theme(), theme);
    EXPECT_EQ(store.getSetting("appearance.accent"), "green");
    EXPECT_EQ(store.getInt("appearance.uiFontSize"), 15);
    EXPECT_EQ(store.getBool("appearance.collapseRefs.slash"), true);
    EXPECT_EQ(store.getSetting("doomed"), std::nullopt);
    const auto geometry = store.windowGeometry();
    EXPECT_EQ(geometry.x, 10);
    EXPECT_EQ(geometry.height, 700);
    EXPECT_TRUE(geometry.maximized);
    std::vector<std::string> recent;
    for (const auto& row : store.recentRepositories())
        recent.push_back(row.name);
    EXPECT_EQ(recent, (std::vector<std::string> {"c", "a"}));
    ASSERT_EQ(store.gitInstallations().size(), 1u);
    EXPECT_TRUE(store.gitInstallations()[0].is_primary);
    EXPECT_EQ(store.gitConfig().at("user.name"), "Ann\tTab");
    ASSERT_EQ(store.sshKeys().size(), 1u);
    EXPECT_EQ(store.sshKeys()[0].hosts, "github.com");
    ASSERT_EQ(store.hostingAccounts().size(), 1u);
    EXPECT_EQ(store.hostingAccounts()[0].credential, "tok\nen");
    ASSERT_EQ(store.keyBindingOverrides().size(), 1u);
    EXPECT_EQ(store.keyBindingOverrides()[0].shortcut, "Ctrl+Shift+F");
    EXPECT_EQ(store.probeMetadata("hosting_keychain"), "none");
    EXPECT_EQ(store.keymapPreset(), "Default");
    EXPECT_TRUE(store.firstRunComplete());
}

} // namespace

// Every kind of change made while another program holds the database is
// kept, and written in the order it was made once the database answers,
// without another call asking for it; the store says so.
TEST_F(SettingsStoreTest, EveryChangeALockKeepsOutIsWrittenInOrderOnceTheDatabaseAnswers)
{
    SettingsStore store(dbFile);
    store.setTheme("before");
    std::atomic<int> written {0};
    store.setOnNotice([&](SettingsStore::Notice notice) {
        if (notice == SettingsStore::Notice::WaitingWritten)
            ++written;
    });
    auto other = inspect();
    other.execute("BEGIN EXCLUSIVE");
    {
        SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
        const auto keptBefore = SettingsStore::changesKeptOnThisThread();
        changeEverything(store);
        // One that fails once it is written: it goes, and those after it are still written.
        store.replaceSshKeys({{std::nullopt, "/same.pub"}, {std::nullopt, "/same.pub"}});
        store.replaceSshKeys({{std::nullopt, "/h/.ssh/id.pub", true, "ed25519", "SHA256:x", "github.com"}});
        EXPECT_EQ(store.waitingChanges(), 22u);
        EXPECT_EQ(SettingsStore::changesKeptOnThisThread() - keptBefore, 22u);
        EXPECT_THROW(store.theme(), std::system_error) << "reads still fail while the database cannot be read";
    }
    {
        auto theme = other.prepare("SELECT value FROM settings WHERE key = 'theme'");
        ASSERT_TRUE(theme.step());
        EXPECT_EQ(theme.columnText(0), "before") << "nothing written while held";
    }
    EXPECT_EQ(written.load(), 0);
    other.execute("ROLLBACK");

    EXPECT_TRUE(eventually([&] { return store.waitingChanges() == 0; })) << "never written";
    EXPECT_EQ(written.load(), 1);
    expectEverything(store);
    store.setOnNotice({});
}

// Another program that only writes lets others read: what the store keeps
// for later is what its reads show, and a later write waits behind it.
TEST_F(SettingsStoreTest, ReadsShowTheChangesThatWait)
{
    SettingsStore store(dbFile);
    store.setTheme("before");
    store.replaceRecentRepositories({repository("a")});
    auto other = inspect();
    other.execute("BEGIN IMMEDIATE");
    SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
    store.setTheme("kept");
    store.recordRecentRepository(repository("b"), 20);
    ASSERT_EQ(store.waitingChanges(), 2u);
    EXPECT_EQ(store.theme(), "kept");
    ASSERT_EQ(store.recentRepositories().size(), 2u);
    EXPECT_EQ(store.recentRepositories()[1].name, "b");
    {
        auto theme = other.prepare("SELECT value FROM settings WHERE key = 'theme'");
        ASSERT_TRUE(theme.step());
        EXPECT_EQ(theme.columnText(0), "before");
    }
    other.execute("COMMIT");
    store.setTheme("after");
    EXPECT_EQ(store.waitingChanges(), 0u) << "the write made those before it first";
    EXPECT_EQ(store.theme(), "after");
    EXPECT_EQ(store.recentRepositories().size(), 2u);
}

// Another program holds the database as the store opens (a second client
// writing, a backup tool): the store opens all the same. A write lock still
// lets it read, an older file's tables brought up to date in memory meanwhile;
// an exclusive one lets it read nothing, and reads fail as locked. The user's
// changes wait in either case, and are written once the lock is let go, with
// the tables the file lacked; nothing else is written over what it held.
TEST_F(SettingsStoreTest, AStoreOpensWhileAnotherProgramHoldsTheDatabaseAndWritesOnceItLetsGo)
{
    struct Case {
        const char* what;
        const char* lock;
        bool olderFile; // written by a version before some of the tables
        bool readable;
    };
    const Case cases[] = {
        {"a write lock", "BEGIN IMMEDIATE", false, true},
        {"a write lock on an older file", "BEGIN IMMEDIATE", true, true},
        {"an exclusive lock", "BEGIN EXCLUSIVE", false, false},
        {"an exclusive lock on an older file", "BEGIN EXCLUSIVE", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFile.parent_path());
        if (c.olderFile) {
            std::filesystem::create_directories(dbFile.parent_path());
            inspect().execute(R"(CREATE TABLE "settings" ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL);
                                 INSERT INTO "settings" VALUES ('theme', 'stored'), ('crash.lastSeenReportCount', '3');)");
        } else {
            SettingsStore earlier(dbFile);
            earlier.setTheme("stored");
            earlier.setCrashLastSeenReportCount(3);
            earlier.replaceRecentRepositories({repository("a")});
        }
        const std::string schema = schemaText();
        auto other = inspect();
        other.execute(c.lock);

        std::optional<SettingsStore> store;
        ASSERT_NO_THROW(store.emplace(dbFile));
        std::optional<SettingsStore::LockWaitCap> once(std::in_place, std::chrono::milliseconds(0)); // until let go
        const std::size_t recentStored = c.olderFile ? 0 : 1;
        if (c.readable) {
            EXPECT_EQ(store->theme(), "stored");
            EXPECT_EQ(store->recentRepositories().size(), recentStored);
            EXPECT_TRUE(store->keyBindingOverrides().empty());
        } else {
            try {
                store->theme();
                ADD_FAILURE() << "read what it could not";
            } catch (const std::system_error& error) {
                EXPECT_TRUE(SettingsStore::isLockFailure(error)) << error.what();
            }
        }
        store->setTheme("chosen");
        store->recordRecentRepository(repository("b"), 20);
        EXPECT_EQ(store->waitingChanges(), 2u);
        if (c.readable) {
            EXPECT_EQ(store->theme(), "chosen") << "reads show the changes that wait";
            EXPECT_EQ(store->recentRepositories().size(), recentStored + 1);
        }
        {
            auto theme = other.prepare("SELECT value FROM settings WHERE key = 'theme'");
            ASSERT_TRUE(theme.step());
            EXPECT_EQ(theme.columnText(0), "stored") << "nothing written while held";
        }
        {
            auto tables = other.prepare("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)");
            ASSERT_TRUE(tables.step());
            EXPECT_EQ(tables.columnText(0), schema) << "no table made while held";
        }
        other.execute("ROLLBACK");
        once.reset();

        EXPECT_TRUE(eventually([&] { return store->waitingChanges() == 0; })) << "never written";
        EXPECT_EQ(tableNames(), allTables);
        EXPECT_EQ(store->theme(), "chosen");
        EXPECT_EQ(store->crashLastSeenReportCount(), 3) << "what the store could not read stays as it was";
        EXPECT_EQ(store->recentRepositories().size(), recentStored + 1);
        EXPECT_EQ(store->recentRepositories().back().name, "b");
    }
}

// A store that could not read the database as it opened writes nothing of
// its own once it can: the file is as it was, byte for byte.
TEST_F(SettingsStoreTest, AStoreThatOpenedUnderAnExclusiveLockWritesNothingOfItsOwn)
{
    {
        SettingsStore earlier(dbFile);
        earlier.setTheme("stored");
    }
    const std::string bytes = readBytes(dbFile);
    auto other = inspect();
    other.execute("BEGIN EXCLUSIVE");
    {
        SettingsStore store(dbFile);
        {
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            EXPECT_THROW(store.firstRunComplete(), std::system_error);
        }
        other.execute("ROLLBACK");
        EXPECT_EQ(store.theme(), "stored");
        EXPECT_FALSE(store.firstRunComplete());
    }
    EXPECT_EQ(readBytes(dbFile), bytes);
}

// The program quits while another program still holds the database: what
// waits stays in a private file beside it, and the next store writes it in a
// task queued at its opening; its reads show it in any case.
TEST_F(SettingsStoreTest, ChangesStillKeptAtCloseAreWrittenByTheNextStore)
{
    std::optional<SqliteConnection> other;
    {
        SettingsStore store(dbFile);
        store.setTheme("before");
        other.emplace(inspect());
        other->execute("BEGIN IMMEDIATE");
        SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
        changeEverything(store);
        EXPECT_EQ(store.waitingChanges(), 20u);
    }
    const auto left = unsavedFiles(dbFile.parent_path());
    ASSERT_EQ(left.size(), 1u) << "the changes stay beside the database";
    EXPECT_EQ(std::filesystem::status(left[0]).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    {
        auto theme = other->prepare("SELECT value FROM settings WHERE key = 'theme'");
        ASSERT_TRUE(theme.step());
        EXPECT_EQ(theme.columnText(0), "before");
    }
    other->execute("ROLLBACK");

    SettingsStore next(dbFile);
    expectEverything(next);
    EXPECT_EQ(next.waitingChanges(), 0u) << "written by a task queued at the opening, before any call";
    EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
}

// The file of a client still running is locked: a store opened meanwhile
// leaves it to its owner. A crash leaves it unlocked as it was last written:
// the changes written before are marked so, and a line the crash cut short is
// left out.
TEST_F(SettingsStoreTest, TheChangesAClientLeftAreTakenOverOnceItIsGone)
{
    { SettingsStore store(dbFile); }
    const std::filesystem::path left = dbFile.parent_path() / "vantor.db.unsaved-crash";
    std::ofstream(left)
        << vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "written before"}) << "\n"
        << vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "kept"}) << "\n"
        << "written\n"
        << vantor::encodeSettingsChange(vantor::settingsChange::SetProbeMetadata {"a\tb", "c\nd"}) << "\n"
        << "no such change\n"
        << vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "cut short"});
    const int running = ::open(left.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    {
        SettingsStore started(dbFile);
        EXPECT_EQ(started.theme(), "auto");
    }
    EXPECT_TRUE(std::filesystem::exists(left));
    ::close(running); // the client is gone

    SettingsStore store(dbFile);
    EXPECT_EQ(store.theme(), "kept");
    EXPECT_EQ(store.probeMetadata("a\tb"), "c\nd");
    EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
}

namespace {

/** What the database holds for `key` of the settings, read by a connection of its own; "<none>" when it holds nothing. */
std::string storedSetting(const std::filesystem::path& db, const std::string& key)
{
    SqliteConnection look(db.string());
    auto query = look.prepare("SELECT value FROM settings WHERE key = ?1");
    query.bind(1, key);
    return query.step() ? query.columnText(0) : std::string("<none>");
}

/** The names of the recent repositories, in their order. */
std::vector<std::string> recentNames(SettingsStore& store)
{
    std::vector<std::string> names;
    for (const auto& row : store.recentRepositories())
        names.push_back(row.name);
    return names;
}

/** SQLite's count of the transactions that changed the file: a field of its header. */
std::uint32_t fileChangeCounter(const std::filesystem::path& db)
{
    const std::string header = readBytes(db).substr(24, 4);
    std::uint32_t counter = 0;
    for (unsigned char byte : header)
        counter = counter << 8 | byte;
    return counter;
}

/**
 * A file of unsaved changes as a client leaves it when it goes while the
 * database is held: every change after its stamp, made in this order.
 */
void writeLeftFile(const std::filesystem::path& file, const std::vector<vantor::SettingsChange>& changes)
{
    std::string text;
    for (const auto& change : changes)
        text += vantor::encodeSettingsChangeStamp(vantor::stampSettingsChange()) + '\n'
            + vantor::encodeSettingsChange(change) + '\n';
    writeBytes(file, text);
}

/** Theme changes "change 0" to "change <count - 1>", after the records of three repositories. */
std::vector<vantor::SettingsChange> manyChanges(int count)
{
    std::vector<vantor::SettingsChange> changes;
    for (const char* name : {"r0", "r1", "r2"})
        changes.push_back(vantor::settingsChange::RecordRecentRepository {repository(name), 20});
    for (int i = 0; i < count; ++i)
        changes.push_back(vantor::settingsChange::SetSetting {"theme", "change " + std::to_string(i)});
    return changes;
}

} // namespace

// A client quits while another program holds the database, leaving "dark" in
// its file; once the lock goes a client still running sets "light". The one
// running takes the file over, at once when it was running as the other
// quit, else as it starts; it writes the file's changes as soon as the
// database answers, and "dark", made before "light", never writes over it.
TEST_F(SettingsStoreTest, AChangeLeftByAClientThatWentNeverWritesOverOneMadeAfterIt)
{
    using LeftChanges = SettingsStore::LeftChanges;
    for (const bool runningAsItQuits : {true, false}) {
        SCOPED_TRACE(runningAsItQuits ? "running as the other quits" : "started after the other quit");
        std::filesystem::remove_all(dbFile.parent_path());
        { SettingsStore made(dbFile); }
        std::optional<SqliteConnection> other;
        std::optional<SettingsStore> running;
        // Held, here, until after "light": the file's changes could be written before it by chance.
        if (runningAsItQuits)
            running.emplace(dbFile, LeftChanges::writeWhenReleased);
        {
            SettingsStore quitting(dbFile);
            other.emplace(inspect());
            other->execute("BEGIN IMMEDIATE");
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            quitting.setTheme("dark");
            quitting.setSetting("appearance.accent", "green");
            ASSERT_EQ(quitting.waitingChanges(), 2u);
        }
        ASSERT_EQ(unsavedFiles(dbFile.parent_path()).size(), 1u);
        other->execute("COMMIT");
        if (!runningAsItQuits)
            running.emplace(dbFile, LeftChanges::writeWhenReleased);
        ASSERT_TRUE(eventually([&] { return running->waitingChanges() == 2; })) << "the file was not taken over";
        EXPECT_EQ(running->getSetting("appearance.accent"), "green") << "its reads show what the file holds";

        running->setTheme("light");
        running->releaseLeftChanges();
        EXPECT_TRUE(eventually([&] { return running->waitingChanges() == 0; })) << "never written";
        EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
        EXPECT_EQ(storedSetting(dbFile, "appearance.accent"), "green") << "written while the client runs";
        EXPECT_EQ(storedSetting(dbFile, "theme"), "light");
        running.reset();

        SettingsStore next(dbFile);
        EXPECT_EQ(next.theme(), "light");
        EXPECT_EQ(next.getSetting("appearance.accent"), "green");
    }
}

// Two clients keep changes while the database is held: A sets "dark", B sets
// "light", A stores its window's place; both quit, A last, so A's file is
// the newer one. The next start writes every change in the order it was
// made, across the files: "light" stays, and the recent repositories each
// recorded come in the order they were opened.
TEST_F(SettingsStoreTest, ChangesLeftByTwoClientsAreWrittenInTheOrderTheyWereMade)
{
    std::optional<SqliteConnection> other;
    {
        SettingsStore a(dbFile);
        {
            SettingsStore b(dbFile);
            other.emplace(inspect());
            other->execute("BEGIN EXCLUSIVE");
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            a.setTheme("dark");
            a.recordRecentRepository(repository("x"), 20);
            b.setTheme("light");
            b.recordRecentRepository(repository("y"), 20);
            a.setWindowGeometry({10, 20, 1000, 700, false});
            a.recordRecentRepository(repository("z"), 20);
        }
    }
    const auto files = unsavedFiles(dbFile.parent_path());
    ASSERT_EQ(files.size(), 2u) << "each client's changes in a file of its own";
    // A wrote last: its file is the newer, past the file system's coarse times.
    const bool firstIsA = readBytes(files[0]).find("\tdark\n") != std::string::npos;
    const std::filesystem::path& ofA = files[firstIsA ? 0 : 1];
    const std::filesystem::path& ofB = files[firstIsA ? 1 : 0];
    std::filesystem::last_write_time(ofA, std::filesystem::last_write_time(ofB) + std::chrono::seconds(1));
    other->execute("ROLLBACK");

    SettingsStore next(dbFile);
    EXPECT_EQ(next.theme(), "light");
    EXPECT_EQ(next.windowGeometry().width, 1000);
    EXPECT_EQ(recentNames(next), (std::vector<std::string> {"x", "y", "z"}));
    EXPECT_EQ(storedSetting(dbFile, "theme"), "light");
    EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
}

// Another client whose clock ran two hours ahead chose "dark": written at
// once, or still kept in its file while it runs. This client, its clock
// right, then chooses "light" while the database is held a moment: written
// late, "light" wins, for it was made after "dark", whatever the clocks say,
// also when this client had not read the database since "dark" was written.
TEST_F(SettingsStoreTest, AChoiceMadeAfterOneAClockRunningAheadStampedWins)
{
    const std::int64_t twoHoursAhead = vantor::stampSettingsChange().madeAt + std::int64_t(7200) * 1'000'000'000;
    const vantor::SettingsChangeStamp ahead {twoHoursAhead, "ahead-1", 1};
    const auto writeDarkAhead = [&] {
        auto db = inspect();
        vantor::doSetSetting(db, "theme", "dark");
        vantor::doSetChangeStamp(db, "setting:theme", ahead);
    };
    const std::filesystem::path runningFile = dbFile.parent_path() / "vantor.db.unsaved-ahead";
    struct Case {
        const char* what;
        std::function<void()> beforeTheStore; // what the other client did before this one started
        std::function<void(SettingsStore&)> whileItRuns; // and after
    };
    int runningClient = -1; // the other client, while it still runs with "dark" in its file
    const Case cases[] = {
        {"written before the store opened", writeDarkAhead, [](SettingsStore&) {}},
        {"written while the store ran, and shown by it", [] {},
         [&](SettingsStore& store) {
             writeDarkAhead();
             EXPECT_EQ(store.theme(), "dark");
         }},
        {"written while the store ran, and not read since", [] {}, [&](SettingsStore&) { writeDarkAhead(); }},
        {"kept in the file of a client still running", [] {},
         [&](SettingsStore&) {
             writeBytes(runningFile, vantor::encodeSettingsChangeStamp(ahead) + '\n'
                                         + vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "dark"})
                                         + '\n');
             runningClient = ::open(runningFile.c_str(), O_RDWR | O_CLOEXEC);
             ASSERT_EQ(::flock(runningClient, LOCK_EX), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFile.parent_path());
        { SettingsStore made(dbFile); }
        c.beforeTheStore();
        {
            SettingsStore store(dbFile);
            c.whileItRuns(store);
            auto other = inspect();
            other.execute("BEGIN IMMEDIATE");
            {
                SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
                store.setTheme("light");
                ASSERT_EQ(store.waitingChanges(), 1u);
            }
            if (runningClient >= 0)
                ::close(std::exchange(runningClient, -1)); // the other client goes, "dark" still unsaved
            other.execute("ROLLBACK");
            EXPECT_TRUE(eventually([&] {
                return store.waitingChanges() == 0 && unsavedFiles(dbFile.parent_path()).empty();
            })) << "never written";
            EXPECT_EQ(store.theme(), "light");
        }
        SettingsStore next(dbFile);
        EXPECT_EQ(next.theme(), "light");
    }
}

// The data folder is on a network share that has no hard links and no rename
// that refuses a name in use, and grants an exclusive flock only to a file
// open for writing, as NFS does. A client quits while another program holds
// the database: its change is kept all the same, and written once the
// database answers, by a client still running or else by the next start.
TEST_F(SettingsStoreTest, AChangeKeptOnANetworkShareIsWrittenByAClientStillRunningOrTheNextStart)
{
    vantor::testing::NetworkShare share;
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    const std::filesystem::path onShare = share.path() / "vantor" / "vantor.db";
    for (const bool anotherRuns : {true, false}) {
        SCOPED_TRACE(anotherRuns ? "another client runs" : "no other client runs");
        std::filesystem::remove_all(onShare.parent_path());
        { SettingsStore made(onShare); }
        std::optional<SettingsStore> running;
        if (anotherRuns)
            running.emplace(onShare);
        SqliteConnection other(onShare.string());
        {
            SettingsStore quitting(onShare);
            other.execute("BEGIN IMMEDIATE");
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            quitting.setTheme("dark");
            ASSERT_EQ(quitting.waitingChanges(), 1u);
        }
        ASSERT_EQ(unsavedFiles(onShare.parent_path()).size(), 1u) << "the change is in no file";
        other.execute("ROLLBACK");
        if (running) {
            EXPECT_TRUE(eventually([&] { return unsavedFiles(onShare.parent_path()).empty(); })) << "never taken over";
            EXPECT_EQ(storedSetting(onShare, "theme"), "dark");
            running.reset();
        }
        SettingsStore next(onShare);
        EXPECT_EQ(next.theme(), "dark");
        EXPECT_TRUE(unsavedFiles(onShare.parent_path()).empty());
    }
}

// A start is killed while it takes over a file of 2,000 changes. Whenever it
// is killed, the file is still there, whole, and nothing else is: the next
// start writes each change once, and the last one wins. Killed after it
// wrote them and before it removed the file, the changes are written again:
// that changes nothing, not even over what another client made since.
TEST_F(SettingsStoreTest, AStartKilledWhileItTakesOverAFileNeitherLosesNorDoublesAChange)
{
    const std::filesystem::path left = dbFile.parent_path() / "vantor.db.unsaved-killed";
    const std::filesystem::path aside = sandbox.root() / "as it was";
    struct Case {
        const char* what;
        bool wroteBeforeTheKill;
    };
    for (const Case c : {Case {"before it wrote", false}, Case {"after it wrote, before it removed the file", true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFile.parent_path());
        { SettingsStore made(dbFile); }
        writeLeftFile(left, manyChanges(2000));
        if (c.wroteBeforeTheKill) {
            std::filesystem::copy_file(left, aside, std::filesystem::copy_options::overwrite_existing);
            { SettingsStore killed(dbFile); }
            ASSERT_FALSE(std::filesystem::exists(left));
            {
                SettingsStore since(dbFile); // another client, before the next start
                since.setTheme("mine");
                since.recordRecentRepository(repository("new"), 20);
            }
            std::filesystem::rename(aside, left); // as the kill left it
        }
        ASSERT_EQ(unsavedFiles(dbFile.parent_path()), std::vector<std::filesystem::path> {left});

        SettingsStore next(dbFile);
        const std::string last = c.wroteBeforeTheKill ? "mine" : "change 1999";
        EXPECT_EQ(next.theme(), last);
        const std::vector<std::string> recent = c.wroteBeforeTheKill ? std::vector<std::string> {"r0", "r1", "r2", "new"}
                                                                     : std::vector<std::string> {"r0", "r1", "r2"};
        EXPECT_EQ(recentNames(next), recent);
        EXPECT_EQ(storedSetting(dbFile, "theme"), last);
        EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
    }
}

// The start does not wait for the changes an earlier run left: the store is
// open, and its reads show them, before any is written; once let go they are
// written in the background, in one transaction, however many there are.
TEST_F(SettingsStoreTest, ChangesAnEarlierRunLeftWaitForTheStartAndAreWrittenInOneTransaction)
{
    { SettingsStore made(dbFile); }
    const std::filesystem::path left = dbFile.parent_path() / "vantor.db.unsaved-earlier";
    writeLeftFile(left, manyChanges(2000));
    const std::uint32_t before = fileChangeCounter(dbFile);

    SettingsStore store(dbFile, SettingsStore::LeftChanges::writeWhenReleased);
    EXPECT_EQ(store.theme(), "change 1999");
    EXPECT_EQ(recentNames(store), (std::vector<std::string> {"r0", "r1", "r2"}));
    EXPECT_EQ(storedSetting(dbFile, "theme"), "<none>") << "written before the start went on";
    EXPECT_EQ(fileChangeCounter(dbFile), before);
    EXPECT_EQ(store.waitingChanges(), 4u) << "as many as the values they set";

    store.releaseLeftChanges();
    ASSERT_TRUE(eventually([&] { return store.waitingChanges() == 0; })) << "never written";
    EXPECT_EQ(storedSetting(dbFile, "theme"), "change 1999");
    EXPECT_EQ(fileChangeCounter(dbFile), before + 1) << "one transaction for them all";
    EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
    EXPECT_EQ(store.theme(), "change 1999");
}

// A line longer than any change, in a file too large to read whole, is left
// out; the changes around it are written.
TEST_F(SettingsStoreTest, ALineLongerThanAnyChangeIsLeftOutAndTheRestWritten)
{
    const std::filesystem::path left = dbFile.parent_path() / "vantor.db.unsaved-long";
    std::filesystem::create_directories(dbFile.parent_path());
    {
        std::ofstream out(left, std::ios::binary);
        out << vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"appearance.accent", "moss"}) << '\n';
        const std::string block(1 << 20, 'x');
        out << "setSetting\ttheme\t";
        for (std::size_t written = 0; written <= vantor::settingsJournalLineLimit; written += block.size())
            out << block;
        out << '\n' << vantor::encodeSettingsChange(vantor::settingsChange::SetSetting {"theme", "dark"}) << '\n';
    }
    SettingsStore store(dbFile);
    EXPECT_EQ(store.theme(), "dark");
    EXPECT_EQ(store.getSetting("appearance.accent"), "moss");
    EXPECT_TRUE(unsavedFiles(dbFile.parent_path()).empty());
}

// [A full disk]

// Choices kept while another program held the database are written once it
// lets go; the disk is full by then, and the database refuses them: as the
// first of them is made, when not even SQLite's journal has room, or at the
// commit, when a large value has none. They stay kept: reads show them, their
// file stays, and they are tried again, so that the store still running
// writes them once the disk has room, or else the next start does.
TEST_F(SettingsStoreTest, ChangesKeptWhileTheDatabaseWasHeldOutlastAFullDisk)
{
    vantor::testing::SmallDisk disk;
    if (!disk.unavailable().empty())
        GTEST_SKIP() << disk.unavailable();
    const std::filesystem::path onDisk = disk.path() / "vantor" / "vantor.db";
    const std::string large(std::size_t(1) << 20, 'x'); // within SQLite's page cache: written out at the commit
    struct Case {
        const char* what;
        std::size_t room; // left on the disk
        bool freedWhileItRuns;
    };
    const Case cases[] = {
        {"no room, made while the store runs", 0, true},
        {"no room, made after it closed", 0, false},
        {"room for the journal only, made while the store runs", 256 << 10, true},
        {"room for the journal only, made after it closed", 256 << 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t kept = c.room > 0 ? 4 : 3;
        std::filesystem::remove_all(onDisk.parent_path());
        std::optional<SettingsStore> store(std::in_place, onDisk);
        store->setTheme("before");
        {
            SqliteConnection other(onDisk.string());
            other.execute("BEGIN IMMEDIATE");
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            store->setTheme("dark");
            store->setSetting("appearance.accent", "green");
            store->setWindowGeometry({10, 20, 1000, 700, true});
            if (c.room > 0)
                store->setSetting("large", large);
            ASSERT_EQ(store->waitingChanges(), kept);
            disk.fill(c.room);
        } // let go, while the disk is full
        ASSERT_TRUE(eventually([&] { return store->whyChangesWait().databaseFailure == "database or disk is full"; }))
            << "never tried, or the changes went";
        EXPECT_EQ(store->waitingChanges(), kept);
        EXPECT_EQ(store->whyChangesWait().inNoFile, 0u);
        EXPECT_EQ(store->theme(), "dark") << "reads show them";
        EXPECT_EQ(unsavedFiles(onDisk.parent_path()).size(), 1u);
        EXPECT_EQ(storedSetting(onDisk, "theme"), "before");
        if (c.freedWhileItRuns) {
            disk.free();
            EXPECT_TRUE(eventually([&] { return store->waitingChanges() == 0; })) << "never tried again";
            EXPECT_TRUE(unsavedFiles(onDisk.parent_path()).empty());
            EXPECT_EQ(storedSetting(onDisk, "theme"), "dark");
        }
        store.reset();
        disk.free();

        SettingsStore next(onDisk);
        EXPECT_EQ(next.theme(), "dark");
        EXPECT_EQ(next.getSetting("appearance.accent"), "green");
        EXPECT_EQ(next.windowGeometry().width, 1000);
        EXPECT_EQ(next.getSetting("large").value_or("").size(), c.room > 0 ? large.size() : 0u);
        EXPECT_TRUE(eventually([&] { return unsavedFiles(onDisk.parent_path()).empty(); })) << "never written";
        EXPECT_EQ(storedSetting(onDisk, "theme"), "dark");
    }
}

// A choice kept while another program holds the database, on a disk already
// full: the file of unsaved changes cannot take it, and the store says so,
// and why, while it has it in memory only. Once the disk has room the file
// takes it, and the next start saves it; still full when the store closes,
// it is lost, as the store said.
TEST_F(SettingsStoreTest, AChoiceNoFileCouldTakeIsToldToLiveInMemoryOnly)
{
    vantor::testing::SmallDisk disk;
    if (!disk.unavailable().empty())
        GTEST_SKIP() << disk.unavailable();
    const std::filesystem::path onDisk = disk.path() / "vantor" / "vantor.db";
    for (const bool roomBeforeTheEnd : {true, false}) {
        SCOPED_TRACE(roomBeforeTheEnd ? "room made while the store runs" : "full until the store closed");
        std::filesystem::remove_all(onDisk.parent_path());
        std::optional<SettingsStore> store(std::in_place, onDisk);
        store->setTheme("before");
        SqliteConnection other(onDisk.string());
        other.execute("BEGIN IMMEDIATE");
        disk.fill();
        {
            SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
            store->setTheme("dark");
            auto why = store->whyChangesWait();
            EXPECT_EQ(why.inNoFile, 1u);
            EXPECT_EQ(why.inFile, 0u);
            EXPECT_EQ(why.fileFailure, "No space left on device");
            EXPECT_EQ(why.databaseFailure, "") << "another program holds it";
            EXPECT_EQ(store->theme(), "dark");
            if (roomBeforeTheEnd) {
                disk.free();
                ASSERT_TRUE(eventually([&] { return store->whyChangesWait().inNoFile == 0; })) << "never tried again";
                why = store->whyChangesWait();
                EXPECT_EQ(why.inFile, 1u);
                EXPECT_EQ(why.fileFailure, "");
            }
        }
        store.reset();
        other.execute("ROLLBACK");
        disk.free();

        SettingsStore next(onDisk);
        EXPECT_EQ(next.theme(), roomBeforeTheEnd ? "dark" : "before");
    }
}

// [The database deleted or replaced while the store runs]

// Another program deletes the database, or its whole folder, while the store
// runs: the next call makes it again at its path with all the store held, as
// private as before, and says so; the next store finds everything, the
// first-run flag with it.
TEST_F(SettingsStoreTest, ADatabaseDeletedWhileTheStoreRunsIsMadeAgainWithAllItHeld)
{
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> remove;
    };
    const Case cases[] = {
        {"the file", [](const std::filesystem::path& db) { std::filesystem::remove(db); }},
        {"its folder", [](const std::filesystem::path& db) { std::filesystem::remove_all(db.parent_path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dbFile.parent_path());
        {
            SettingsStore store(dbFile);
            std::atomic<int> madeAgain {0};
            store.setOnNotice([&](SettingsStore::Notice notice) {
                if (notice == SettingsStore::Notice::DatabaseMadeAgain)
                    ++madeAgain;
            });
            changeEverything(store);
            c.remove(dbFile);
            ASSERT_FALSE(std::filesystem::exists(dbFile));

            store.setTheme("after");
            EXPECT_EQ(madeAgain.load(), 1);
            ASSERT_TRUE(std::filesystem::is_regular_file(dbFile));
            EXPECT_EQ(std::filesystem::status(dbFile).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            EXPECT_EQ(std::filesystem::status(dbFile.parent_path()).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_all);
            store.setProbeMetadata("later", "too");
            EXPECT_EQ(madeAgain.load(), 1) << "made once";
            store.setOnNotice({});
        }
        SettingsStore next(dbFile);
        expectEverything(next, "after");
        EXPECT_EQ(next.probeMetadata("later"), "too");
    }
}

// The folder, deleted while a client runs, is made again by its next call.
// Another client that then quits while the database is held leaves its
// changes in the new folder: the one running still takes them over and
// writes them, though what told it of files closed there went with the old
// folder.
TEST_F(SettingsStoreTest, AClientStillRunningTakesOverWhatAnotherLeftAfterTheFolderWasMadeAgain)
{
    SettingsStore running(dbFile);
    running.setTheme("before");
    std::filesystem::remove_all(dbFile.parent_path());
    running.setSetting("appearance.accent", "moss"); // makes the folder again
    ASSERT_TRUE(std::filesystem::is_regular_file(dbFile));
    std::optional<SqliteConnection> other;
    {
        SettingsStore quitting(dbFile);
        other.emplace(inspect());
        other->execute("BEGIN IMMEDIATE");
        SettingsStore::LockWaitCap once(std::chrono::milliseconds(0));
        quitting.setTheme("dark");
        ASSERT_EQ(quitting.waitingChanges(), 1u);
    }
    ASSERT_EQ(unsavedFiles(dbFile.parent_path()).size(), 1u);
    other->execute("ROLLBACK");

    EXPECT_TRUE(eventually([&] { return unsavedFiles(dbFile.parent_path()).empty(); })) << "never taken over";
    EXPECT_EQ(storedSetting(dbFile, "theme"), "dark");
    EXPECT_EQ(running.getSetting("appearance.accent"), "moss");
}

// Deleted and not called since: the store makes it again as it closes, so the
// next start still finds the settings and runs no first-run setup.
TEST_F(SettingsStoreTest, ADatabaseDeletedAfterTheLastCallIsMadeAgainAsTheStoreCloses)
{
    {
        SettingsStore store(dbFile);
        store.setFirstRunComplete(true);
        std::filesystem::remove(dbFile);
    }
    SettingsStore next(dbFile);
    EXPECT_TRUE(next.firstRunComplete());
}

// A file another program put in the database's place (a backup put back) is
// the database from then on: it is read and written, not written over.
TEST_F(SettingsStoreTest, AFilePutInTheDatabasesPlaceIsTakenAsItIs)
{
    const std::filesystem::path backup = sandbox.root() / "backup" / "vantor.db";
    {
        SettingsStore other(backup);
        other.setTheme("from the backup");
    }
    SettingsStore store(dbFile);
    store.setTheme("before");
    store.setFirstRunComplete(true);
    std::filesystem::rename(backup, dbFile);
    EXPECT_EQ(store.theme(), "from the backup");
    EXPECT_FALSE(store.firstRunComplete());
    store.setSetting("appearance.accent", "moss");
    SettingsStore next(dbFile);
    EXPECT_EQ(next.theme(), "from the backup");
    EXPECT_EQ(next.getSetting("appearance.accent"), "moss");
}

// Another program holds the database longer than a frame. The UI thread's
// calls give up within one (and then do not wait again for a while: a page
// reading ten values stops once): its write is kept for later, its reads
// fail. Another thread's call waits for the lock.
TEST_F(SettingsStoreTest, TheUiThreadWaitsAFrameAtMostForAnotherProgramsLock)
{
    using namespace std::chrono_literals;
    SettingsStore store(dbFile);
    store.setTheme("before");
    store.setUiThread();

    auto other = inspect();
    other.execute("BEGIN EXCLUSIVE"); // held until the worker below waits for it
    auto isLocked = [](const std::system_error& error) {
        return error.code() == vantor::makeSqliteErrorCode(SQLITE_BUSY);
    };
    store.setTheme("from the UI thread");
    EXPECT_EQ(store.waitingChanges(), 1u) << "waited for the lock";
    // Having given up, the UI thread tries the lock once.
    int failed = 0;
    for (int read = 0; read < 100; ++read) {
        try {
            store.theme();
        } catch (const std::system_error& error) {
            failed += isLocked(error) ? 1 : 0;
        }
    }
    EXPECT_EQ(failed, 100) << "a hundred reads, each waiting a frame, would have outlasted the lock";
    auto worker = std::async(std::launch::async, [&] { store.setTheme("from a worker"); });
    // Let go once the worker has had a moment to wait: a worker that gave up in that moment
    // would have failed already; one slower to start finds the lock free, and still passes.
    EXPECT_EQ(worker.wait_for(200ms), std::future_status::timeout) << "the worker did not wait for the lock";
    other.execute("ROLLBACK");
    EXPECT_NO_THROW(worker.get()) << "another thread waits for the lock";

    EXPECT_EQ(store.waitingChanges(), 0u);
    EXPECT_EQ(store.theme(), "from a worker") << "the UI thread's write was made first, in its order";
}

// A worker waiting for another program's lock would keep a hurried call (the
// UI thread's, or one under a LockWaitCap) queued behind it: it gives up
// instead, its write kept for later, and the calls keep their order.
TEST_F(SettingsStoreTest, AWorkerWaitingForALockGivesWayToAHurriedCall)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        bool fromUiThread;
    };
    for (const Case c : { Case { "the UI thread's", true }, Case { "one under a cap", false } }) {
        SCOPED_TRACE(c.what);
        SettingsStore store(dbFile);
        store.setTheme("before");
        std::optional<SettingsStore::LockWaitCap> cap;
        if (c.fromUiThread)
            store.setUiThread();
        else
            cap.emplace(SettingsStore::briefLockWait);
        auto other = inspect();
        other.execute("BEGIN EXCLUSIVE"); // held until the worker has an answer
        const auto asked = std::chrono::steady_clock::now();
        auto worker = std::async(std::launch::async, [&] { store.setTheme("from a worker"); });
        // This thread asks until the worker has an answer: without giving way, the worker
        // would have it only once its own wait for the lock ran out.
        while (worker.wait_for(0s) != std::future_status::ready) {
            try {
                store.theme();
            } catch (const std::system_error&) {
                // held: what this test expects
            }
        }
        worker.get();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, SettingsStore::lockWait)
            << "the worker kept the hurried calls waiting until its own wait ran out";
        EXPECT_EQ(store.waitingChanges(), 1u);
        other.execute("ROLLBACK");
        EXPECT_EQ(store.theme(), "from a worker") << "written once the database answered";
    }
}

// A worker that can go on without the answer caps its calls' wait: they give
// up on a lock within the cap (a write is kept for later), an inner cap never
// lengthens it, and once the cap is gone the thread's calls wait for the lock
// again.
TEST_F(SettingsStoreTest, ACallUnderALockWaitCapGivesUpWithinIt)
{
    using namespace std::chrono_literals;
    SettingsStore store(dbFile);
    store.setTheme("before");
    auto other = inspect();
    other.execute("BEGIN EXCLUSIVE"); // held until the calls under the caps are done
    auto expectLocked = [](const std::function<void()>& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << ": waited for the lock";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), vantor::makeSqliteErrorCode(SQLITE_BUSY)) << what << ": " << error.what();
        }
    };
    {
        SettingsStore::LockWaitCap brief(SettingsStore::briefLockWait);
        expectLocked([&] { store.theme(); }, "under the cap");
        {
            SettingsStore::LockWaitCap longer(SettingsStore::lockWait);
            store.setTheme("under a longer cap inside");
            EXPECT_EQ(store.waitingChanges(), 1u) << "under a longer cap inside: waited for the lock";
        }
        expectLocked([&] { store.gitInstallations(); }, "under the cap again");
    }
    // Let go a moment after the uncapped call began: it waits for the lock, and gets it.
    std::promise<void> calling;
    auto holder = std::async(std::launch::async, [&, called = calling.get_future()] {
        called.wait();
        std::this_thread::sleep_for(200ms);
        other.execute("ROLLBACK");
    });
    calling.set_value();
    EXPECT_NO_THROW(store.setTheme("after the cap")) << "without a cap the call waits for the lock";
    holder.get();
    EXPECT_EQ(store.theme(), "after the cap");
}
