#include "foundation/applicationPaths.h"
#include "foundation/settingsStore.h"
#include "foundation/sqliteConnection.h"
#include "tests/support/backgroundProcess.h"
#include "tests/support/folderListing.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/process.h"
#include "tests/support/smallDisk.h"
#include "tests/smoke/xvfbSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using vantor::testing::folderListing;
using vantor::testing::ProcessResult;

namespace {

class VantorExecutableTest : public ::testing::Test {
protected:
    // The test programs and vantor are built into the same folder.
    ProcessResult run(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        arguments.insert(arguments.begin(), (vantor::executablePath().parent_path() / "vantor").string());
        environment.push_back("XDG_DATA_HOME=" + dataHome.string());
        return vantor::testing::runProcess(arguments, sandbox.root(), environment);
    }

    std::string read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    struct Farewell {
        std::optional<std::string> box; // the window that came after the main window; none when the client ended first
        bool gap = false;               // some look found no window of the client's on screen
    };
    /**
     * Looks at the screen again and again after the user quit the client
     * whose main window is `window`, until another window of the client's
     * (its box) shows, or the client ends.
     */
    Farewell watchFarewell(vantor::testing::XvfbSession& x, vantor::testing::BackgroundProcess& client, const std::string& window)
    {
        Farewell seen;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             client.isRunning() && std::chrono::steady_clock::now() < deadline;) {
            std::istringstream shown(x.run({"xdotool", "search", "--onlyvisible", "--name", "^Vantor$"}).out);
            bool any = false;
            for (std::string id; std::getline(shown, id);) {
                any = any || !id.empty();
                if (!id.empty() && id != window) {
                    seen.box = id;
                    return seen;
                }
            }
            // A look as the client ends finds nothing either.
            seen.gap = seen.gap || (!any && client.isRunning());
        }
        return seen;
    }

    vantor::testing::GitSandbox sandbox;
    std::filesystem::path dataHome = sandbox.path("data");
    std::filesystem::path dataFolder = dataHome / "vantor";
};

} // namespace

TEST_F(VantorExecutableTest, HelpPrintsTheOptionsAndEnds)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        auto result = run({option});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "Vantor - Visual Git client\n\nOptions:\n"
                              "  -h [ --help ]         Show this help message and exit\n\n");
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(std::filesystem::exists(dataFolder / "vantor.log")) << "logging is never set up for help";
    }
}

// What the user starts hands over to the client beside its own file, found
// through a link to it too; alone, it says what it could not start.
TEST_F(VantorExecutableTest, TheProgramStartedBecomesTheClientBesideItsOwnFile)
{
    const auto launcher = vantor::executablePath().parent_path() / "vantor";
    const auto linked = sandbox.path("elsewhere/vantor");
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(launcher, linked);
    auto result = vantor::testing::runProcess({ linked.string(), "--help" }, sandbox.root(),
        { "XDG_DATA_HOME=" + dataHome.string() });
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Vantor - Visual Git client")) << result.out;

    const auto alone = sandbox.path("alone/vantor");
    std::filesystem::create_directories(alone.parent_path());
    std::filesystem::copy_file(launcher, alone);
    result = vantor::testing::runProcess({ alone.string(), "--help" }, sandbox.root(),
        { "XDG_DATA_HOME=" + dataHome.string() });
    EXPECT_EQ(result.exitCode, 127);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vantor: cannot start " + (alone.parent_path() / "vantor-client").string()
            + ": No such file or directory\n");
}

TEST_F(VantorExecutableTest, AnUndeclaredOptionEndsWithMinusOneAndNoOutput)
{
    for (const char* argument : {"--verbose", "-x", "--help=yes"}) {
        SCOPED_TRACE(argument);
        auto result = run({argument});
        EXPECT_EQ(result.exitCode, 255); // -1
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(VantorExecutableTest, StartsWithItsDataFolderAndLogsAcrossRuns)
{
    // As older versions made it: a start that goes on keeps others out.
    std::filesystem::create_directories(dataFolder);
    std::filesystem::permissions(dataFolder, std::filesystem::perms(0755));
    // The client runs until its window is closed: run it on a private display and close it from the keyboard.
    vantor::testing::XvfbSession x(sandbox.root());
    for (int runNumber = 1; runNumber <= 2; ++runNumber) {
        auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()},
                              {"XDG_DATA_HOME=" + dataHome.string()});
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        if (runNumber == 1) {
            // A first start asks the first-run setup, modally; closing it keeps what it found,
            // so the second start goes straight to the window.
            auto setup = x.waitForWindow("^First-Run Setup$");
            ASSERT_TRUE(setup) << client->err();
            ASSERT_TRUE(x.pressKeys(*setup, "alt+F4"));
        }
        ASSERT_TRUE(x.pressKeys(*window, "alt+F4"));
        EXPECT_EQ(client->wait(), 0) << client->err();
        EXPECT_EQ(client->err(), "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder / "crashes" / "pending"));
    EXPECT_EQ(std::filesystem::status(dataFolder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0700));

    vantor::SqliteConnection db((dataFolder / "vantor.db").string());
    auto tables = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence'");
    ASSERT_TRUE(tables.step());
    EXPECT_EQ(tables.columnInt(0), 9) << "the eight of the settings, and the times of their values";

    std::string log = read(dataFolder / "vantor.log");
    auto first = log.find("[INFO]: Log level: info\n");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("[INFO]: Log level: info\n", first + 1), std::string::npos) << "the log is appended to";
    EXPECT_EQ(log.find("Self-update disabled"), std::string::npos) << "start-up lines come before logging is up";
}

// The client quits while another program holds its settings database: what
// it could not save is told plainly, on stderr and in the log, and kept
// beside the database; the next start saves it before anything reads, so the
// first-run setup, whose answers waited, does not run again. On a disk that
// was full by then no file could keep them: the user is told they are lost,
// and the next start runs the setup again. Quit from the keyboard, the
// client tells it in a box too, at once, as narrow as the screen allows
// whatever the words, its window on screen until the box is; asked by a
// signal (a logout, a service stop), it shows none and ends, and a signal
// ends a box that shows.
TEST_F(VantorExecutableTest, SettingsNotSavedAtQuitAreToldAndSavedAtTheNextStart)
{
    vantor::testing::SmallDisk disk;
    enum class Quit { keys, signal, keysThenSignal };
    struct Case {
        const char* what;
        bool fullDisk;
        Quit quit;
    };
    for (const Case c : {Case {"room on the disk", false, Quit::keys}, Case {"a full disk", true, Quit::keys},
                         Case {"SIGTERM", false, Quit::signal}, Case {"SIGTERM while the box shows", false, Quit::keysThenSignal}}) {
        SCOPED_TRACE(c.what);
        if (c.fullDisk && !disk.unavailable().empty())
            GTEST_SKIP() << disk.unavailable();
        const std::filesystem::path home = c.fullDisk ? disk.path() / "data" : dataHome;
        const std::filesystem::path folder = home / "vantor";
        const std::filesystem::path db = folder / "vantor.db";
        std::filesystem::remove_all(folder);
        vantor::testing::XvfbSession x(sandbox.root());
        auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()}, {"XDG_DATA_HOME=" + home.string()});
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        auto setup = x.waitForWindow("^First-Run Setup$");
        ASSERT_TRUE(setup) << client->err();

        // Full before it is held: a change kept meanwhile would leave room in its file for the others.
        if (c.fullDisk)
            disk.fill();
        vantor::SqliteConnection other(db.string());
        other.execute("BEGIN EXCLUSIVE");
        ASSERT_TRUE(x.pressKeys(*setup, "alt+F4")); // what the setup found waits
        if (c.quit == Quit::signal)
            ASSERT_EQ(::kill(client->pid(), SIGTERM), 0);
        else
            ASSERT_TRUE(x.pressKeys(*window, c.quit == Quit::keys ? "ctrl+q" : "alt+F4"));
        std::optional<std::string> box;
        if (c.quit != Quit::signal) {
            const Farewell farewell = watchFarewell(x, *client, *window);
            EXPECT_FALSE(farewell.gap) << "nothing of the client was on screen for a while";
            box = farewell.box;
            ASSERT_TRUE(box) << client->err();
        }
        const std::string told = c.fullDisk
            ? " changes to the settings could not be kept: another program holds the settings database " + db.string()
                + ", and the file that keeps them for the next start could not be written (No space left on device).\n"
            : " changes to the settings are not saved: another program holds the settings database " + db.string()
                + ". Vantor saves them the next time it starts.\n";
        // The logger may say on stderr, too, that its file is full.
        const auto saidSo = [&] { return client->err().find(told) != std::string::npos; };
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !saidSo() && client->isRunning() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(saidSo()) << client->err();
        if (c.quit == Quit::signal) {
            EXPECT_EQ(client->wait(), 0) << "ended by itself, no box waiting\n" << client->err();
        } else {
            EXPECT_TRUE(client->isRunning()) << "the box waits for the user";
            const std::string size = x.windowSize(*box);
            ASSERT_NE(size, "");
            EXPECT_LE(std::stoi(size.substr(0, size.find('x'))), 1280) << "wider than the screen: " << size;
            if (c.quit == Quit::keysThenSignal)
                ASSERT_EQ(::kill(client->pid(), SIGTERM), 0);
            else
                ASSERT_TRUE(x.pressKeys(*box, "Return"));
            EXPECT_EQ(client->wait(), 0) << client->err();
        }
        if (!c.fullDisk) {
            EXPECT_NE(read(folder / "vantor.log").find(told.substr(0, told.size() - 1)), std::string::npos)
                << "the log says it too";
        }
        {
            auto firstRun = other.prepare("SELECT count(*) FROM settings WHERE key = 'firstRunComplete'");
            ASSERT_TRUE(firstRun.step());
            EXPECT_EQ(firstRun.columnInt(0), 0) << "nothing written while held";
        }
        other.execute("ROLLBACK");
        disk.free();
        const auto unsavedFiles = [&] {
            return std::ranges::count_if(std::filesystem::directory_iterator(folder), [](const auto& entry) {
                return entry.path().filename().string().starts_with("vantor.db.unsaved-");
            });
        };
        EXPECT_EQ(unsavedFiles(), 1);

        vantor::SettingsStore next(db);
        EXPECT_EQ(next.firstRunComplete(), !c.fullDisk) << "the next start runs the first-run setup only when told so";
        EXPECT_EQ(next.gitInstallations().empty(), c.fullDisk) << "what the setup found is saved when told so";
        EXPECT_EQ(unsavedFiles(), 0);
    }
}

// A client killed while it refreshed a repository's index (kill -9, a crash,
// the out-of-memory killer) left the private copy of the index it made in the
// temporary folder: the next start removes it, and never the copy of a client
// that still runs, which holds its folder (flock) as long as it keeps it.
TEST_F(VantorExecutableTest, TheStartRemovesTheIndexCopiesOfClientsThatNoLongerRun)
{
    const std::filesystem::path temporary = sandbox.path("tmp");
    const auto copyHeldBy = [&](const std::string& client) {
        const std::filesystem::path folder = temporary / ("vantor-index-" + client);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "index") << "DIRC";
        auto holder = std::make_unique<vantor::testing::BackgroundProcess>(
            std::vector<std::string> {"flock", "--no-fork", folder.string(), "sh", "-c", "echo held; exec sleep 600"},
            std::vector<std::string> {}, sandbox.path(client));
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             holder->out().empty() && holder->isRunning() && std::chrono::steady_clock::now() < deadline;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(holder->out(), "held\n") << holder->err();
        return std::pair(folder, std::move(holder));
    };
    auto [killedCopy, killed] = copyHeldBy("Killed");
    auto [runningCopy, running] = copyHeldBy("Runnin");
    ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
    killed->wait();

    vantor::testing::XvfbSession x(sandbox.root());
    auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()},
                          {"XDG_DATA_HOME=" + dataHome.string(), "TMPDIR=" + temporary.string()});
    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    const std::string said = "App: removed a private copy of an index left by a client that no longer runs";
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         read(dataFolder / "vantor.log").find(said) == std::string::npos && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(read(dataFolder / "vantor.log").find(said), std::string::npos) << read(dataFolder / "vantor.log");
    EXPECT_FALSE(std::filesystem::exists(killedCopy));
    EXPECT_TRUE(std::filesystem::exists(runningCopy / "index"));

    auto setup = x.waitForWindow("^First-Run Setup$");
    ASSERT_TRUE(setup) << client->err();
    ASSERT_TRUE(x.pressKeys(*setup, "alt+F4"));
    ASSERT_TRUE(x.pressKeys(*window, "alt+F4"));
    EXPECT_EQ(client->wait(), 0) << client->err();
}

TEST_F(VantorExecutableTest, ACorruptSettingsDatabaseIsReportedAndKept)
{
    std::filesystem::create_directories(dataFolder);
    const std::string bytes = "my notes, saved over the settings by mistake\n" + std::string(2000, '#');
    std::ofstream(dataFolder / "vantor.db", std::ios::binary) << bytes;

    auto result = run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Error: cannot open settings database ")) << result.err;
    EXPECT_NE(result.err.find("vantor.db: file is not a database"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read(dataFolder / "vantor.db"), bytes);
}

TEST_F(VantorExecutableTest, HelpIsAnsweredBeforeAnythingIsOpened)
{
    std::filesystem::create_directories(dataFolder);
    const std::string bytes = "not a database\n" + std::string(2000, '#');
    std::ofstream(dataFolder / "vantor.db", std::ios::binary) << bytes;

    auto result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Vantor - Visual Git client\n")) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read(dataFolder / "vantor.db"), bytes);
    EXPECT_FALSE(std::filesystem::exists(dataFolder / "crashes")) << "help opens nothing";
}

// A start that is refused changes nothing in the data folder or around it:
// no mode is loosened or tightened, nothing is made (no crash-report folders,
// no empty database, no log), and the user hears why.
TEST_F(VantorExecutableTest, ARefusedStartLeavesTheDataFolderExactlyAsItWas)
{
    namespace fs = std::filesystem;
    const fs::path db = dataFolder / "vantor.db";
    auto makeDatabase = [&] {
        fs::create_directories(dataFolder);
        vantor::SqliteConnection(db.string()).execute("CREATE TABLE notes (text)");
    };
    // The disk is full: no file may grow (the shell passes the limit on, and the signal it would raise is ignored).
    const std::vector<std::string> fullDisk = { "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"" };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string says;
        std::vector<std::string> launcher; // runs vantor under a condition; empty: as it is
    };
    const Case cases[] = {
        { "a read-only data folder",
          [&] {
              makeDatabase();
              fs::permissions(dataFolder, fs::perms(0555));
          },
          "the data folder is read-only" },
        { "no data folder, and its parent read-only",
          [&] {
              fs::create_directories(dataHome);
              fs::permissions(dataHome, fs::perms(0555));
          },
          "Permission denied" },
        { "a damaged database in a folder others may enter (as older versions made it)",
          [&] {
              fs::create_directories(dataFolder);
              fs::permissions(dataFolder, fs::perms(0755));
              std::ofstream(db, std::ios::binary) << "my notes\n" << std::string(2000, '#');
              fs::permissions(db, fs::perms(0644));
          },
          "file is not a database" },
        { "a read-only database in a folder others may enter",
          [&] {
              makeDatabase();
              fs::permissions(dataFolder, fs::perms(0755));
              fs::permissions(db, fs::perms(0444));
          },
          "attempt to write a readonly database" },
        { "a full disk and no data folder yet", [&] { fs::create_directories(dataHome); },
          "Error: cannot open settings database", fullDisk },
        { "a full disk and an empty data folder others may enter",
          [&] {
              fs::create_directories(dataFolder);
              fs::permissions(dataFolder, fs::perms(0755));
          },
          "Error: cannot open settings database", fullDisk },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = folderListing(dataHome);

        auto arguments = c.launcher;
        arguments.push_back((vantor::executablePath().parent_path() / "vantor").string());
        auto result = vantor::testing::runProcess(arguments, sandbox.root(), { "XDG_DATA_HOME=" + dataHome.string() });
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(folderListing(dataHome), before);

        for (const fs::path& folder : { dataHome, dataFolder }) {
            if (fs::exists(folder))
                fs::permissions(folder, fs::perms(0700));
        }
        fs::remove_all(dataHome);
    }
}

// Another program holds the settings database as the client starts (a second
// client writing, a backup tool, an sqlite3 shell): the window opens all the
// same. A lock that lets others read lets it read the settings: the window
// takes its stored place and size, and the first-run setup, not done yet,
// shows; what it found waits for the lock, and is saved once it is let go.
// A lock that lets nobody read leaves the client with its defaults: it cannot
// tell whether the setup ran, so it does not run it, and once the lock is let
// go it quits having written nothing over the settings it could not read.
TEST_F(VantorExecutableTest, AStartWhileAnotherProgramHoldsTheDatabaseOpensTheWindow)
{
    struct Case {
        const char* lock;
        bool readable;
    };
    for (const Case c : {Case {"BEGIN IMMEDIATE", true}, Case {"BEGIN EXCLUSIVE", false}}) {
        SCOPED_TRACE(c.lock);
        std::filesystem::remove_all(dataHome);
        const std::filesystem::path db = dataFolder / "vantor.db";
        {
            vantor::SettingsStore stored(db);
            stored.setWindowGeometry({40, 30, 900, 650, false});
            stored.setSetting("appearance.dateFormat", "yyyy-MM-dd");
        }
        const std::string bytes = read(db);
        vantor::SqliteConnection other(db.string());
        other.execute(c.lock);

        vantor::testing::XvfbSession x(sandbox.root());
        auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()},
                              {"XDG_DATA_HOME=" + dataHome.string()});
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        ASSERT_EQ(client->err().find("Error: "), std::string::npos) << "the start was refused: " << client->err();
        if (c.readable) {
            EXPECT_EQ(x.windowSize(*window), "900x650") << "the stored size was not read";
            auto setup = x.waitForWindow("^First-Run Setup$");
            ASSERT_TRUE(setup) << client->err();
            ASSERT_TRUE(x.pressKeys(*setup, "alt+F4")); // what the setup found waits
        } else {
            EXPECT_NE(x.windowSize(*window), "900x650") << "placed as at a first start";
        }
        EXPECT_EQ(read(db), bytes) << "nothing written while held";
        other.execute("ROLLBACK");
        // Were the setup showing where it must not, modal, the main window would take no quit.
        ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
        EXPECT_EQ(client->wait(), 0) << client->err();
        EXPECT_EQ(client->err(), "");

        if (c.readable) {
            vantor::SettingsStore next(db);
            EXPECT_TRUE(next.firstRunComplete()) << "what the setup found was not saved";
            EXPECT_EQ(next.getSetting("appearance.dateFormat"), "yyyy-MM-dd");
        } else {
            EXPECT_EQ(read(db), bytes) << "stored over the settings it could not read";
        }
        EXPECT_FALSE(std::ranges::any_of(std::filesystem::directory_iterator(dataFolder), [](const auto& entry) {
            return entry.path().filename().string().starts_with("vantor.db.unsaved-");
        })) << "a change still waits";
    }
}

// What the user made read-only stays so: nothing is loosened or written, and
// the start fails as it does for a broken database.
TEST_F(VantorExecutableTest, AReadOnlyDatabaseOrDataFolderIsReportedAndLeftAsItWas)
{
    namespace fs = std::filesystem;
    const fs::path db = dataFolder / "vantor.db";
    struct Case {
        const char* what;
        fs::perms folder;
        fs::perms file;
        std::string says;
    };
    const Case cases[] = {
        { "the database is read-only", fs::perms(0700), fs::perms(0400),
          "Error: cannot open settings database " + db.string() + ": attempt to write a readonly database" },
        { "readable by all, writable by nobody", fs::perms(0700), fs::perms(0444),
          "Error: cannot open settings database " + db.string() + ": attempt to write a readonly database" },
        { "the data folder is read-only", fs::perms(0500), fs::perms(0600), "the data folder is read-only" },
    };
    auto modeOf = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; };
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dataFolder))
            names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dataHome);
        fs::create_directories(dataFolder);
        { vantor::SqliteConnection(db.string()).execute("CREATE TABLE notes (text)"); }
        const std::string bytes = read(db);
        fs::permissions(db, c.file);
        fs::permissions(dataFolder, c.folder);
        const auto before = entries();

        auto result = run({});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_EQ(modeOf(dataFolder), c.folder);
        EXPECT_EQ(modeOf(db), c.file);
        EXPECT_EQ(read(db), bytes);
        EXPECT_FALSE(fs::exists(db.string() + "-journal"));
        if (c.folder == fs::perms(0500)) {
            EXPECT_EQ(entries(), before) << "nothing was written into the read-only folder";
        }
        fs::permissions(dataFolder, fs::perms(0700));
    }
}

// SDL shows its box from a child process: ending the program must take the box along. A signal (a
// logout) ends it at once: nobody may be there to close the box.
TEST_F(VantorExecutableTest, TheStartUpFailureBoxEndsWithTheProgram)
{
    std::filesystem::create_directories(dataFolder);
    std::ofstream(dataFolder / "vantor.db", std::ios::binary) << "my notes\n" << std::string(2000, '#');
    vantor::testing::XvfbSession x(sandbox.root());
    auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()},
                          {"XDG_DATA_HOME=" + dataHome.string()});
    ASSERT_TRUE(x.waitForWindow("^Vantor$")) << client->err();
    EXPECT_EQ(client->terminate(), 1) << "ended at once by the signal, with the failure's status";
    // Gone at once, or within the limit: xdotool waits for a visible window and finds none.
    bool gone = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !gone && std::chrono::steady_clock::now() < deadline;) {
        gone = x.run({"xdotool", "search", "--onlyvisible", "--name", "^Vantor$"}).exitCode != 0;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the box outlived the program";
}

TEST_F(VantorExecutableTest, AnUnusableDataFolderIsReported)
{
    std::ofstream(dataHome) << "a file where the data folder's parent should be";
    auto result = run({});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
}

TEST_F(VantorExecutableTest, AStartUpFailureIsToldInAMessageBoxAsWellAsOnStderr)
{
    // Started from a desktop launcher, nobody reads stderr: the box is what the user sees.
    struct Case {
        const char* what;
        std::function<void()> breakData;
        std::string error;
    };
    const Case cases[] = {
        {"the data folder's parent is a file", [&] { std::ofstream(dataHome) << "not a folder"; }, "Error: "},
        {"the settings database is not a database",
         [&] {
             std::filesystem::create_directories(dataFolder);
             std::ofstream(dataFolder / "vantor.db", std::ios::binary) << "my notes\n" << std::string(2000, '#');
         },
         "Error: cannot open settings database "},
        {"the settings database is read-only",
         [&] {
             std::filesystem::create_directories(dataFolder);
             { vantor::SqliteConnection((dataFolder / "vantor.db").string()).execute("CREATE TABLE notes (text)"); }
             std::filesystem::permissions(dataFolder / "vantor.db", std::filesystem::perms(0400));
         },
         "Error: cannot open settings database "},
    };
    vantor::testing::XvfbSession x(sandbox.root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dataHome);
        c.breakData();
        auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()},
                              {"XDG_DATA_HOME=" + dataHome.string()});
        auto box = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(box) << client->err();
        EXPECT_TRUE(client->isRunning()) << "the box waits for the user";
        ASSERT_TRUE(x.pressKeys(*box, "Return"));
        EXPECT_EQ(client->wait(), 1);
        EXPECT_TRUE(client->err().starts_with(c.error)) << client->err();
    }
}

// A start-up failure that names a long path: the box breaks its words into
// lines that fit the screen, where it showed them on one line wider than the
// screen; stderr has them whole, on one line.
TEST_F(VantorExecutableTest, AStartUpFailureNamingALongPathIsToldInABoxThatFitsTheScreen)
{
    std::filesystem::path home = sandbox.path("a home");
    for (int i = 0; i < 8; ++i)
        home /= "a folder whose name runs on a while " + std::to_string(i);
    const std::filesystem::path db = home / "vantor" / "vantor.db";
    std::filesystem::create_directories(db.parent_path());
    std::ofstream(db, std::ios::binary) << "my notes\n" << std::string(2000, '#');
    const int screenWidth = 1024;
    vantor::testing::XvfbSession x(sandbox.root(), std::to_string(screenWidth) + "x768x24");
    auto client = x.start({(vantor::executablePath().parent_path() / "vantor").string()}, {"XDG_DATA_HOME=" + home.string()});
    auto box = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(box) << client->err();
    const std::string size = x.windowSize(*box);
    ASSERT_NE(size, "");
    EXPECT_LE(std::stoi(size.substr(0, size.find('x'))), screenWidth) << "wider than the screen: " << size;
    ASSERT_TRUE(x.pressKeys(*box, "Return"));
    EXPECT_EQ(client->wait(), 1);
    EXPECT_TRUE(client->err().starts_with("Error: cannot open settings database " + db.string() + ": file is not a database\n"))
        << client->err();
}
