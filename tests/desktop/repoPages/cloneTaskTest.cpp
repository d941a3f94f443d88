#include "desktop/repoPages/cloneTask.h"

#include "common/threadPool.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"

#include "tests/support/authHttpServer.h"
#include "tests/support/checkoutStop.h"
#include "tests/support/gitTest.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/process.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <csignal>
#include <fstream>

using namespace vantor::desktop;
namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    std::exception_ptr failure;
    int exitCode = -1;
    std::string errorText;
    bool repositoryKept = false;
};

/**
 * Runs clones on a real worker pool and plays the UI thread itself: the
 * callbacks land on an io_context that the test thread runs.
 */
class CloneTaskTest : public vantor::testing::GitTest {
protected:
    CloneTaskTest()
    {
        // Submodules over file:// are refused by default; only these tests allow it.
        sandbox.git(sandbox.root(), { "config", "--global", "protocol.file.allow", "always" });
    }

    std::shared_ptr<CloneTask> start(const CloneArgs& args)
    {
        CloneTask::Callbacks callbacks;
        callbacks.progress = [this](int percent) { progress.push_back(percent); };
        callbacks.finished = [this](std::exception_ptr failure, int exitCode, std::string errorText, bool repositoryKept) {
            outcome = Outcome { failure, exitCode, std::move(errorText), repositoryKept };
        };
        return CloneTask::start(args, pool.nextExecutor(), ui.get_executor(), std::move(callbacks));
    }

    /** Runs the UI loop until the clone has finished (or a generous time has passed). */
    Outcome waitForFinish(std::chrono::seconds safetyNet = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + safetyNet;
        while (!outcome && std::chrono::steady_clock::now() < deadline) {
            ui.restart();
            ui.run_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(outcome) << "the clone did not finish";
        return outcome.value_or(Outcome {});
    }

    CloneArgs argsFor(const std::string& url, std::string_view folder)
    {
        CloneArgs args;
        args.gitExecutable = findGitExecutable(nullptr);
        args.url = url;
        args.destination = sandbox.path(folder);
        return args;
    }

    /** A bare repository with a few commits on main and a branch "topic". */
    fs::path makeRemote(std::string_view name)
    {
        const auto work = sandbox.makeRepo(std::string(name) + "-work");
        sandbox.makeCommits(work, 3);
        sandbox.branch(work, "topic");
        sandbox.checkout(work, "topic");
        sandbox.commitFile(work, "topic.txt", "on topic\n", "topic work");
        sandbox.checkout(work, "main");
        const auto bare = sandbox.path(std::string(name) + ".git");
        sandbox.git(sandbox.root(), { "clone", "--bare", "-q", work.string(), bare.string() });
        return bare;
    }

    static std::string fileUrl(const fs::path& path) { return "file://" + path.string(); }

    /** Runs the UI loop until `done` (or a generous time has passed). */
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            ui.restart();
            ui.run_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    boost::asio::io_context ui;
    vantor::ThreadPool pool { 2 };
    std::vector<int> progress;
    std::optional<Outcome> outcome;
};

void expectIncreasing(const std::vector<int>& values)
{
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LT(values[i - 1], values[i]) << "at " << i;
}

} // namespace

TEST_F(CloneTaskTest, ClonesWithGrowingProgress)
{
    const auto remote = makeRemote("plain");
    auto args = argsFor(fileUrl(remote), "clone");
    args.userName = "Ann Lee";
    args.userEmail = "ann@example.org";
    start(args);
    const auto result = waitForFinish();
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errorText, "");
    ASSERT_FALSE(progress.empty());
    expectIncreasing(progress);
    EXPECT_GT(progress.front(), 0);
    EXPECT_LE(progress.back(), 100); // git shows the checkout phase only when it takes a while
    EXPECT_EQ(sandbox.headId(args.destination), sandbox.revParse(remote, "main"));
    EXPECT_EQ(sandbox.git(args.destination, { "config", "user.name" }), "Ann Lee\n"); // kept in the new repository
    EXPECT_EQ(sandbox.git(args.destination, { "config", "user.email" }), "ann@example.org\n");
}

TEST_F(CloneTaskTest, ShallowCloneOfABranch)
{
    const auto remote = makeRemote("branchy");
    auto args = argsFor(fileUrl(remote), "shallow");
    args.branch = "topic";
    args.shallow = true;
    start(args);
    const auto result = waitForFinish();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(sandbox.git(args.destination, { "rev-parse", "--abbrev-ref", "HEAD" }), "topic\n");
    EXPECT_EQ(sandbox.git(args.destination, { "rev-list", "--count", "HEAD" }), "1\n");
    EXPECT_EQ(sandbox.headId(args.destination), sandbox.revParse(remote, "topic"));
}

TEST_F(CloneTaskTest, ClonesSubmodules)
{
    const auto library = makeRemote("library");
    const auto app = sandbox.makeRepo("app-work");
    sandbox.commitFile(app, "main.c", "int main() {}\n", "app");
    sandbox.git(app, { "submodule", "add", "-q", fileUrl(library), "lib" });
    sandbox.commitAll(app, "add library");
    const auto bare = sandbox.path("app.git");
    sandbox.git(sandbox.root(), { "clone", "--bare", "-q", app.string(), bare.string() });

    for (const bool recurse : { false, true }) {
        SCOPED_TRACE(recurse);
        progress.clear();
        outcome.reset();
        auto args = argsFor(fileUrl(bare), recurse ? "with-submodules" : "without-submodules");
        args.recurseSubmodules = recurse;
        start(args);
        const auto result = waitForFinish();
        EXPECT_EQ(result.exitCode, 0);
        expectIncreasing(progress);
        EXPECT_EQ(fs::exists(args.destination / "lib" / ".git"), recurse);
        if (recurse) {
            EXPECT_EQ(sandbox.headId(args.destination / "lib"), sandbox.revParse(library, "main"));
            EXPECT_GT(progress.back(), 50); // the submodule's share was reached
        }
    }
}

TEST_F(CloneTaskTest, ASubmoduleThatFailsKeepsTheMainRepositoryAndIsNamedWithItsReason)
{
    const auto library = makeRemote("library");
    const auto app = sandbox.makeRepo("app-work");
    sandbox.commitFile(app, "main.c", "int main() {}\n", "app");
    sandbox.git(app, { "submodule", "add", "-q", fileUrl(library), "lib" });
    sandbox.git(app, { "submodule", "add", "-q", fileUrl(library), "vendor/good" });
    // The first submodule's URL leads nowhere; the second still comes.
    const auto missing = sandbox.path("gone.git");
    sandbox.git(app, { "config", "-f", ".gitmodules", "submodule.lib.url", fileUrl(missing) });
    sandbox.commitAll(app, "add the libraries");
    const auto bare = sandbox.path("app.git");
    sandbox.git(sandbox.root(), { "clone", "--bare", "-q", app.string(), bare.string() });

    auto args = argsFor(fileUrl(bare), "app");
    args.recurseSubmodules = true;
    start(args);
    const auto result = waitForFinish();
    EXPECT_FALSE(result.failure);
    EXPECT_NE(result.exitCode, 0) << "git reports the failure";
    EXPECT_TRUE(result.repositoryKept);
    EXPECT_EQ(result.errorText, "submodule 'lib' failed: '" + missing.string() + "' does not appear to be a git repository");
    EXPECT_EQ(sandbox.headId(args.destination), sandbox.headId(app)) << "the main repository is whole";
    EXPECT_EQ(sandbox.git(args.destination, { "status", "--porcelain", "--ignore-submodules=all" }), "");
    EXPECT_EQ(sandbox.headId(args.destination / "vendor/good"), sandbox.revParse(library, "main"));
}

TEST_F(CloneTaskTest, CredentialsReachGitButStayOutOfTheRepository)
{
    const auto remote = makeRemote("private");
    sandbox.git(remote, { "update-server-info" }); // served over git's dumb HTTP protocol
    vantor::testing::AuthHttpServer server(sandbox.root(), "Basic YW5uOnMzY3IzdA=="); // ann:s3cr3t
    auto args = argsFor(server.url() + "/private.git", "private");
    args.username = "ann";
    args.password = "s3cr3t";
    start(args);
    const auto result = waitForFinish();
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.exitCode, 0) << result.errorText;
    EXPECT_GE(server.unauthorizedRequests(), 1); // git was asked, and answered through askpass
    EXPECT_GT(server.servedRequests(), 0);
    EXPECT_EQ(sandbox.headId(args.destination), sandbox.revParse(remote, "main"));
    EXPECT_EQ(sandbox.git(args.destination, { "config", "remote.origin.url" }), server.url() + "/private.git\n");
    for (const auto& entry : fs::recursive_directory_iterator(args.destination / ".git")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(contents.find("s3cr3t"), std::string::npos) << entry.path();
    }
}

TEST_F(CloneTaskTest, ARedirectToAnotherServerNeverReceivesTheCredentials)
{
    const auto remote = makeRemote("private");
    sandbox.git(remote, { "update-server-info" });
    // Both on 127.0.0.1: another port is another server. The thief would accept them.
    vantor::testing::AuthHttpServer thief(sandbox.root(), "Basic YW5uOnMzY3IzdA==");
    vantor::testing::AuthHttpServer typed(sandbox.root(), "Basic YW5uOnMzY3IzdA==");
    typed.redirectTo(thief.url());
    auto args = argsFor(typed.url() + "/private.git", "redirected");
    args.username = "ann";
    args.password = "s3cr3t";
    start(args);
    const auto result = waitForFinish();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_GE(thief.unauthorizedRequests(), 1); // git did follow the redirect and was challenged there
    EXPECT_EQ(thief.requestsWithCredentials(), 0);
    EXPECT_EQ(thief.servedRequests(), 0);
    EXPECT_FALSE(fs::exists(args.destination));
}

TEST_F(CloneTaskTest, WrongCredentialsAreAnAuthenticationFailure)
{
    const auto remote = makeRemote("private");
    sandbox.git(remote, { "update-server-info" });
    vantor::testing::AuthHttpServer server(sandbox.root(), "Basic YW5uOnMzY3IzdA==");
    auto args = argsFor(server.url() + "/private.git", "refused");
    args.username = "ann";
    args.password = "wrong";
    start(args);
    const auto result = waitForFinish();
    EXPECT_EQ(result.exitCode, 128);
    EXPECT_TRUE(isAuthenticationFailure(result.errorText)) << result.errorText;
    EXPECT_TRUE(result.errorText.starts_with("fatal: ")); // authentication lines are kept whole
    EXPECT_FALSE(fs::exists(args.destination));
}

TEST_F(CloneTaskTest, FailureKeepsGitsErrorLineAndLeavesNoFolder)
{
    auto args = argsFor(fileUrl(sandbox.path("no-such-remote.git")), "failed");
    start(args);
    const auto result = waitForFinish();
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.exitCode, 128);
    // git's last error line, without its "fatal: " prefix.
    EXPECT_EQ(result.errorText, "Could not read from remote repository.");
    EXPECT_FALSE(fs::exists(args.destination));
}

// A post-checkout hook of the user's that writes megabytes of warnings holds
// the clone only as long as it runs: the clone is made, where git was stopped
// past 4 MiB of error output and the folder removed.
TEST_F(CloneTaskTest, AHookWritingMegabytesOfWarningsLetsTheCloneBeMade)
{
    const fs::path remote = makeRemote("remote");
    auto args = argsFor(fileUrl(remote), "warned");
    const fs::path hooks = sandbox.path("hooks");
    sandbox.git(sandbox.root(), { "config", "--global", "core.hooksPath", hooks.string() });
    vantor::testing::writeScript(hooks, "post-checkout",
                                 vantor::testing::writingWarnings(6 * vantor::testing::mebibyte)
                                     + "echo 'post-checkout: 3 warnings' >&2\n");
    start(args);
    const auto result = waitForFinish(std::chrono::minutes(4));
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errorText, "");
    ASSERT_TRUE(fs::exists(args.destination / ".git"));
    EXPECT_EQ(sandbox.revParse(args.destination, "HEAD"), sandbox.revParse(remote, "main"));
}

TEST_F(CloneTaskTest, CancelStopsGitAndLeavesNoFolder)
{
    // A server that completes connections but never answers: git waits half-way, its folder made.
    asio::io_context network;
    asio::ip::tcp::acceptor silent(network, { asio::ip::make_address("127.0.0.1"), 0 });
    const auto url = "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/repo.git";
    auto args = argsFor(url, "cancelled");
    auto task = start(args);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((task->gitProcessId() == 0 || !fs::exists(args.destination)) && std::chrono::steady_clock::now() < deadline) {
        ui.restart();
        ui.run_for(std::chrono::milliseconds(10));
    }
    const pid_t git = task->gitProcessId();
    ASSERT_GT(git, 0);
    ASSERT_TRUE(fs::exists(args.destination));

    task->cancel();
    const auto result = waitForFinish();
    EXPECT_TRUE(result.failure);
    EXPECT_EQ(result.errorText, "Stopped");
    EXPECT_FALSE(fs::exists(args.destination));
    EXPECT_TRUE(vantor::testing::processEnds(git, std::chrono::milliseconds(0))) << "git still runs";
    // Nor is it left a zombie: it is reaped once what is left of its group, its helpers, is killed.
    EXPECT_TRUE(vantor::testing::childReaped(git));
    EXPECT_EQ(task->gitProcessId(), 0);
    task->cancel(); // after the end: nothing happens
}

// The empty folder the user gave the clone is theirs: a cancel keeps it, empty.
TEST_F(CloneTaskTest, CancelKeepsTheEmptyFolderTheUserMadeEmpty)
{
    asio::io_context network;
    asio::ip::tcp::acceptor silent(network, { asio::ip::make_address("127.0.0.1"), 0 });
    const auto url = "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/repo.git";
    auto args = argsFor(url, "mine");
    fs::create_directories(args.destination);
    auto task = start(args);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((task->gitProcessId() == 0 || !fs::exists(args.destination / ".git")) && std::chrono::steady_clock::now() < deadline) {
        ui.restart();
        ui.run_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(args.destination / ".git"));

    task->cancel();
    const auto result = waitForFinish();
    EXPECT_TRUE(result.failure || result.exitCode != 0);
    ASSERT_TRUE(fs::is_directory(args.destination)) << "the user's folder stays";
    EXPECT_TRUE(fs::is_empty(args.destination));
}

// A clone that fails or is cancelled takes out of the folder only what its
// checkout wrote: what another program wrote into the checkout's folders
// meanwhile, or put in place of one of its files, stays with the folders
// holding it, in a folder the clone made and in the empty one the user gave
// it; the checkout's other files, its folders left empty and the repository go.
// Stopped after the checkout git has written its index; stopped midway, none.
TEST_F(CloneTaskTest, AFailedOrCancelledCloneTakesOutOnlyWhatItsCheckoutWrote)
{
    using vantor::testing::CheckoutStop;
    const fs::path work = vantor::testing::makeRepositoryToCheckOut(sandbox, "stoppable");
    const fs::path remote = sandbox.path("stoppable.git");
    sandbox.git(sandbox.root(), { "clone", "--bare", "-q", work.string(), remote.string() });
    enum class End { failed, cancelled, killed };
    struct Case {
        const char* what;
        CheckoutStop stop;
        End end;
    };
    const Case cases[] = {
        { "failed after its checkout", CheckoutStop::afterCheckout, End::failed }, // its post-checkout hook failed
        { "cancelled after its checkout", CheckoutStop::afterCheckout, End::cancelled },
        { "killed midway through its checkout", CheckoutStop::midway, End::killed },
        { "cancelled midway through its checkout", CheckoutStop::midway, End::cancelled },
    };
    int run = 0;
    for (const Case& c : cases) {
        for (const bool usersFolder : { false, true }) {
            SCOPED_TRACE(std::string(c.what) + (usersFolder ? ", into the user's empty folder" : ", into a folder it made"));
            const fs::path stops = sandbox.path("stops");
            vantor::testing::stopEveryCheckout(sandbox, c.stop, stops);
            outcome.reset();
            const auto args = argsFor(fileUrl(remote), "clone-" + std::to_string(++run));
            if (usersFolder)
                fs::create_directories(args.destination);
            auto task = start(args);
            ASSERT_TRUE(waitUntil([&] { return fs::exists(stops / "stopped"); }));
            ASSERT_TRUE(fs::exists(args.destination / "lib/util/helper.c")) << "the checkout has written its files";
            EXPECT_EQ(fs::exists(args.destination / ".git/index"), c.stop == CheckoutStop::afterCheckout);

            vantor::testing::writeAsAnotherProgram(args.destination);
            if (c.end == End::cancelled) {
                task->cancel();
            } else {
                if (c.end == End::killed)
                    ::kill(task->gitProcessId(), SIGKILL); // as the out-of-memory killer ends it
                std::ofstream(stops / "go").flush();
            }
            const auto result = waitForFinish();
            EXPECT_TRUE(result.failure || result.exitCode != 0);
            EXPECT_FALSE(result.repositoryKept);
            const bool left = fs::is_directory(args.destination);
            EXPECT_TRUE(left) << "the folder holds another program's files";
            if (left) {
                EXPECT_EQ(vantor::testing::pathsBelow(args.destination), vantor::testing::anotherProgramsPaths);
                std::ifstream readme(args.destination / "README");
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(readme), {}), "theirs\n") << "the other program's README stays";
            }
        }
    }
}

// A clone cancelled while it checks out a submodule takes back the
// submodule's files too, and only those it wrote: the main repository's
// checkout was done, the submodule's stopped midway.
TEST_F(CloneTaskTest, ACancelledCloneTakesOutOfASubmoduleOnlyWhatItsCheckoutWrote)
{
    const fs::path library = vantor::testing::makeRepositoryToCheckOut(sandbox, "library");
    const fs::path libraryRemote = sandbox.path("library.git");
    sandbox.git(sandbox.root(), { "clone", "--bare", "-q", library.string(), libraryRemote.string() });
    const fs::path app = sandbox.makeRepo("app");
    sandbox.commitFile(app, "main.c", "int main() {}\n", "app");
    sandbox.git(app, { "submodule", "add", "-q", fileUrl(libraryRemote), "lib" });
    sandbox.commitAll(app, "add the library");
    const fs::path remote = sandbox.path("app.git");
    sandbox.git(sandbox.root(), { "clone", "--bare", "-q", app.string(), remote.string() });
    const fs::path stops = sandbox.path("stops");
    vantor::testing::stopEveryCheckout(sandbox, vantor::testing::CheckoutStop::midway, stops);

    auto args = argsFor(fileUrl(remote), "app-clone");
    args.recurseSubmodules = true;
    fs::create_directories(args.destination);
    auto task = start(args);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(stops / "stopped"); }));
    ASSERT_TRUE(fs::exists(args.destination / "main.c"));
    ASSERT_TRUE(fs::exists(args.destination / "lib/lib/util/helper.c")) << "the submodule's checkout has begun";
    vantor::testing::writeAsAnotherProgram(args.destination / "lib");
    task->cancel();
    const auto result = waitForFinish();
    EXPECT_TRUE(result.failure);
    ASSERT_TRUE(fs::is_directory(args.destination));
    EXPECT_EQ(vantor::testing::pathsBelow(args.destination),
              (std::vector<std::string> { "lib", "lib/README", "lib/docs", "lib/docs/extra.md", "lib/src", "lib/src/mine.c" }));
}

TEST_F(CloneTaskTest, CancelBeforeGitStartsLeavesNothing)
{
    auto args = argsFor(fileUrl(makeRemote("early")), "early");
    // Both on the worker: the cancel is queued behind the start.
    auto task = start(args);
    task->cancel();
    const auto result = waitForFinish();
    if (result.failure) {
        EXPECT_FALSE(fs::exists(args.destination));
    } else {
        EXPECT_EQ(result.exitCode, 0); // the clone was quicker than the cancel
    }
}

TEST_F(CloneTaskTest, LinesFromTwoReadersAreTakenOneAtATime)
{
    // git's two output readers may run on two workers; the line handler must not mix their lines.
    CloneTask::Callbacks callbacks;
    std::vector<int> seen;
    callbacks.progress = [&](int percent) { seen.push_back(percent); };
    callbacks.finished = [](std::exception_ptr, int, std::string, bool) {};
    CloneTask task(pool.nextExecutor(), ui.get_executor(), false, callbacks);
    auto feed = [&task](int from) {
        for (int i = from; i <= 100; i += 2)
            task.handleLine("Receiving objects: " + std::to_string(i) + "% (" + std::to_string(i) + "/100)");
    };
    std::thread even(feed, 0);
    std::thread odd(feed, 1);
    even.join();
    odd.join();
    ui.run();
    expectIncreasing(seen);
    EXPECT_EQ(seen.back(), 70);
}
