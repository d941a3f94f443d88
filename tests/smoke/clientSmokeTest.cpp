#include "tests/smoke/xvfbSession.h"
#include "foundation/settingsStore.h"
#include "common/searchPath.h"
#include "tests/support/gitSandbox.h"
#include "tests/support/heldDatabase.h"
#include "tests/support/hungShare.h"
#include "tests/support/fifoWatchdog.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <unordered_map>

using vantor::testing::XvfbSession;

namespace {

std::filesystem::path vantorExecutable()
{
    // The test programs and vantor are built into the same folder.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vantor";
}

double shareOf(const vantor::testing::Screenshot& shot, std::uint32_t rgb)
{
    std::size_t matching = 0;
    for (std::uint32_t pixel : shot.pixels)
        matching += pixel == rgb;
    return shot.pixels.empty() ? 0 : static_cast<double>(matching) / static_cast<double>(shot.pixels.size());
}

double largestColourShare(const vantor::testing::Screenshot& shot)
{
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::size_t largest = 0;
    for (std::uint32_t pixel : shot.pixels)
        largest = std::max(largest, ++counts[pixel]);
    return shot.pixels.empty() ? 1 : static_cast<double>(largest) / static_cast<double>(shot.pixels.size());
}

/** A user who has run the client before: no first-run setup, one recent repository. Returns XDG_DATA_HOME. */
std::filesystem::path settledUserData(vantor::testing::GitSandbox& sandbox)
{
    const auto repo = sandbox.makeRepo("project");
    sandbox.commitFile(repo, "a.txt", "a\n", "first");
    vantor::SettingsStore settings(sandbox.path("data") / "vantor" / "vantor.db");
    settings.setFirstRunComplete(true);
    settings.replaceRecentRepositories({ { std::nullopt, "project", "", repo.string(), "2026-01-01T00:00:00Z" } });
    return sandbox.path("data");
}

/**
 * The window can be found a moment before its first frame arrives: looks again
 * (each look is a whole xwd run) until a painted frame shows, for a bounded number of looks.
 */
std::optional<vantor::testing::Screenshot> paintedFrame(XvfbSession& x, const std::string& window)
{
    std::optional<vantor::testing::Screenshot> shot;
    for (int look = 0; look < 50; ++look) {
        shot = x.screenshot(window);
        if (!shot || largestColourShare(*shot) < 0.95)
            break;
    }
    return shot;
}

/** A shown window of that name other than `known`, waiting up to 30 s for it. */
std::optional<std::string> otherWindowNamed(XvfbSession& x, const std::string& pattern, const std::string& known)
{
    for (int look = 0; look < 300; ++look) {
        const auto found = x.run({ "timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", pattern });
        std::istringstream ids(found.out);
        for (std::string id; std::getline(ids, id);) {
            if (!id.empty() && id != known)
                return id;
        }
    }
    return std::nullopt;
}

/** Whether the X input focus comes to the window within a bounded number of looks. */
bool waitForInputFocus(XvfbSession& x, const std::string& window)
{
    for (int look = 0; look < 300; ++look) {
        const auto focus = x.run({ "xdotool", "getwindowfocus" });
        if (focus.exitCode == 0 && focus.out.substr(0, focus.out.find('\n')) == window)
            return true;
    }
    return false;
}

/**
 * A git that notes in `folder`/runs when each of its runs starts and ends and
 * runs the real one: a test outside the client learns when the client has
 * no git running, which the processes alone cannot tell (a run still to be
 * started shows no process).
 */
class NotedGit {
public:
    NotedGit(const std::filesystem::path& folder, std::filesystem::path realGit)
        : m_real(std::move(realGit))
        , m_runs(folder / "runs")
    {
        m_program = vantor::testing::writeScript(folder, "git",
            "echo \"start $$ $*\" >> '" + m_runs.string() + "'\n"
            "'" + m_real.string() + "' \"$@\"\n"
            "code=$?\n"
            "echo \"end $$\" >> '" + m_runs.string() + "'\n"
            "exit $code\n");
    }

    const std::filesystem::path& program() const { return m_program; }
    const std::filesystem::path& real() const { return m_real; }

    /** Whether every run started has ended, and a run with each of `texts` among its arguments has run. */
    bool quietAfter(const std::vector<std::string>& texts) const
    {
        std::ifstream runs(m_runs);
        std::unordered_map<std::string, std::string> running; // the shell's id, its arguments
        std::vector<std::string> ended;
        for (std::string line; std::getline(runs, line);) {
            std::istringstream words(line);
            std::string what, id;
            words >> what >> id;
            if (what == "start") {
                running[id] = line;
            } else if (auto run = running.find(id); run != running.end()) {
                ended.push_back(run->second);
                running.erase(run);
            }
        }
        return running.empty() && std::ranges::all_of(texts, [&](const std::string& text) {
            return std::ranges::any_of(ended, [&](const std::string& run) { return run.find(text) != std::string::npos; });
        });
    }

private:
    std::filesystem::path m_real;
    std::filesystem::path m_runs;
    std::filesystem::path m_program;
};

/** Whether the process ends within `limit`. */
bool endsWithin(vantor::testing::BackgroundProcess& process, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process.isRunning()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

/** Waits, up to a generous limit, until `holds` says so; false when the limit passes first. */
bool waitUntil(const std::function<bool()>& holds)
{
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60); !holds();) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** Whether `signal`, sent to `pid`, waits to be taken. */
bool signalPending(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        const bool pendingSet = line.starts_with("ShdPnd:") || line.starts_with("SigPnd:");
        if (pendingSet && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1)
            return true;
    }
    return false;
}

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

/**
 * The client's log made a FIFO: the client waits in opening it until the
 * test reads it. Once open() is called, what the client writes is read and
 * kept until close() (the client has ended), so that no write of its waits.
 */
class LogFifo {
public:
    explicit LogFifo(std::filesystem::path file)
        : m_file(std::move(file))
    {
        std::filesystem::create_directories(m_file.parent_path());
        std::filesystem::permissions(m_file.parent_path(), std::filesystem::perms::owner_all);
        if (::mkfifo(m_file.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
    }
    ~LogFifo() { close(); }
    LogFifo(const LogFifo&) = delete;
    LogFifo& operator=(const LogFifo&) = delete;

    void open()
    {
        m_reader = ::open(m_file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A writer of the test's own: the client opens the log twice, and a reader would find its end in between.
        m_writer = ::open(m_file.c_str(), O_WRONLY | O_CLOEXEC);
        ::fcntl(m_reader, F_SETFL, 0);
        m_thread = std::thread([this] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(m_reader, buffer, sizeof buffer)) > 0;)
                m_text.append(buffer, static_cast<std::size_t>(got));
        });
    }

    /** All the client wrote. */
    const std::string& close()
    {
        if (m_writer >= 0)
            ::close(std::exchange(m_writer, -1));
        if (m_thread.joinable())
            m_thread.join();
        if (m_reader >= 0)
            ::close(std::exchange(m_reader, -1));
        return m_text;
    }

private:
    std::filesystem::path m_file;
    int m_reader = -1;
    int m_writer = -1;
    std::thread m_thread;
    std::string m_text;
};

} // namespace

TEST(ClientSmoke, OpensItsMainWindowAndQuitsWithControlQ)
{
    vantor::testing::GitSandbox sandbox;
    const auto data = settledUserData(sandbox);
    XvfbSession x(sandbox.root());
    auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string(), "VANTOR_COLOR_MODE=dark" });

    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    const auto shot = paintedFrame(x, *window);
    ASSERT_TRUE(shot) << x.lastError << "\nclient: " << client->err() << " exit " << client->wait(std::chrono::seconds(5));
    EXPECT_EQ(shot->width, 960); // three quarters of the 1280x800 screen
    EXPECT_EQ(shot->height, 600);
    // Menu bar, toolbar and page: more than one surface colour, and not the black of an unpainted window.
    EXPECT_LT(largestColourShare(*shot), 0.95) << "the window shows more than a blank surface";
    EXPECT_LT(shareOf(*shot, 0x000000), 0.5);

    ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
    EXPECT_EQ(client->wait(), 0) << client->err();
    EXPECT_EQ(client->err(), "");
}

TEST(ClientSmoke, AClickGivesTheKeyboardBackAfterAnotherInstanceHadIt)
{
    // Xvfb runs no window manager: once another program's window had the X input
    // focus and closed, the keyboard belongs to no window until a client takes it.
    vantor::testing::GitSandbox sandbox;
    const auto data = settledUserData(sandbox);
    XvfbSession x(sandbox.root());
    auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string() });
    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    ASSERT_TRUE(paintedFrame(x, *window)) << x.lastError;

    // A second instance, run for the first time: its setup dialog takes the keyboard,
    // is closed, and the instance quits from the keyboard.
    auto second = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + sandbox.path("second").string() });
    auto setup = x.waitForWindow("^First-Run Setup$");
    ASSERT_TRUE(setup) << second->err();
    ASSERT_TRUE(x.pressKeys(*setup, "alt+F4"));
    const auto secondWindow = otherWindowNamed(x, "^Vantor$", *window);
    ASSERT_TRUE(secondWindow);
    ASSERT_TRUE(waitForInputFocus(x, *secondWindow)) << "the second instance took the keyboard back from its dialog";
    ASSERT_EQ(x.run({ "xdotool", "key", "ctrl+q" }).exitCode, 0);
    ASSERT_EQ(second->wait(), 0) << second->err();

    // A click on the first window, then keys typed to whichever window has the input focus.
    ASSERT_EQ(x.run({ "xdotool", "mousemove", "--sync", "--window", *window, "480", "590", "click", "1" }).exitCode, 0);
    ASSERT_EQ(x.run({ "xdotool", "key", "ctrl+q" }).exitCode, 0);
    EXPECT_EQ(client->wait(std::chrono::seconds(20)), 0) << "Ctrl+Q reached the clicked window\n" << client->err();
}

// The windows' class (X11 WM_CLASS), by which desktop entries, window rules
// and task bars know them, is the program's name, whether the user started
// the launcher or the client itself; a class the user named stays. The
// variables that name it are the client's alone: a git it runs (here the
// first-run setup's, asking the version of each git on PATH) sees one only
// where the user set it.
TEST(ClientSmoke, ItsWindowsAreOfTheClassVantorAndGitItRunsDoesNotInheritTheName)
{
    struct Case {
        const char* what;
        const char* program;
        std::string userClass; // SDL_VIDEO_X11_WMCLASS as the user set it; none when empty
        std::string windowClass;
        std::string gitSees; // SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS, each "-" where unset
    };
    const Case cases[] = {
        { "the launcher", "vantor", {}, "\"vantor\", \"vantor\"", "- -" },
        { "the client itself", "vantor-client", {}, "\"vantor\", \"vantor\"", "- -" },
        { "a class the user named", "vantor", "mine", "\"mine\", \"mine\"", "mine -" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vantor::testing::GitSandbox sandbox;
        const std::filesystem::path seen = sandbox.path("seen");
        const std::filesystem::path gitFolder = sandbox.path("path-git");
        vantor::testing::writeScript(gitFolder, "git",
            "echo \"${SDL_VIDEO_X11_WMCLASS--} ${SDL_VIDEO_WAYLAND_WMCLASS--}\" >> '" + seen.string() + "'\n"
            "exec '" + vantor::findExecutableOnPath("git").string() + "' \"$@\"\n");
        std::vector<std::string> environment { "XDG_DATA_HOME=" + sandbox.path("data").string(),
            "PATH=" + gitFolder.string() + ":" + std::getenv("PATH"), "SDL_VIDEO_WAYLAND_WMCLASS" };
        environment.push_back(c.userClass.empty() ? "SDL_VIDEO_X11_WMCLASS" : "SDL_VIDEO_X11_WMCLASS=" + c.userClass);
        XvfbSession x(sandbox.root());
        const auto program = vantorExecutable().parent_path() / c.program;
        auto client = x.start({ program.string() }, environment);

        // A first start: the setup's dialog over the main window, each a window of its own.
        const auto setup = x.waitForWindow("^First-Run Setup$");
        ASSERT_TRUE(setup) << client->err();
        const auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        for (const std::string& id : { *window, *setup }) {
            const auto property = x.run({ "xprop", "-id", id, "WM_CLASS" });
            EXPECT_EQ(property.out, "WM_CLASS(STRING) = " + c.windowClass + "\n") << property.err;
        }
        ASSERT_TRUE(waitUntil([&] { return !fileText(seen).empty(); })) << "the setup ran no git\n" << client->err();
        std::istringstream runs(fileText(seen));
        for (std::string run; std::getline(runs, run);)
            EXPECT_EQ(run, c.gitSees);

        ASSERT_TRUE(x.pressKeys(*setup, "alt+F4"));
        ASSERT_TRUE(waitForInputFocus(x, *window));
        ASSERT_EQ(x.run({ "xdotool", "key", "ctrl+q" }).exitCode, 0);
        EXPECT_EQ(client->wait(), 0) << client->err();
    }
}

TEST(ClientSmoke, WithoutADisplayItSaysSoAndFails)
{
    vantor::testing::GitSandbox sandbox;
    auto result = vantor::testing::runProcess({ vantorExecutable().string() }, sandbox.root(),
        { "DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME=" + sandbox.path("data").string() });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.starts_with("Error: cannot open a display")) << result.err;
}

// Checks of a path typed on a share that stopped answering wait in the
// kernel, where no signal ends them until the share answers. The client
// quits all the same, from the keyboard or on SIGTERM as from the keyboard,
// and its window leaves the screen with it.
TEST(ClientSmoke, QuitsWhileChecksWaitOnAHungShare)
{
    for (const bool terminated : { false, true }) {
        SCOPED_TRACE(terminated ? "SIGTERM" : "Ctrl+Q");
        vantor::testing::GitSandbox sandbox;
        const auto data = settledUserData(sandbox);
        XvfbSession x(sandbox.root());
        auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string() });
        vantor::testing::HungShare share; // made after the client, so ended before it whatever happens
        if (!share.unavailable().empty())
            GTEST_SKIP() << share.unavailable();
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        ASSERT_TRUE(paintedFrame(x, *window)) << x.lastError;

        // The Open page; the user pauses twice while typing a path on the share.
        ASSERT_TRUE(x.pressKeys(*window, "ctrl+o"));
        for (const std::string& typed : { (share.path() / "proj").string(), std::string("ect") }) {
            ASSERT_EQ(x.run({ "xdotool", "windowfocus", "--sync", *window, "type", typed }).exitCode, 0);
            ASSERT_TRUE(share.waitForHeldLookups(typed == "ect" ? 2 : 1)) << "the page did not check the path";
        }

        if (terminated)
            ASSERT_EQ(::kill(client->pid(), SIGTERM), 0);
        else
            ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
        const bool ended = endsWithin(*client, std::chrono::seconds(10));
        EXPECT_TRUE(ended) << "the client stayed while the share held its checks";
        if (ended) {
            EXPECT_NE(x.run({ "xdotool", "search", "--name", "^Vantor$" }).exitCode, 0) << "its window stayed on the screen";
        }
        share.stop(); // lets a client that stayed go, to be waited for
        EXPECT_EQ(client->wait(), 0) << client->err();
    }
}

// A repository whose folder stopped answering while it was open: the git
// runs of its pages wait in the kernel, where no signal ends them, not even
// the kill that ends them as the client goes. The client quits all the same,
// leaving them to end when the folder answers, and its window leaves the
// screen with it.
TEST(ClientSmoke, QuitsWhileGitWaitsOnARepositoryFolderThatStoppedAnswering)
{
    vantor::testing::GitSandbox sandbox;
    const auto data = settledUserData(sandbox);
    const std::filesystem::path repo = sandbox.path("project");
    const NotedGit git(sandbox.path("noted-git"), vantor::findExecutableOnPath("git"));
    vantor::SettingsStore(data / "vantor" / "vantor.db")
        .replaceGitInstallations({ { .path = git.program().string(), .is_primary = true } });
    XvfbSession x(sandbox.root());
    auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string() });
    vantor::testing::HungShare share; // made after the client, so ended before it whatever happens
    if (!share.unavailable().empty())
        GTEST_SKIP() << share.unavailable();
    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    ASSERT_TRUE(paintedFrame(x, *window)) << x.lastError;

    // Opened from the Open page; then its folder goes to the share, and the history is read again.
    ASSERT_TRUE(x.pressKeys(*window, "ctrl+o"));
    ASSERT_EQ(x.run({ "xdotool", "windowfocus", "--sync", *window, "type", repo.string() }).exitCode, 0);
    // "Open repository", at the right of the page's foot.
    ASSERT_EQ(x.run({ "xdotool", "mousemove", "--sync", "--window", *window, "844", "554", "click", "1" }).exitCode, 0);
    ASSERT_TRUE(x.waitForWindow("project$")) << "the repository did not open\n" << client->err();
    // The window is named as the load starts: its runs, the history's and HEAD's details' last, end before the
    // folder moves, or some would read the share and the reload would find the repository still loading.
    bool loaded = false;
    for (int look = 0; look < 6000 && !loaded; ++look) {
        loaded = git.quietAfter({ "status --porcelain", "tag --sort=-creatordate", "stash list", "--unified=3" });
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(loaded) << "the repository's load did not end\n" << client->err();
    std::filesystem::rename(repo, sandbox.path("project.kept")); // the sandbox takes both away
    std::filesystem::create_directory_symlink(share.path() / "gone" / "project", repo);
    ASSERT_TRUE(x.pressKeys(*window, "ctrl+r"));
    ASSERT_TRUE(share.waitForHeldLookups(1)) << "no git reached the share";
    // The reload's runs, each killed as the client goes: a few seconds' wait for each would hold the quit.
    std::size_t waiting = 0;
    for (int look = 0; look < 3000 && waiting < 6; ++look) {
        waiting = vantor::testing::processesRunningWith({ git.real().string(), "-C", repo.string() }).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(waiting, 6u) << "the history's reload did not wait on the share";

    ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
    const bool ended = endsWithin(*client, std::chrono::seconds(10));
    EXPECT_TRUE(ended) << "the client stayed while " << waiting << " git runs waited on the share";
    if (ended) {
        EXPECT_NE(x.run({ "xdotool", "search", "--name", "project$" }).exitCode, 0) << "its window stayed on the screen";
    }
    share.stop(); // lets a client that stayed go, to be waited for
    EXPECT_EQ(client->wait(), 0) << client->err();
}

// A logout or a shutdown sends SIGTERM, a closed terminal SIGHUP, Ctrl+C in
// it SIGINT: the client quits as Ctrl+Q quits it. Here a git it runs waits
// in a clean filter that ignores SIGTERM, and a change to the settings waits
// for the database, which another program holds. The client saves the
// change, ends its runs with everything they started, and exits with 0.
TEST(ClientSmoke, QuitsOnTheSignalsOfALogoutOrAClosedTerminalAsOnControlQ)
{
    for (const int signal : { SIGTERM, SIGHUP, SIGINT }) {
        SCOPED_TRACE(sigabbrev_np(signal));
        vantor::testing::GitSandbox sandbox;
        const auto data = settledUserData(sandbox);
        const std::filesystem::path repo = sandbox.path("project");
        const std::filesystem::path holding = sandbox.path("holding");
        std::filesystem::create_directories(holding);
        const vantor::testing::LeftGroupsKiller leftovers(holding);
        const auto filter = vantor::testing::writeScript(sandbox.path("filter"), "hold",
            "exec 2>>\"$0.log\"\n"
            "trap '' TERM\n"
            "touch '" + holding.string() + "'/$$\n"
            "while :; do sleep 0.05; done\n");
        sandbox.git(repo, { "config", "filter.hold.clean", filter.string() });
        sandbox.writeFile(repo, ".git/info/attributes", "a.txt filter=hold\n");
        sandbox.writeFile(repo, "a.txt", "b\n"); // as long as before: git reads it again to tell
        const auto database = data / "vantor" / "vantor.db";
        XvfbSession x(sandbox.root());
        auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string() });
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        ASSERT_TRUE(paintedFrame(x, *window)) << x.lastError;

        // Opened from the Open page while another program holds the database: the recent list waits.
        vantor::testing::HeldDatabase held(database);
        ASSERT_TRUE(x.pressKeys(*window, "ctrl+o"));
        ASSERT_EQ(x.run({ "xdotool", "windowfocus", "--sync", *window, "type", repo.string() }).exitCode, 0);
        ASSERT_EQ(x.run({ "xdotool", "mousemove", "--sync", "--window", *window, "844", "554", "click", "1" }).exitCode, 0);
        ASSERT_TRUE(x.waitForWindow("project$")) << "the repository did not open\n" << client->err();
        const auto kept = [&] {
            for (const auto& entry : std::filesystem::directory_iterator(database.parent_path()))
                if (entry.path().filename().string().starts_with("vantor.db.unsaved-") && entry.file_size() > 0)
                    return true;
            return false;
        };
        bool waiting = false;
        for (int look = 0; look < 6000 && !waiting; ++look) {
            waiting = kept() && !std::filesystem::is_empty(holding);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(waiting) << "no change waited for the database, or no git in the filter\n" << client->err();
        const std::vector<pid_t> groups = vantor::testing::groupsOfPidsNamedIn(holding);

        ASSERT_EQ(::kill(client->pid(), signal), 0);
        held.release();
        const bool ended = endsWithin(*client, std::chrono::seconds(30));
        EXPECT_TRUE(ended) << "the client stayed";
        EXPECT_EQ(client->wait(), 0) << client->err();
        if (ended) {
            EXPECT_NE(x.run({ "xdotool", "search", "--name", "project$" }).exitCode, 0) << "its window stayed on the screen";
        }
        for (pid_t group : groups)
            EXPECT_TRUE(vantor::testing::groupEnds(group)) << "what its git started outlived the client";
        const auto rows = held.recentRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NE(rows.front().lastOpened, "2026-01-01T00:00:00Z") << "the opening was not saved";
        EXPECT_FALSE(kept()) << "a change was left for the next start";
    }
}

// Started with SIGHUP ignored (nohup), the client leaves it ignored: a
// terminal that closes does not end it. SIGTERM still quits it.
TEST(ClientSmoke, ASignalItWasStartedWithIgnoredStaysIgnored)
{
    vantor::testing::GitSandbox sandbox;
    const auto data = settledUserData(sandbox);
    XvfbSession x(sandbox.root());
    auto client = x.start({ "sh", "-c", "trap '' HUP; exec \"$0\"", vantorExecutable().string() },
        { "XDG_DATA_HOME=" + data.string() });
    auto window = x.waitForWindow("^Vantor$");
    ASSERT_TRUE(window) << client->err();
    ASSERT_TRUE(paintedFrame(x, *window)) << x.lastError;

    // A signal taken is told in the log as the client takes it, before it quits.
    ASSERT_EQ(::kill(client->pid(), SIGHUP), 0);
    ASSERT_EQ(::kill(client->pid(), SIGTERM), 0);
    EXPECT_EQ(client->wait(), 0) << client->err();
    std::ifstream logFile(data / "vantor" / "vantor.log");
    const std::string log { std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>() };
    EXPECT_NE(log.find("QuitSignals: SIGTERM"), std::string::npos) << log;
    EXPECT_EQ(log.find("QuitSignals: SIGHUP"), std::string::npos) << "SIGHUP was taken";
}

// A logout, a closed terminal or Ctrl+C may come at any moment of a start,
// here a first one, which asks for the first-run setup before the window's
// loop runs: the client quits as Ctrl+Q quits it, with 0, nothing waits for
// an answer, and a setup nobody answered, shown or not, waits for the next
// start, which shows it. The
// client is held where the test can see it wait: in the dynamic loader,
// before any code of its own has run (an audit library named for the test),
// among the libraries' initialisers, before main (a library preloaded for the
// test), and in opening its log (a FIFO), once the setup is asked for; then
// it is signalled once its log has begun, and while the setup shows.
TEST(ClientSmoke, ASignalAtAnyMomentOfAFirstStartQuitsAsControlQDoes)
{
    enum class Moment { loaderMaps, librariesInitialise, logOpens, logBegun, setupShows };
    struct Case {
        Moment moment;
        const char* what;
    };
    const Case cases[] = {
        { Moment::loaderMaps, "as the dynamic loader maps its libraries" },
        { Moment::librariesInitialise, "among the libraries' initialisers" },
        { Moment::logOpens, "as it opens its log, the setup asked for" },
        { Moment::logBegun, "once its log has begun" },
        { Moment::setupShows, "while the setup shows" },
    };
    for (const Case& c : cases) {
        for (const int signal : { SIGTERM, SIGHUP, SIGINT }) {
            SCOPED_TRACE(std::string(c.what) + ", " + sigabbrev_np(signal));
            vantor::testing::GitSandbox sandbox;
            const auto data = sandbox.path("data");
            const auto log = data / "vantor" / "vantor.log";
            std::vector<std::string> environment { "XDG_DATA_HOME=" + data.string() };
            const auto hold = sandbox.path("hold");
            if (c.moment == Moment::loaderMaps) {
                ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
                environment.push_back("LD_AUDIT=" + (vantorExecutable().parent_path() / "vantor-loader-hold.so").string());
                environment.push_back("VANTOR_TEST_LOADER_HOLD=" + hold.string());
            }
            if (c.moment == Moment::librariesInitialise) {
                ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
                environment.push_back("LD_PRELOAD=" + (vantorExecutable().parent_path() / "vantor-start-hold.so").string());
                environment.push_back("VANTOR_TEST_START_HOLD=" + hold.string());
            }
            std::optional<LogFifo> logFifo;
            if (c.moment == Moment::logOpens)
                logFifo.emplace(log);
            XvfbSession x(sandbox.root());
            auto client = x.start({ vantorExecutable().string() }, environment);
            const pid_t pid = client->pid();

            switch (c.moment) {
            case Moment::loaderMaps:
            case Moment::librariesInitialise:
            case Moment::logOpens:
                ASSERT_TRUE(waitUntil([&] { return vantor::testing::waitsToOpenAFifo(pid) || !client->isRunning(); }));
                break;
            case Moment::logBegun:
                ASSERT_TRUE(waitUntil([&] {
                    return fileText(log).find("[INFO]: Log level: info") != std::string::npos || !client->isRunning();
                }));
                break;
            case Moment::setupShows:
                ASSERT_TRUE(x.waitForWindow("^First-Run Setup$")) << client->err();
                break;
            }
            ASSERT_TRUE(client->isRunning()) << client->err();
            ASSERT_EQ(::kill(pid, signal), 0);
            if (c.moment == Moment::loaderMaps || c.moment == Moment::librariesInitialise) {
                // Blocked before the client's libraries load, it waits to be taken once main runs.
                ASSERT_TRUE(waitUntil([&] { return signalPending(pid, signal) || !client->isRunning(); }));
                vantor::testing::releaseFifoReaders(hold);
            } else if (c.moment == Moment::logOpens) {
                // Taken while start-up waits for its log, with the setup asked for and not shown yet.
                ASSERT_TRUE(waitUntil([&] { return !signalPending(pid, signal) || !client->isRunning(); }));
                logFifo->open();
            }

            EXPECT_TRUE(endsWithin(*client, std::chrono::seconds(60))) << "the client stayed";
            EXPECT_EQ(client->wait(), 0) << client->err();
            EXPECT_NE(x.run({ "xdotool", "search", "--name", "^(Vantor|First-Run Setup)$" }).exitCode, 0)
                << "a window stayed on the screen";
            const std::string logged = logFifo ? logFifo->close() : fileText(log);
            if (c.moment == Moment::logBegun) {
                const std::string taken = std::string("QuitSignals: SIG") + sigabbrev_np(signal) + " from process";
                EXPECT_NE(logged.find(taken), std::string::npos) << logged;
            }
            EXPECT_FALSE(vantor::SettingsStore(data / "vantor" / "vantor.db").firstRunComplete())
                << "a setup nobody answered counted as done";
            if (c.moment == Moment::setupShows && signal == SIGTERM) {
                auto next = x.start({ vantorExecutable().string() }, environment);
                EXPECT_TRUE(x.waitForWindow("^First-Run Setup$")) << "the next start did not ask\n" << next->err();
                ASSERT_EQ(::kill(next->pid(), SIGTERM), 0);
                EXPECT_EQ(next->wait(), 0) << next->err();
            }
        }
    }
}

// A crash left a report: the next start asks whether crash reports may be
// sent. A logout (SIGTERM) while the question shows is no answer: nothing is
// stored, and the start after asks again, where an answer (the box closed:
// no) is stored, and the report counts as seen.
TEST(ClientSmoke, ASignalWhileTheCrashReportQuestionShowsLeavesItForTheNextStart)
{
    vantor::testing::GitSandbox sandbox;
    const auto data = settledUserData(sandbox);
    const auto reports = data / "vantor" / "crashes" / "pending";
    std::filesystem::create_directories(reports);
    std::ofstream(reports / "0.crash") << "report";
    const auto database = data / "vantor" / "vantor.db";
    XvfbSession x(sandbox.root());
    for (const bool signalled : { true, false }) {
        SCOPED_TRACE(signalled ? "SIGTERM while it shows" : "closed");
        auto client = x.start({ vantorExecutable().string() }, { "XDG_DATA_HOME=" + data.string() });
        auto window = x.waitForWindow("^Vantor$");
        ASSERT_TRUE(window) << client->err();
        auto question = x.waitForWindow("^Send crash reports\\?$");
        ASSERT_TRUE(question) << "not asked\n" << client->err();
        if (signalled) {
            ASSERT_EQ(::kill(client->pid(), SIGTERM), 0);
        } else {
            ASSERT_TRUE(x.pressKeys(*question, "alt+F4"));
            // The window takes keys again once the question has gone.
            ASSERT_TRUE(waitUntil([&] {
                return x.run({ "xdotool", "search", "--onlyvisible", "--name", "^Send crash reports\\?$" }).exitCode != 0;
            }));
            ASSERT_TRUE(x.pressKeys(*window, "ctrl+q"));
        }
        EXPECT_EQ(client->wait(), 0) << client->err();
        vantor::SettingsStore settings(database);
        EXPECT_EQ(settings.getSetting("crash.uploadConsent"), signalled ? std::nullopt : std::optional<std::string>("0"));
        EXPECT_EQ(settings.crashLastSeenReportCount(), signalled ? 0 : 1);
    }
}
