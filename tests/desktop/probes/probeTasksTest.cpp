/*
 * Runs the first-run probes against real git, ssh and gpg programs in a sandboxed home and checks
 * their results, log lines and side effects. ResolveGitPathsProbe puts the git paths it finds into
 * a shared context, and the git probes after it read them there, so the order of a scan matters.
 * Helpers run one probe, a whole scan or a probe that is cancelled midway; others build keys,
 * agents and GnuPG homes. Snapshots of folders and processes show that a scan changes nothing, and
 * some tests pass the results on to storeProbeResults.
 */
#include "desktop/probes/probeTasks.h"

#include "foundation/settingsStore.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/probes/probeResults.h"

#include "tests/support/coroutineRunner.h"
#include "tests/support/gitTest.h"
#include "tests/support/logCapture.h"
#include "tests/support/scopedEnvironment.h"
#include "tests/desktop/probes/cancelWhen.h"
#include "tests/support/gitTestHelpers.h"
#include "tests/support/process.h"
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

using namespace vantor::desktop;
using vantor::testing::runProcess;
using vantor::testing::runSync;
using Result = ProbeTask::Result;
namespace fs = std::filesystem;

namespace {

/** A real ssh-agent listening on a socket of the sandbox; SSH_AUTH_SOCK names it while the object lives. */
class SshAgent {
public:
    // The agent goes into the background by itself, so its pid has to be taken from the shell text
    // it prints, such as "SSH_AGENT_PID=4711; export SSH_AGENT_PID;". Throws when it did not
    // start, before the environment is touched.
    explicit SshAgent(const fs::path& socket)
    {
        const auto started = runProcess({ "ssh-agent", "-a", socket.string() });
        const auto at = started.out.find("SSH_AGENT_PID=");
        if (started.exitCode != 0 || at == std::string::npos)
            throw std::runtime_error("ssh-agent did not start: " + started.err);
        // 14 is the length of "SSH_AGENT_PID=", and stoi stops at the semicolon after the number.
        m_pid = std::stoi(started.out.substr(at + 14));
        ::setenv("SSH_AUTH_SOCK", socket.c_str(), 1);
    }
    // Removes the variable instead of putting back a former value, so two of these objects must
    // not overlap.
    ~SshAgent()
    {
        ::kill(m_pid, SIGTERM);
        ::unsetenv("SSH_AUTH_SOCK");
    }

private:
    // Holds a real pid whenever the destructor runs, since a constructor that throws leaves no
    // object to destroy. That matters because killing pid 0 would hit the test's own process
    // group.
    pid_t m_pid = 0;
};

/** One entry of a folder as lstat sees it, with the bytes of a regular file. */
struct EntryState {
    mode_t mode = 0; // type and permissions
    // The time is kept down to nanoseconds so that a rewrite with the same bytes still counts as a
    // change.
    std::int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    std::string bytes;
    friend bool operator==(const EntryState&, const EntryState&) = default;
    // Found by GoogleTest when a comparison fails. It prints the number of bytes instead of the
    // content, which may be a binary key file.
    friend void PrintTo(const EntryState& entry, std::ostream* out)
    {
        *out << "mode " << std::oct << entry.mode << std::dec << ", modified " << entry.modifiedSeconds << "."
             << entry.modifiedNanoseconds << ", " << entry.bytes.size() << " bytes";
    }
};

/** `folder` and everything below it: what a read-only scan must leave exactly as it was. */
std::map<std::string, EntryState> folderState(const fs::path& folder)
{
    std::map<std::string, EntryState> state;
    auto add = [&state](const fs::path& path) {
        struct stat info {};
        // lstat describes a link itself and not its target. An entry that has vanished since it
        // was listed is left out.
        if (::lstat(path.c_str(), &info) != 0)
            return;
        // Folders are recorded with their times as well, so a file that was created and removed
        // again still shows up through its parent.
        EntryState entry { info.st_mode, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, {} };
        // Other kinds are not opened: a GnuPG home can hold agent sockets, and reading a pipe
        // could block.
        if (S_ISREG(info.st_mode)) {
            std::ifstream file(path, std::ios::binary);
            entry.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        state[path.string()] = std::move(entry);
    };
    // The iterator below yields what is inside the folder but not the folder itself.
    add(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        add(entry.path());
    return state;
}

/** The running processes (zombies have no environment) whose HOME is `home`: those a test there started. */
std::set<pid_t> processesWithHome(const fs::path& home)
{
    // Compared with whole environment entries, so a home whose path merely begins the same does
    // not match.
    const std::string wanted = "HOME=" + home.string();
    std::set<pid_t> found;
    std::error_code error;
    // With the error code given, an unreadable /proc leads to an empty set and not to an
    // exception.
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Processes are the entries whose names consist of digits; /proc holds others besides.
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // This file shows the environment a program was started with. What it sets for itself
        // later does not appear.
        const auto environment = vantor::testing::readNulSeparated(entry.path() / "environ");
        if (std::ranges::find(environment, wanted) != environment.end())
            found.insert(std::stoi(name));
    }
    return found;
}

class ProbeTest : public vantor::testing::GitTest {
protected:
    // The remembered home is passed explicitly because a test may have unset or changed GNUPGHOME
    // by now.
    void TearDown() override
    {
        // gpg starts an agent per home; leave none behind.
        if (m_gpgHome)
            runProcess({ "gpgconf", "--kill", "all" }, {}, { "GNUPGHOME=" + m_gpgHome->string() });
    }

    // Does the work of ResolveGitPathsProbe for tests that run a single git probe. fs::canonical
    // throws when the machine has no /usr/bin/git.
    std::shared_ptr<ProbeContext> contextWithGit()
    {
        auto context = std::make_shared<ProbeContext>();
        context->gitPaths = { fs::canonical("/usr/bin/git") };
        return context;
    }

    // Writes to the global configuration in the sandbox's home. The arguments follow "--global",
    // so both a name with its value and "--unset" with a name can be passed. A failed assertion
    // leaves this helper but not the calling test.
    void gitConfig(std::initializer_list<std::string> args)
    {
        std::vector<std::string> command { "git", "config", "--global" };
        command.insert(command.end(), args);
        ASSERT_EQ(runProcess(command).exitCode, 0);
    }

    // Returns the path of the private key; the public one is the same path with ".pub" added. The
    // passphrase is empty so that ssh-add can load the key without a prompt. A failure is reported
    // with EXPECT because ASSERT cannot be used in a function that returns a value.
    fs::path makeSshKey(const std::string& name, const std::string& type)
    {
        fs::create_directories(sandbox.home() / ".ssh");
        const auto key = sandbox.home() / ".ssh" / name;
        const auto made = runProcess({ "ssh-keygen", "-q", "-t", type, "-N", "", "-C", name, "-f", key.string() });
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return key;
    }

    /** A GnuPG home at `at` (by default a folder of the sandbox) with `keys` secret keys, named by GNUPGHOME. */
    void makeGpgHome(int keys, std::optional<fs::path> at = std::nullopt)
    {
        // Stored before gpg is first run, so that TearDown can end its agent even when an
        // assertion below leaves the function early.
        m_gpgHome = at.value_or(sandbox.path("gnupg"));
        fs::create_directories(*m_gpgHome);
        // Access for the owner alone; gpg complains about a home that others can enter.
        fs::permissions(*m_gpgHome, fs::perms::owner_all);
        ::setenv("GNUPGHOME", m_gpgHome->c_str(), 1);
        for (int i = 0; i < keys; ++i) {
            const auto made = runProcess({ "gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "",
                                           "--quick-generate-key", "Key " + std::to_string(i) + " <k" + std::to_string(i) + "@example.org>",
                                           "ed25519", "sign", "never" });
            ASSERT_EQ(made.exitCode, 0) << made.err;
        }
    }

    // The home goes to the child alone, so this also works while GNUPGHOME is unset in the test
    // process.
    void startGpgAgent(const fs::path& gnupg)
    {
        ASSERT_EQ(runProcess({ "gpgconf", "--launch", "gpg-agent" }, {}, { "GNUPGHOME=" + gnupg.string() }).exitCode, 0);
    }

    /** Ends the agent of `gnupg` and waits until it has gone. */
    void stopGpgAgent(const fs::path& gnupg)
    {
        runProcess({ "gpgconf", "--kill", "gpg-agent" }, {}, { "GNUPGHOME=" + gnupg.string() });
        // The kill command above asks the agent to stop, and its process may live a little longer.
        // The wait covers whatever was started with the sandbox's HOME, so a test must have
        // nothing else running there.
        for (pid_t pid : processesWithHome(sandbox.home()))
            ASSERT_TRUE(vantor::testing::processEnds(pid)) << "process " << pid << " still runs";
    }

    // The home last passed to makeGpgHome. TearDown ends the agents of this one, so a test with
    // several homes has to stop the others itself.
    std::optional<fs::path> m_gpgHome;
    vantor::testing::ScopedEnvironment m_environment;
};

/** The ten probes in the order of the scan, the shared ones on `context`. */
std::vector<std::unique_ptr<ProbeTask>> probesInScanOrder(const std::shared_ptr<ProbeContext>& context)
{
    std::vector<std::unique_ptr<ProbeTask>> probes;
    // The order is a contract. This probe fills the context the git probes read, and
    // storeProbeResults finds each result by its position: versions at 1, identity at 3, signing
    // at 8.
    probes.push_back(std::make_unique<ResolveGitPathsProbe>(context));
    probes.push_back(std::make_unique<GitVersionsProbe>(context));
    probes.push_back(std::make_unique<GlobalGitConfigProbe>(context));
    probes.push_back(std::make_unique<AuthorIdentityProbe>(context));
    probes.push_back(std::make_unique<SshKeysProbe>());
    probes.push_back(std::make_unique<SshAgentProbe>());
    probes.push_back(std::make_unique<CredentialHelperProbe>(context));
    probes.push_back(std::make_unique<HostingKeychainProbe>());
    probes.push_back(std::make_unique<CommitSigningProbe>(context));
    probes.push_back(std::make_unique<GpgKeyAccessProbe>());
    return probes;
}

// Takes an rvalue so that a temporary can be passed; it lives until runSync has returned.
Result exec(ProbeTask&& probe)
{
    return runSync(probe.exec());
}

/** The scan as the first-run dialog runs it: one probe after another, one context. */
std::vector<Result> scan()
{
    // A new context for each scan, so the git paths start empty and come from this scan's first
    // probe.
    auto probes = probesInScanOrder(std::make_shared<ProbeContext>());
    std::vector<Result> results;
    for (auto& probe : probes)
        results.push_back(runSync(probe->exec()));
    return results;
}

/**
 * Runs the probe and cancels it, as closing the first-run dialog does, once
 * its first program has written `startedFile`. Rethrows what the probe threw.
 */
Result execCancelledOnceStarted(ProbeTask&& probe, const fs::path& startedFile)
{
    boost::asio::io_context io;
    boost::asio::cancellation_signal cancel;
    std::optional<Result> result;
    std::exception_ptr failure;
    boost::asio::co_spawn(io, probe.exec(),
                          boost::asio::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr error, Result value) {
                              failure = error;
                              result = std::move(value);
                          }));
    // The file must not exist beforehand, or the cancellation would come before the program has
    // started.
    vantor::testing::cancelWhen(io, cancel, [&] { return fs::exists(startedFile); });
    io.run();
    // Checked before the result is used, because the handler stores a value alongside an exception
    // too.
    if (failure)
        std::rethrow_exception(failure);
    // Once the loop has run out of work the handler has been called, so the optional is filled.
    return std::move(*result);
}

} // namespace

TEST(ProbeTask, TitlesCommandsAndContexts)
{
    auto context = std::make_shared<ProbeContext>();
    auto probes = probesInScanOrder(context);

    struct Expected { std::string_view title, command; bool shared; };
    const Expected expected[] = {
        { "Resolve PATH for git binaries", "$ which -a git", true },
        { "Query installed git versions", "$ git --version", true },
        { "Read global git config", "$ git config --global --list", true },
        { "Resolve author identity", "$ user.name \u00b7 user.email", true },
        { "Enumerate SSH keys in ~/.ssh", "$ ls -1 ~/.ssh/*.pub", false },
        { "Inspect ssh-agent contents", "$ ssh-add -l", false },
        { "Probe credential helpers", "$ git config credential.helper", true },
        { "Check hosting accounts in keychain", "$ security find-internet-password", false },
        { "Detect commit signing setup", "$ gpg.format \u00b7 user.signingkey", true },
        { "Verify GPG key accessibility", "$ gpg --list-secret-keys", false },
    };
    // Both lists are in scan order, so the index pairs each probe with its expectation.
    for (std::size_t i = 0; i < probes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(probes[i]->title, expected[i].title);
        EXPECT_EQ(probes[i]->command, expected[i].command);
        // Compares the pointers: the git probes must hold this very context and not a copy, or
        // they would not see the paths the first one stores.
        EXPECT_EQ(probes[i]->context == context, expected[i].shared);
        EXPECT_EQ(probes[i]->context == nullptr, !expected[i].shared);
    }
}

TEST_F(ProbeTest, FullScanIsStoredInTheSettingsDatabase)
{
    // Both folders, like the fixed candidate /usr/bin/git, can lead to the same executable, which
    // must be listed once.
    m_environment.set("PATH", "/usr/bin:/bin");
    gitConfig({ "credential.helper", "cache --timeout=60" });
    gitConfig({ "gpg.format", "ssh" });
    const auto key = makeSshKey("id_ed25519", "ed25519");
    gitConfig({ "user.signingkey", key.string() + ".pub" });
    // Declared at test level so that the agent, and the variable naming its socket, last until the
    // scan is over.
    SshAgent agent(sandbox.path("agent.sock"));
    ASSERT_EQ(runProcess({ "ssh-add", key.string() }).exitCode, 0);
    makeGpgHome(1);

    // The scan as the first-run dialog runs it: one probe after another, one context.
    auto context = std::make_shared<ProbeContext>();
    auto probes = probesInScanOrder(context);
    std::vector<Result> results;
    for (auto& probe : probes)
        results.push_back(runSync(probe->exec()));

    const auto git = fs::canonical("/usr/bin/git");
    // Drops the 12 characters of "git version "; the rest of the line is the version, with any
    // note a vendor adds still attached.
    const auto version = runProcess({ "git", "--version" }).out.substr(12);
    const auto configLines = runProcess({ "git", "config", "--global", "--list" }).out;
    EXPECT_EQ(results[0].summary, "1 path");
    EXPECT_EQ(results[0].paths, std::vector<fs::path> { git });
    EXPECT_EQ(context->gitPaths, std::vector<fs::path> { git });
    EXPECT_EQ(results[1].lines, std::vector<std::string> { version.substr(0, version.find('\n')) });
    EXPECT_EQ(results[1].summary, results[1].lines[0]);
    // Git ends each listed entry with a newline, and no value set here contains one, so newlines
    // count entries.
    EXPECT_EQ(results[2].count, static_cast<std::uint64_t>(std::count(configLines.begin(), configLines.end(), '\n')));
    EXPECT_EQ(results[2].summary, std::to_string(results[2].count) + (results[2].count == 1 ? " entry" : " entries"));
    EXPECT_EQ(results[3].summary, "Vantor Test <test@vantor.invalid>");
    EXPECT_EQ(results[4].summary, "1 key");
    EXPECT_EQ(results[4].paths, std::vector<fs::path> { key.string() + ".pub" });
    EXPECT_EQ(results[5].summary, "1 loaded");
    EXPECT_EQ(results[6].summary, "cache --timeout=60");
    EXPECT_EQ(results[7].summary, "n/a");
    EXPECT_EQ(results[8].summary, "ssh");
    EXPECT_EQ(results[9].summary, "1 key");

    vantor::SettingsStore store(sandbox.path("data") / "vantor.db");
    storeProbeResults(store, results);
    const auto installations = store.gitInstallations();
    ASSERT_EQ(installations.size(), 1u);
    EXPECT_EQ(installations[0].path, git.string());
    EXPECT_EQ(installations[0].version, results[1].lines[0]);
    EXPECT_TRUE(installations[0].is_primary);
    // Every entry of the global configuration, as the count counts them.
    EXPECT_EQ(store.gitConfig(), (std::unordered_map<std::string, std::string> {
                                     { "user.name", "Vantor Test" },
                                     { "user.email", "test@vantor.invalid" },
                                     { "init.defaultbranch", "main" },
                                     { "advice.detachedhead", "false" },
                                     { "commit.gpgsign", "false" },
                                     { "tag.gpgsign", "false" },
                                     { "core.autocrlf", "false" },
                                     { "gc.auto", "0" },
                                     { "credential.helper", "cache --timeout=60" },
                                     { "gpg.format", "ssh" },
                                     { "user.signingkey", key.string() + ".pub" },
                                 }));
    // Holds because no key occurs twice here. The stored map has one value per key, while the
    // count would include repeated entries.
    EXPECT_EQ(store.gitConfig().size(), results[2].count);
    ASSERT_EQ(store.sshKeys().size(), 1u);
    EXPECT_EQ(store.sshKeys()[0].path, key.string() + ".pub");
    EXPECT_EQ(store.probeMetadata("ssh_agent_keys_count"), "1");
    EXPECT_EQ(store.probeMetadata("gpg_secret_keys_count"), "1");
    EXPECT_EQ(store.probeMetadata("global_config_entries_count"), std::to_string(results[2].count));
    EXPECT_EQ(store.probeMetadata("hosting_keychain"), "n/a");
    EXPECT_TRUE(store.firstRunComplete());
}

TEST_F(ProbeTest, GitProbesWithoutGitPathsRunNothing)
{
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    // Covers a probe without a context and one whose context has no paths yet; both must behave
    // alike.
    for (const auto& context : { std::shared_ptr<ProbeContext>(), std::make_shared<ProbeContext>() }) {
        EXPECT_EQ(exec(GitVersionsProbe(context)).summary, "none");
        EXPECT_EQ(exec(GlobalGitConfigProbe(context)).summary, "none");
        const auto identity = exec(AuthorIdentityProbe(context));
        EXPECT_EQ(identity.summary, "none");
        EXPECT_EQ(identity.userName, "");
        // Empty because git was not asked. When git runs and finds no helper, the field holds the
        // word "none" instead.
        EXPECT_EQ(exec(CredentialHelperProbe(context)).credentialHelper, "");
        EXPECT_EQ(exec(CommitSigningProbe(context)).summary, "none");
    }
    const auto text = log.text();
    for (const char* probe : { "GitVersionsProbe", "GlobalGitConfigProbe", "AuthorIdentityProbe", "CredentialHelperProbe", "CommitSigningProbe" })
        EXPECT_NE(text.find(std::string(probe) + ": no git paths available"), std::string::npos) << probe;
    // No program was started, so the checks for missing paths come before the first runCommand.
    EXPECT_EQ(text.find("runCommand"), std::string::npos);
}

TEST_F(ProbeTest, ResolveGitPathsReplacesTheContextList)
{
    m_environment.set("PATH", sandbox.root().string());
    auto context = std::make_shared<ProbeContext>();
    // Must be gone afterwards: the probe assigns the list and does not append to it.
    context->gitPaths = { "/stale" };
    const auto result = exec(ResolveGitPathsProbe(context));
    // The fixed folders still hold this machine's git, which is what a user would want found.
    EXPECT_EQ(result.paths, std::vector<fs::path> { fs::canonical("/usr/bin/git") });
    EXPECT_EQ(context->gitPaths, result.paths);
    // Without a context there is nowhere to share the paths, but the result still carries them.
    EXPECT_EQ(exec(ResolveGitPathsProbe(nullptr)).summary, "1 path");
}

TEST_F(ProbeTest, GitVersionsKeepTheirIndexes)
{
    // Real git cannot report two versions at once: small stand-ins that print what an install would.
    auto fakeGit = [this](std::string_view name, std::string_view output) {
        const auto file = sandbox.path(name);
        // The output is placed inside a shell printf, so callers write "\\n" to have the shell
        // produce the newline.
        std::ofstream(file) << "#!/bin/sh\nprintf '" << output << "'\n";
        fs::permissions(file, fs::perms::owner_all);
        return file;
    };
    auto context = std::make_shared<ProbeContext>();
    context->gitPaths = {
        fakeGit("git-a", "git version 2.9.0\\n"),
        sandbox.path("no-such-git"),
        fakeGit("git-b", "git version 2.10.0 (build note)\\n"),
        fakeGit("git-c", "git version 2.9.0\\n"),
        fakeGit("not-git", "something else\\n"),
    };
    const auto result = exec(GitVersionsProbe(context));
    // The list runs parallel to gitPaths. The git that does not exist and the one that prints
    // other text leave empty entries, so that index 2 still belongs to git-b. The note in brackets
    // is cut off.
    EXPECT_EQ(result.lines, (std::vector<std::string> { "2.9.0", "", "2.10.0", "2.9.0", "" }));
    // By bytes "2.10.0" comes before "2.9.0", because '1' is less than '9'; this is not numeric
    // version order.
    EXPECT_EQ(result.summary, "2.10.0, 2.9.0"); // byte order, duplicates once

    context->gitPaths = { sandbox.path("no-such-git") };
    const auto none = exec(GitVersionsProbe(context));
    EXPECT_EQ(none.summary, "none");
    // When no git answered at all the list is empty, not a list of one empty text.
    EXPECT_TRUE(none.lines.empty());
}

TEST_F(ProbeTest, AGitThatNeverEndsCostsOnlyItsOwnVersion)
{
    auto context = std::make_shared<ProbeContext>();
    // The hanging script stands in the middle to show that its limit ends that run alone: the
    // third git is still asked, and its version keeps index 2.
    context->gitPaths = {
        vantor::testing::writeScript(sandbox.path("a"), "git", "echo git version 2.9.0\n"),
        vantor::testing::writeScript(sandbox.path("hanging"), "git", "exec sleep 300\n"),
        vantor::testing::writeScript(sandbox.path("b"), "git", "echo git version 2.10.0\n"),
    };
    const auto result = exec(GitVersionsProbe(context));
    EXPECT_EQ(result.lines, (std::vector<std::string> { "2.9.0", "", "2.10.0" }));
    EXPECT_EQ(result.summary, "2.10.0, 2.9.0");
}

TEST_F(ProbeTest, CancelledGitProbesEndWithNone)
{
    // The first git run hangs until the scan is cancelled; every later await of the probe fails at once.
    const auto started = sandbox.path("started");
    auto context = std::make_shared<ProbeContext>();
    // The file tells the test that the script is running. After that it sleeps far longer than the
    // test should last, so the cancellation has to end it.
    context->gitPaths = { vantor::testing::writeScript(sandbox.path("fake"), "git",
                                                       "touch " + started.string() + "\nexec sleep 300\n") };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ProbeTask>()> make;
    };
    const Case cases[] = {
        { "identity", [&] { return std::make_unique<AuthorIdentityProbe>(context); } },
        { "commit signing", [&] { return std::make_unique<CommitSigningProbe>(context); } },
        { "credential helper", [&] { return std::make_unique<CredentialHelperProbe>(context); } },
        { "global configuration", [&] { return std::make_unique<GlobalGitConfigProbe>(context); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Left over from the case before, the file would trigger the cancellation before this
        // case's program had started. Removing a file that is not there is no error.
        fs::remove(started);
        const auto probe = c.make();
        Result result;
        // runCommand itself fails with operation_aborted when it is cancelled. The probe has to
        // absorb that and give the same answer as when nothing was found.
        EXPECT_NO_THROW(result = execCancelledOnceStarted(std::move(*probe), started));
        EXPECT_EQ(result.summary, "none");
    }
}

TEST_F(ProbeTest, GlobalConfigAndIdentityFromRealGit)
{
    const auto context = contextWithGit();
    // The fixture's configuration already has a name and an address, so it has to go before the
    // empty case can be tested.
    fs::remove(sandbox.home() / ".gitconfig");
    EXPECT_EQ(exec(GlobalGitConfigProbe(context)).summary, "none"); // git exits 1 without a file
    EXPECT_EQ(exec(AuthorIdentityProbe(context)).summary, "none");

    gitConfig({ "user.name", "Ann" });
    const auto nameOnly = exec(AuthorIdentityProbe(context));
    EXPECT_EQ(nameOnly.summary, "Ann");
    EXPECT_EQ(nameOnly.userName, "Ann");
    EXPECT_EQ(nameOnly.userEmail, "");
    const auto one = exec(GlobalGitConfigProbe(context));
    EXPECT_EQ(one.summary, "1 entry");
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.configEntries, (std::vector<std::pair<std::string, std::string>> { { "user.name", "Ann" } }));

    // Leaves the address as the only part, to show that the summary then has no blank before the
    // bracket.
    gitConfig({ "--unset", "user.name" });
    gitConfig({ "user.email", "ann@example.org" });
    EXPECT_EQ(exec(AuthorIdentityProbe(context)).summary, "<ann@example.org>");

    // The trailing tab belongs to the value. A probe that trimmed all white space instead of the
    // line end would lose it.
    gitConfig({ "user.name", "Ann\t" });
    const auto tabbed = exec(AuthorIdentityProbe(context));
    EXPECT_EQ(tabbed.summary, "Ann\t <ann@example.org>");
    EXPECT_EQ(tabbed.userName, "Ann\t");
}

TEST_F(ProbeTest, GitProbesReadTheUsersConfigWhateverGitVariablesTheProgramWasStartedWith)
{
    const auto context = contextWithGit();
    gitConfig({ "user.name", "Ann" });
    gitConfig({ "credential.helper", "cache" });
    // Counted before the variables below are set, because this child process would inherit them
    // too.
    const auto listed = runProcess({ "git", "config", "--global", "--list" }).out;
    const auto entries = static_cast<std::uint64_t>(std::ranges::count(listed, '\n'));
    // As if started from a hook or a shell of another repository: git run with these
    // refuses "--global" ("only one config file at a time") or reads that repository.
    const auto other = sandbox.makeRepo("other");
    std::ofstream(sandbox.path("other.cfg")) << "[user]\n\tname = Other\n";
    m_environment.set("GIT_CONFIG", sandbox.path("other.cfg").string());
    m_environment.set("GIT_DIR", (other / ".git").string());
    m_environment.set("GIT_WORK_TREE", other.string());

    // "Other" here would mean that GIT_CONFIG had reached the git run of the probe.
    EXPECT_EQ(exec(AuthorIdentityProbe(context)).userName, "Ann");
    EXPECT_EQ(exec(GlobalGitConfigProbe(context)).count, entries);
    EXPECT_EQ(exec(CredentialHelperProbe(context)).credentialHelper, "cache");
}

TEST_F(ProbeTest, CredentialHelperAndCommitSigning)
{
    const auto context = contextWithGit();
    const auto noHelper = exec(CredentialHelperProbe(context));
    EXPECT_EQ(noHelper.summary, "none");
    // Git ran and found no helper, which the result states as a word. storeProbeResults recognises
    // this word and stores no helper for it.
    EXPECT_EQ(noHelper.credentialHelper, "none");
    gitConfig({ "credential.helper", "store" });
    EXPECT_EQ(exec(CredentialHelperProbe(context)).credentialHelper, "store");

    EXPECT_EQ(exec(CommitSigningProbe(context)).summary, "none");
    gitConfig({ "user.signingkey", "ABCDEF0123456789" });
    const auto keyOnly = exec(CommitSigningProbe(context));
    // A key without a format is reported only as present; the key itself is in signingKey. Once a
    // format is set, as below, the summary names that instead.
    EXPECT_EQ(keyOnly.summary, "key configured");
    EXPECT_EQ(keyOnly.gpgFormat, "");
    EXPECT_EQ(keyOnly.signingKey, "ABCDEF0123456789");
    gitConfig({ "gpg.format", "ssh" });
    const auto both = exec(CommitSigningProbe(context));
    EXPECT_EQ(both.summary, "ssh");
    EXPECT_EQ(both.gpgFormat, "ssh");
}

TEST_F(ProbeTest, SshKeysAreThePublicKeyFilesOfTheFolder)
{
    EXPECT_EQ(exec(SshKeysProbe()).summary, "none"); // no ~/.ssh
    const auto ed = makeSshKey("id_ed25519", "ed25519");
    const auto one = exec(SshKeysProbe());
    // ssh-keygen wrote two files, and only the one ending in .pub is counted.
    EXPECT_EQ(one.summary, "1 key");

    const auto rsa = makeSshKey("id_rsa", "rsa");
    const auto ssh = sandbox.home() / ".ssh";
    std::ofstream(ssh / "config") << "Host x\n";
    // A folder with a fitting name. The entries after it differ in case, in their ending, in
    // having no name before ".pub", or in being links.
    fs::create_directories(ssh / "folder.pub");
    std::ofstream(ssh / "UPPER.PUB") << "x";
    std::ofstream(ssh / "key.pub.bak") << "x";
    std::ofstream(ssh / ".pub") << "x";
    fs::create_symlink(ed.string() + ".pub", ssh / "linked.pub");
    fs::create_symlink(ssh / "missing", ssh / "broken.pub");
    const auto keys = exec(SshKeysProbe());
    EXPECT_EQ(keys.summary, "3 keys");
    // Sorted by name. The link with a target is listed under its own path and not resolved, so the
    // same key appears twice; the link to nowhere is left out.
    EXPECT_EQ(keys.paths, (std::vector<fs::path> { ed.string() + ".pub", rsa.string() + ".pub", ssh / "linked.pub" }));
}

TEST_F(ProbeTest, SshAgentWithZeroAndOneKey)
{
    const auto key = makeSshKey("id_ed25519", "ed25519");
    {
        // The inner block ends this agent before the checks for a missing one begin.
        SshAgent agent(sandbox.path("agent.sock"));
        // For an empty agent ssh-add prints a sentence on its standard output, which must not be
        // counted as a key.
        const auto empty = exec(SshAgentProbe());
        EXPECT_EQ(empty.summary, "none");
        EXPECT_EQ(empty.count, 0u);
        ASSERT_EQ(runProcess({ "ssh-add", key.string() }).exitCode, 0);
        const auto loaded = exec(SshAgentProbe());
        EXPECT_EQ(loaded.summary, "1 loaded");
        EXPECT_EQ(loaded.count, 1u);
    }
    // No agent: ssh-add prints only to stderr.
    EXPECT_EQ(exec(SshAgentProbe()).summary, "none");
    ::setenv("SSH_AUTH_SOCK", sandbox.path("gone.sock").c_str(), 1);
    // The variable is set but no socket exists at that path; the answer is the same as with no
    // variable.
    EXPECT_EQ(exec(SshAgentProbe()).summary, "none");
}

TEST_F(ProbeTest, ProgramsMissingFromPath)
{
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    // The sandbox's root holds neither program, so both lookups fail although the machine has them
    // elsewhere.
    m_environment.set("PATH", sandbox.root().string());
    EXPECT_EQ(exec(SshAgentProbe()).summary, "none");
    EXPECT_EQ(exec(GpgKeyAccessProbe()).summary, "none");
    const auto text = log.text();
    EXPECT_NE(text.find("SshAgentProbe: ssh-add not found in PATH"), std::string::npos);
    EXPECT_NE(text.find("GpgKeyAccessProbe: gpg/gpg2 not found in PATH"), std::string::npos);
}

TEST_F(ProbeTest, GpgKeysAreCountedInTheGnupgHome)
{
    makeGpgHome(0);
    // Taken before the first run, because gpg can create files such as a keyring or a trust
    // database just by listing keys.
    auto before = folderState(*m_gpgHome);
    EXPECT_EQ(exec(GpgKeyAccessProbe()).summary, "none");
    EXPECT_EQ(folderState(*m_gpgHome), before) << "gpg wrote into an empty home";
    makeGpgHome(2);
    exec(GpgKeyAccessProbe()); // the agent is running from here on
    before = folderState(*m_gpgHome);
    const auto two = exec(GpgKeyAccessProbe());
    EXPECT_EQ(two.summary, "2 keys");
    EXPECT_EQ(two.count, 2u);
    EXPECT_EQ(folderState(*m_gpgHome), before) << "the scan changed the GnuPG home";
}

TEST_F(ProbeTest, GpgIsNotRunWithoutAGnupgHome)
{
    // gpg would create the folder: a read-only scan must leave the home as it found it.
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    ::unsetenv("GNUPGHOME");
    EXPECT_EQ(exec(GpgKeyAccessProbe()).summary, "none");
    EXPECT_FALSE(fs::exists(sandbox.home() / ".gnupg"));

    ::setenv("GNUPGHOME", sandbox.path("elsewhere").c_str(), 1);
    EXPECT_EQ(exec(GpgKeyAccessProbe()).summary, "none");
    EXPECT_FALSE(fs::exists(sandbox.path("elsewhere")));
    // Both calls ended before any program was started, which is what keeps the folders from
    // appearing.
    EXPECT_EQ(log.text().find("runCommand: spawning"), std::string::npos);
}

TEST_F(ProbeTest, HostingKeychainIsNotAvailable)
{
    vantor::testing::LogCapture log(sandbox.path("log.txt"));
    const auto result = exec(HostingKeychainProbe());
    // Differs from "none", which would say that a search was made and found nothing.
    EXPECT_EQ(result.summary, "n/a");
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(log.text().find("Windows"), std::string::npos);
}

TEST_F(ProbeTest, TaskOutlivesItsProbeAndContext)
{
    // The first-run dialog may be closed while a probe runs: the dialog then
    // destroys the probe and drops its reference to the context.
    auto context = contextWithGit();
    auto probe = std::make_unique<CommitSigningProbe>(context);
    auto versions = std::make_unique<GitVersionsProbe>(context);
    // The coroutine starts suspended, and its body runs only inside runSync below. By then the
    // probe is gone, so whatever the body needs has to be held by the coroutine and not reached
    // through the probe.
    auto signingTask = probe->exec();
    auto versionsTask = versions->exec();
    probe.reset();
    versions.reset();
    // Drops the test's own reference, the last one outside the two tasks.
    context.reset();
    EXPECT_EQ(runSync(std::move(signingTask)).summary, "none");
    // A version can be reported only if the paths in the context are still there.
    EXPECT_FALSE(runSync(std::move(versionsTask)).lines.empty());
}

TEST_F(ProbeTest, AFullScanChangesNoFileAndLeavesNoProcessBehind)
{
    // A user's HOME: SSH keys, a global git configuration, and a GnuPG home with a
    // secret key but no trust database, which gpg creates when it lists keys. The
    // GnuPG home is where gpg looks by default, then one that GNUPGHOME names.
    m_environment.set("PATH", "/usr/bin:/bin");
    m_environment.unset("SSH_AUTH_SOCK");
    makeSshKey("id_ed25519", "ed25519");
    std::ofstream(sandbox.home() / ".ssh" / "known_hosts") << "example.org ssh-ed25519 AAAAC3Nza\n";
    gitConfig({ "credential.helper", "store" });
    gitConfig({ "user.signingkey", "ABCDEF0123456789" });

    for (const auto& gnupg : { sandbox.home() / ".gnupg", sandbox.path("gnupg-elsewhere") }) {
        SCOPED_TRACE(gnupg);
        makeGpgHome(1, gnupg);
        // For the home at the default place the variable that makeGpgHome set is removed, so the
        // probe has to find the folder by itself.
        if (gnupg.parent_path() == sandbox.home())
            ::unsetenv("GNUPGHOME");
        // Creating the key started an agent. It has to be gone, or the first scan would not be one
        // without an agent.
        stopGpgAgent(gnupg);
        // Creating the key also made this file. Without it, a scan that let gpg write would bring
        // it back and fail the comparison.
        fs::remove(gnupg / "trustdb.gpg");
        // Covers both folders, since the second GnuPG home lies outside the sandbox's home. For
        // the first one the pair holds its entries twice, which does no harm.
        auto state = [&] { return std::pair(folderState(sandbox.home()), folderState(gnupg)); };

        auto before = state();
        auto processes = processesWithHome(sandbox.home());
        ASSERT_TRUE(processes.empty());
        auto results = scan();
        EXPECT_EQ(results[4].summary, "1 key");
        EXPECT_EQ(results[6].summary, "store");
        EXPECT_EQ(results[9].summary, "unknown") << "only an agent knows the secret keys, and none may be started";
        EXPECT_EQ(state(), before);
        EXPECT_EQ(processesWithHome(sandbox.home()), processes) << "the scan left a process running";

        // With the user's agent running the key is counted, and still nothing changes.
        startGpgAgent(gnupg);
        // Taken again, because starting the agent itself changes the GnuPG home, for instance by
        // creating its sockets.
        before = state();
        processes = processesWithHome(sandbox.home());
        // The agent alone, so the comparison after the scan would notice any helper the probes
        // started.
        ASSERT_EQ(processes.size(), 1u);
        results = scan();
        EXPECT_EQ(results[9].summary, "1 key");
        EXPECT_FALSE(fs::exists(gnupg / "trustdb.gpg"));
        EXPECT_EQ(state(), before);
        EXPECT_EQ(processesWithHome(sandbox.home()), processes);
        // The next round expects no process at its start, and TearDown knows only the last home.
        stopGpgAgent(gnupg);
    }
}

TEST_F(ProbeTest, GpgIsNotAskedWhereListingWouldWrite)
{
    // Keys of a GnuPG 1 home: gpg would first port them into the agent's store.
    makeGpgHome(1, sandbox.path("gnupg-source"));
    // Reads from the home just made, to which GNUPGHOME still points. The two exports are the
    // material for the second case.
    const auto exported = runProcess({ "gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "",
                                       "--export-secret-keys" });
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const auto publicKeys = runProcess({ "gpg", "--export" });
    // Done now because makeGpgHome below replaces the remembered home, after which TearDown would
    // no longer reach this agent.
    stopGpgAgent(*m_gpgHome);

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* summary;
    };
    const Case cases[] = {
        { "a secret key without a public keyring, which gpg would create",
          [](const fs::path& home) {
              fs::create_directories(home / "private-keys-v1.d");
              // The content is no real key. What matters is a file in the key folder while the
              // public keyring is missing.
              std::ofstream(home / "private-keys-v1.d" / "0123.key") << "(key)";
          },
          "none" },
        { "GnuPG 1 secret keys not yet ported",
          [&](const fs::path& home) {
              // Only the public half is imported. The secret half goes into secring.gpg, where
              // GnuPG 1 kept it, so it is not yet in the agent's store.
              const auto imported = runProcess({ "gpg", "--batch", "--import" }, {}, { "GNUPGHOME=" + home.string() },
                                               publicKeys.out);
              ASSERT_EQ(imported.exitCode, 0) << imported.err;
              std::ofstream(home / "secring.gpg", std::ios::binary) << exported.out;
          },
          "unknown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the case's index, which gives the folders
        // gnupg-0 and gnupg-1.
        const auto home = sandbox.path(std::string("gnupg-") + std::to_string(&c - cases));
        makeGpgHome(0, home);
        c.make(home);
        // With an agent running, its absence cannot be the reason for the answer; the state of the
        // home has to be.
        startGpgAgent(home);
        const auto before = folderState(home);
        EXPECT_EQ(exec(GpgKeyAccessProbe()).summary, c.summary);
        EXPECT_EQ(folderState(home), before);
        stopGpgAgent(home);
    }
}

TEST_F(ProbeTest, AGitThatNeverAnswersIsNotThePrimaryInstallation)
{
    const auto hanging = vantor::testing::writeScript(sandbox.path("hanging"), "git", "exec sleep 300\n");
    const auto git = fs::canonical("/usr/bin/git");
    gitConfig({ "credential.helper", "store" });
    // The hanging script comes first in PATH, so it would be the primary installation if order
    // alone decided.
    m_environment.set("PATH", hanging.parent_path().string() + ":/usr/bin:/bin");

    const auto results = scan();
    // Discovery lists the script because it is an executable named git; that it gives no answer
    // shows only when versions are queried.
    ASSERT_EQ(results[0].paths, (std::vector<fs::path> { fs::weakly_canonical(hanging), git }));
    EXPECT_EQ(results[1].lines.front(), "");
    EXPECT_EQ(results[6].summary, "store") << "the later probes ask the git that answered";

    vantor::SettingsStore store(sandbox.path("data") / "vantor.db");
    storeProbeResults(store, results);
    const auto rows = store.gitInstallations();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].is_primary);
    EXPECT_TRUE(rows[1].is_primary);
    // The lookup goes through the stored rows, so a primary mark on the first row would send later
    // runs to the script that hangs.
    EXPECT_EQ(findGitExecutable(&store), git) << "every later git run uses it";
}

TEST_F(ProbeTest, AConfigurationOfManyEntriesKeepsItsFirstOnesAndSaysSo)
{
    const auto context = contextWithGit();
    // Opening the file this way empties it, so the fixture's entries are gone and the aliases are
    // the whole configuration.
    std::ofstream config(sandbox.home() / ".gitconfig");
    config << "[alias]\n";
    for (std::size_t i = 0; i < probeConfigEntryCap + 5; ++i)
        config << "\ta" << i << " = log -" << i << "\n";
    // Writes out what is still buffered; git would otherwise read an incomplete file.
    config.close();
    vantor::testing::LogCapture log(sandbox.path("log.txt"));

    const auto result = exec(GlobalGitConfigProbe(context));
    // The count is capped with the list, so the two agree. The full number, five more, appears in
    // the log alone.
    EXPECT_EQ(result.count, probeConfigEntryCap);
    ASSERT_EQ(result.configEntries.size(), probeConfigEntryCap);
    EXPECT_EQ(result.configEntries.front(), (std::pair<std::string, std::string> { "alias.a0", "log -0" }));
    // Numbering starts at 0, so the last alias kept has the number of the cap less one, and the
    // five after it are dropped.
    EXPECT_EQ(result.configEntries.back().first, "alias.a" + std::to_string(probeConfigEntryCap - 1));
    EXPECT_NE(log.text().find(std::to_string(probeConfigEntryCap + 5) + " entries; only the first "), std::string::npos);
}

TEST_F(ProbeTest, OverlongValuesAreStoredCutAndSaySo)
{
    // Written straight into the file: git's command line could not carry a value this long.
    const std::string longName(1 << 20, 'n');
    const std::string longHelper(100 * 1024, 'h');
    // Exactly as long as the cap, which checks that the limit itself still counts as short enough.
    const std::string keyAtTheCap(probeValueCap, 'k');
    std::ofstream(sandbox.home() / ".gitconfig")
        << "[user]\n\tname = " << longName << "\n\temail = ann@example.org\n\tsigningkey = " << keyAtTheCap
        << "\n[credential]\n\thelper = " << longHelper << "\n[gpg]\n\tformat = ssh\n";
    m_environment.set("PATH", "/usr/bin:/bin");

    const auto results = scan();
    // The mark is added after the capped text, so a cut value ends up six characters longer than
    // the cap.
    const std::string cutName = longName.substr(0, probeValueCap) + " [cut]";
    const std::string cutHelper = longHelper.substr(0, probeValueCap) + " [cut]";
    // The cut applies to the name and not to the finished summary, so the address after it stays
    // complete.
    EXPECT_EQ(results[3].summary, cutName + " <ann@example.org>");
    EXPECT_EQ(results[6].summary, cutHelper);
    EXPECT_EQ(results[8].summary, "ssh");

    vantor::SettingsStore store(sandbox.path("data") / "vantor.db");
    storeProbeResults(store, results);
    // The long values also appear in the configuration listing, so this checks that the cut texts
    // are what ends up stored, with one row per key.
    EXPECT_EQ(store.gitConfig(), (std::unordered_map<std::string, std::string> {
                                     { "user.name", cutName },
                                     { "user.email", "ann@example.org" },
                                     { "credential.helper", cutHelper },
                                     { "user.signingkey", keyAtTheCap }, // at the cap: kept whole
                                     { "gpg.format", "ssh" },
                                 }));
}
