/*
 * Runs the git and OpenSSH programs behind the git environment cards and turns their exit codes
 * and error output into short texts. Coroutines take their arguments by value, since they may
 * start or resume after the caller's variables are gone; some read the file system directly and
 * block while they do, so they belong on a worker executor. For a key load, sshKeyProtection tells
 * whether sshAddKey should be given a passphrase. Failures of git config and ssh-add both get
 * their words from lastErrorLine.
 */
#include "desktop/settings/gitEnvironmentTasks.h"

#include "common/regularFile.h"
#include "common/searchPath.h"
#include "desktop/git/askpassChannel.h"
#include "desktop/git/gitOutputParsers.h"
#include "desktop/git/gitProcessRunner.h"
#include "desktop/probes/probeCommandRunner.h"
#include "desktop/probes/probeTextParsers.h"
#include "glimra/common/logging.h"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <cctype>
#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

extern char** environ;

namespace vantor::desktop {

namespace asio = boost::asio;

namespace {

constexpr std::chrono::milliseconds keygenTimeLimit { 10000 };

// ssh-add's askpass variables are ours to set: the user's own askpass (or a
// leftover channel) must never answer for a key load we started.
constexpr std::string_view replacedEnvironmentPrefixes[] = {
    "SSH_ASKPASS=", "SSH_ASKPASS_REQUIRE=", "VANTOR_ASKPASS_CHANNEL=",
};

// Copies this process's environment without the askpass entries and then adds its own, so an
// inherited value cannot stand beside the new one. The prefixes end in "=" and so match whole
// names: "SSH_ASKPASS=" does not cover SSH_ASKPASS_REQUIRE, which is listed separately. With a
// null channel the channel variable stays out altogether, an inherited one included.
std::vector<std::string> sshAddEnvironment(const AskpassChannel* channel)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        bool replaced = false;
        for (auto prefix : replacedEnvironmentPrefixes)
            replaced = replaced || text.starts_with(prefix);
        if (!replaced)
            environment.emplace_back(text);
    }
    // With "force" ssh-add asks the helper even without a display; without a
    // channel the helper refuses every prompt, so a question can never wait.
    environment.push_back("SSH_ASKPASS=" + askpassHelperPath().string());
    environment.push_back("SSH_ASKPASS_REQUIRE=force");
    if (channel)
        environment.push_back("VANTOR_ASKPASS_CHANNEL=" + channel->file().string());
    return environment;
}

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

/** The words for a failed ssh-add: our helper's refusals in plain words, else ssh-add's own last line. */
std::string sshAddFailure(const CommandRun& run)
{
    // Only the last line that is not blank decides, so helper output followed by a line from
    // ssh-add gives ssh-add's words.
    const std::string line = lastErrorLine(run.error);
    if (line.starts_with("vantor-askpass:")) {
        if (line.find("Bad passphrase") != std::string::npos)
            return "incorrect passphrase";
        return "the key needs a passphrase";
    }
    if (line.empty())
        return "ssh-add failed (exit " + std::to_string(run.exitCode) + ")";
    return line;
}

} // namespace

asio::awaitable<std::string> probeGitVersion(std::filesystem::path executable)
{
    if (!isExecutableFile(executable))
        co_return std::string {};
    // Named, not braced in the call: g++ 12 mishandles the temporaries of a co_await's call.
    std::vector<std::string> arguments { "--version" };
    const std::string output = co_await runGitCommand(executable, std::move(arguments));
    co_return stripGitVersionPrefix(output);
}

// Splits the key at its first and last dot into section, subsection and name.
// "branch.feature/x.merge" has dots at 6 and 16, which gives "branch", the 9 bytes "feature/x" and
// "merge"; "user.name" has one dot and so no subsection. Section and name take letters, digits and
// '-', while the subsection may hold nearly anything, further dots included.
bool isValidGitConfigKey(std::string_view key)
{
    const std::size_t firstDot = key.find('.');
    const std::size_t lastDot = key.rfind('.');
    // A leading '-' is refused because git would take the key for an option.
    if (key.empty() || key.front() == '-' || firstDot == std::string_view::npos || firstDot == 0)
        return false;
    auto isWordByte = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    const std::string_view section = key.substr(0, firstDot);
    const std::string_view name = key.substr(lastDot + 1);
    const std::string_view subsection = firstDot == lastDot ? std::string_view() : key.substr(firstDot + 1, lastDot - firstDot - 1);
    for (char c : section) {
        if (!isWordByte(c))
            return false;
    }
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front())))
        return false;
    for (char c : name) {
        if (!isWordByte(c))
            return false;
    }
    // The length 2 is given because the second byte is NUL: without it the view would end after
    // the newline, and a NUL would pass.
    return subsection.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos;
}

// Git ignores case in section and name but not in a subsection, so only the outer parts are
// lowered: "Branch.Feature/X.Merge" becomes "branch.Feature/X.merge". Spellings that git treats as
// one setting thus get the same key.
std::string canonicalGitConfigKey(std::string_view key)
{
    std::string canonical(key);
    const std::size_t firstDot = canonical.find('.');
    const std::size_t lastDot = canonical.rfind('.');
    auto lower = [&canonical](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && i < canonical.size(); ++i)
            canonical[i] = char(std::tolower(static_cast<unsigned char>(canonical[i])));
    };
    // Without a dot firstDot is npos and the size check ends the loop: the whole key is lowered
    // here, and the next call does nothing.
    lower(0, firstDot);
    lower(lastDot == std::string::npos ? canonical.size() : lastDot + 1, canonical.size());
    return canonical;
}

asio::awaitable<ProgramOutcome> gitConfigSet(std::filesystem::path git, std::string key, std::string value)
{
    // Of what git writes only its last line is kept, which says why it failed: the rest goes as it comes.
    auto lastLine = std::make_shared<std::string>();
    // The callback shares ownership of the string, so it does not depend on this coroutine's own
    // pointer. Blank lines are skipped so that a trailing one does not wipe out the reason.
    std::function<void(std::string)> keepLast = [lastLine](std::string line) {
        if (!isBlank(line))
            *lastLine = std::move(line);
    };
    std::vector<std::string> arguments { "config", "--global", key, value };
    std::vector<std::string> noExtraEnvironment;
    // Every argument named: g++ 12 destroys temporaries of a co_await's call twice.
    const GitCredentials noCredentials;
    const GitProcessIdHolder noProcessId;
    ProgramOutcome outcome;
    std::string failure;
    try {
        auto run = spawnGitProcess(git, std::move(arguments), noProcessId, std::move(keepLast), noCredentials,
            std::move(noExtraEnvironment));
        outcome.exitCode = co_await std::move(run);
    } catch (const boost::system::system_error& error) {
        // Cancellation leaves as an exception, so the caller can tell it from a git that ran and
        // failed, which comes back as an outcome.
        if (error.code() == boost::asio::error::operation_aborted)
            throw; // cancelled: git was ended, not refused
        failure = "could not start git: " + error.code().message();
    }
    if (!failure.empty()) {
        outcome.exitCode = -1;
        outcome.message = std::move(failure);
        co_return outcome;
    }
    if (!outcome.succeeded()) {
        outcome.message = lastErrorLine(*lastLine);
        if (outcome.message.empty())
            outcome.message = "git config failed (exit " + std::to_string(outcome.exitCode) + ")";
    }
    co_return outcome;
}

// Only the last extension goes, and only when it is exactly ".pub": "work.key.pub" becomes
// "work.key", while "id_rsa" and "id_rsa.PUB" come back unchanged.
std::filesystem::path privateKeyPath(const std::filesystem::path& path)
{
    if (path.extension() != ".pub")
        return path;
    std::filesystem::path privateKey = path;
    privateKey.replace_extension();
    return privateKey;
}

std::expected<std::string, std::string> readPublicKeyFile(const std::filesystem::path& path)
{
    auto text = readRegularFile(path, publicKeyFileCap);
    if (text)
        return std::move(*text);
    switch (text.error().kind) {
    case RegularFileError::notRegular:
        return std::unexpected(std::string("not a regular file"));
    case RegularFileError::tooLarge:
        return std::unexpected(regularFileErrorText(text.error()) + ", not a public key");
    case RegularFileError::system:
    case RegularFileError::taken: // only creating a file fails so
        break;
    }
    return std::unexpected(regularFileErrorText(text.error()));
}

asio::awaitable<std::expected<std::string, std::string>> readPublicKey(std::filesystem::path path)
{
    co_return readPublicKeyFile(path);
}

asio::awaitable<bool> pathExists(std::filesystem::path path)
{
    // The error_code overload reports failure without throwing. A path that cannot be queried, say
    // for lack of permission, counts as missing, and so does a link whose target is gone.
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    co_return exists && !error;
}

// Has ssh-keygen derive the public key, which takes decrypting the private one, so the empty
// passphrase fails on a locked key. KeyProtection::none means no more than "not found to be
// locked": a missing ssh-keygen, a timeout or an unreadable key file gives it too.
asio::awaitable<KeyProtection> sshKeyProtection(std::filesystem::path privateKey)
{
    const std::filesystem::path keygen = findExecutableOnPath("ssh-keygen");
    if (keygen.empty())
        co_return KeyProtection::none;
    // -P "" tries the empty passphrase only: ssh-keygen never asks.
    std::vector<std::string> arguments { "-y", "-P", "", "-f", privateKey.string() };
    CommandRun run = co_await runProgram(keygen, std::move(arguments), std::nullopt, keygenTimeLimit);
    const bool locked = run.status == CommandRun::finished && run.exitCode != 0
        && run.error.find("incorrect passphrase") != std::string::npos;
    co_return locked ? KeyProtection::passphrase : KeyProtection::none;
}

asio::awaitable<ProgramOutcome> sshAddKey(std::filesystem::path privateKey, std::optional<std::string> passphrase)
{
    const std::filesystem::path sshAdd = findExecutableOnPath("ssh-add");
    if (sshAdd.empty()) {
        glimra::logWarning() << "GitEnvSettingsSection: ssh-add not found in PATH";
        co_return ProgramOutcome { -1, "ssh-add not found in PATH" };
    }
    // The channel file lives until ssh-add has ended; only its path travels in the environment.
    std::optional<AskpassChannel> channel;
    if (passphrase)
        channel.emplace(GitCredentials { privateKey.string(), "", *passphrase });
    std::vector<std::string> arguments { privateKey.string() };
    std::optional<std::vector<std::string>> environment = sshAddEnvironment(channel ? &*channel : nullptr);
    CommandRun run = co_await runProgram(sshAdd, std::move(arguments), std::move(environment), sshAddTimeLimit);
    // The first three cases have no usable exit code and report -1, so below this switch
    // run.exitCode is ssh-add's own.
    switch (run.status) {
    case CommandRun::notStarted:
        co_return ProgramOutcome { -1, "could not start ssh-add: " + run.error };
    case CommandRun::timedOut:
        co_return ProgramOutcome { -1, "ssh-add did not finish within " + std::to_string(sshAddTimeLimit.count() / 1000) + " s" };
    case CommandRun::overCap:
        co_return ProgramOutcome { -1, "ssh-add printed too much output" };
    case CommandRun::finished:
        break;
    }
    if (run.exitCode == 0)
        co_return ProgramOutcome { 0, {} };
    co_return ProgramOutcome { run.exitCode, sshAddFailure(run) };
}

// Walks back from the end, one line per turn, until a line holds more than blanks. For "fatal: x\n
// \n" the first turn cuts the last newline and finds two spaces, so the text shrinks to "fatal:
// x"; the second turn takes that as the line. Empty text, or text of blank lines alone, gives an
// empty string, for which the callers here put in the exit code.
std::string lastErrorLine(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = text.find_last_not_of("\r\n");
        if (end == std::string_view::npos)
            return {};
        text = text.substr(0, end + 1);
        const std::size_t start = text.find_last_of("\r\n");
        std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
        if (!isBlank(line)) {
            std::string stripped = stripGitErrorPrefix(line);
            while (!stripped.empty() && (stripped.back() == ' ' || stripped.back() == '\t'))
                stripped.pop_back();
            return readableWords(stripped);
        }
        text = start == std::string_view::npos ? std::string_view() : text.substr(0, start);
    }
    return {};
}

} // namespace vantor::desktop
