#include "desktop/probes/probeTasks.h"

#include "common/textHelpers.h"
#include "foundation/applicationPaths.h"
#include "desktop/probes/probeCommandRunner.h"
#include "desktop/probes/probeGitDiscovery.h"
#include "desktop/probes/probeTextParsers.h"
#include "glimra/common/logging.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

// Every exec() below copies what its probe holds into the parameters of a free
// coroutine before returning the task: the task must not reach back into the
// probe, which the first-run dialog may destroy while the task still runs.

namespace vantor::desktop {

namespace {

using Result = ProbeTask::Result;
using boost::asio::awaitable;

Result noneResult()
{
    Result result;
    result.summary = "none";
    return result;
}

/** The primary git of the scan, or empty (after the warning) when there is none. */
std::filesystem::path primaryGit(const std::shared_ptr<ProbeContext>& context, const char* probeName)
{
    if (!context || context->gitPaths.empty()) {
        glimra::logWarning() << probeName << ": no git paths available";
        return {};
    }
    // Before the versions are asked (a probe run on its own) the first path stands in.
    if (context->gitVersions.size() != context->gitPaths.size())
        return context->gitPaths.front();
    if (const auto primary = primaryGitIndex(context->gitVersions))
        return context->gitPaths[*primary];
    glimra::logWarning() << probeName << ": no git answered --version";
    return {};
}

/** `value` as it may be stored: an overlong one keeps its head and ends with cutMarker. */
std::string cappedValue(std::string_view value, std::string_view key, const char* probeName)
{
    std::string kept(value);
    if (kept.size() > probeValueCap) {
        glimra::logWarning() << probeName << ": " << key << " is " << kept.size() << " bytes long; only the first "
                             << probeValueCap << " are kept";
        cutText(kept, probeValueCap);
    }
    return kept;
}

Result unknownResult()
{
    Result result;
    result.summary = "unknown";
    return result;
}

// The command lines the probes run. Built outside the coroutines: g++ 12
// miscompiles braced lists inside co_await expressions.
awaitable<std::string> gitVersionOutput(const std::filesystem::path& git) { return runGitCommand(git, { "--version" }); }
awaitable<std::string> globalConfigListing(const std::filesystem::path& git) { return runGitCommand(git, { "config", "--global", "--list", "-z" }); }
awaitable<std::string> globalConfigOutput(const std::filesystem::path& git, const std::string& key) { return runGitCommand(git, { "config", "--global", key }); }
awaitable<std::string> agentKeyListing(const std::filesystem::path& sshAdd) { return runCommand(sshAdd, { "-l" }); }
// The trust model "always" keeps gpg away from the trust database, which it would
// otherwise create; without lock files and without starting an agent, listing keys
// changes nothing in the home and leaves no process behind.
awaitable<std::string> secretKeyListing(const std::filesystem::path& gpg)
{
    return runCommand(gpg, { "--batch", "--no-autostart", "--trust-model", "always", "--no-auto-check-trustdb",
                             "--lock-never", "--list-secret-keys" });
}
// Asks the agent of the GnuPG home for its version; prints "OK" only when one runs.
awaitable<std::string> agentVersionAnswer(const std::filesystem::path& connectAgent)
{
    return runCommand(connectAgent, { "--no-autostart", "GETINFO version", "/bye" });
}

std::filesystem::path gnupgHome()
{
    if (const char* home = std::getenv("GNUPGHOME"); home && *home)
        return home;
    const auto home = homeDirectory();
    return home.empty() ? std::filesystem::path {} : home / ".gnupg";
}

/** gpg-connect-agent of the same installation as `gpg`, else the one on the search path. */
std::filesystem::path connectAgentBeside(const std::filesystem::path& gpg)
{
    if (auto beside = gpg.parent_path() / "gpg-connect-agent"; isExecutableFile(beside))
        return beside;
    return findExecutableOnPath("gpg-connect-agent");
}

/** Whether a GnuPG home keeps secret keys: "private-keys-v1.d" with an entry, or a GnuPG 1 "secring.gpg". */
bool holdsSecretKeyStore(const std::filesystem::path& home)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(home / "secring.gpg", error))
        return true;
    std::filesystem::directory_iterator keys(home / "private-keys-v1.d", error);
    return !error && keys != std::filesystem::directory_iterator {};
}

/**
 * Whether the home has a public keyring. gpg lists a secret key through its
 * public half, and without a keyring it creates an empty one first.
 */
bool holdsPublicKeyring(const std::filesystem::path& home)
{
    std::error_code error;
    for (const char* keyring : { "pubring.kbx", "pubring.gpg", "public-keys.d" }) {
        if (std::filesystem::exists(home / keyring, error))
            return true;
    }
    return false;
}

/** Whether gpg would first port GnuPG 1 secret keys to the agent, writing into the home. */
bool awaitsPorting(const std::filesystem::path& home)
{
    std::error_code error;
    return std::filesystem::exists(home / "secring.gpg", error)
        && !std::filesystem::exists(home / ".gpg-v21-migrated", error);
}

awaitable<Result> resolveGitPaths(std::shared_ptr<ProbeContext> context)
{
    auto paths = discoverGitPaths();
    glimra::logInfo() << "ResolveGitPathsProbe: found " << paths.size() << " git binary path(s)";
    for (const auto& path : paths)
        glimra::logDebug() << "  git binary: " << path;
    if (context) {
        context->gitPaths = paths;
        context->gitVersions.clear(); // asked next, by GitVersionsProbe
    }
    Result result;
    result.summary = countWithNoun(paths.size(), "path");
    result.paths = std::move(paths);
    co_return result;
}

awaitable<Result> queryGitVersions(std::shared_ptr<ProbeContext> context)
{
    if (!context || context->gitPaths.empty()) {
        glimra::logWarning() << "GitVersionsProbe: no git paths available";
        co_return noneResult();
    }

    // Iterate a copy: the shared list could be replaced while a run is suspended.
    const auto gitPaths = context->gitPaths;
    std::vector<std::string> versions;
    for (const auto& path : gitPaths) {
        std::string version;
        try {
            version = stripGitVersionPrefix(co_await gitVersionOutput(path));
            version = cappedValue(version, "the version of " + path.string(), "GitVersionsProbe");
            if (!version.empty())
                glimra::logDebug() << "GitVersionsProbe: " << path << " → " << version;
        } catch (const std::exception& error) {
            glimra::logError() << "GitVersionsProbe: failed to query " << path << ": " << error.what();
        } catch (...) {
            glimra::logError() << "GitVersionsProbe: failed to query " << path;
        }
        versions.push_back(std::move(version));
    }
    context->gitVersions = versions;

    auto distinct = versions;
    std::erase(distinct, std::string {});
    if (distinct.empty())
        co_return noneResult();
    std::ranges::sort(distinct);
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::string summary;
    for (const auto& version : distinct)
        summary += (summary.empty() ? "" : ", ") + version;
    glimra::logInfo() << "GitVersionsProbe: " << summary;

    Result result;
    result.summary = std::move(summary);
    result.lines = std::move(versions);
    co_return result;
}

awaitable<Result> countGlobalConfigEntries(std::shared_ptr<ProbeContext> context)
{
    const auto git = primaryGit(context, "GlobalGitConfigProbe");
    if (git.empty())
        co_return noneResult();
    try {
        // Every entry is kept, so that the stored copy lists what the count counts.
        auto listed = parseConfigListing(co_await globalConfigListing(git));
        if (listed.size() > probeConfigEntryCap) {
            glimra::logWarning() << "GlobalGitConfigProbe: " << listed.size() << " entries; only the first "
                                 << probeConfigEntryCap << " are kept";
            listed.resize(probeConfigEntryCap);
        }
        for (auto& [key, value] : listed)
            value = cappedValue(value, key, "GlobalGitConfigProbe");
        const auto entries = listed.size();
        glimra::logInfo() << "GlobalGitConfigProbe: " << entries << " entries";
        Result result;
        result.summary = entries > 0 ? countedNoun(entries, "entry", "entries") : std::string("none");
        result.count = entries;
        result.configEntries = std::move(listed);
        co_return result;
    } catch (const std::exception& error) {
        glimra::logError() << "GlobalGitConfigProbe: " << error.what();
    } catch (...) {
        glimra::logError() << "GlobalGitConfigProbe: unknown error";
    }
    co_return noneResult();
}

/** The value of a global git setting; empty when unset or when git could not tell. */
awaitable<std::string> globalGitValue(std::filesystem::path git, std::string key, const char* notSetPrefix)
{
    try {
        co_return co_await globalConfigOutput(git, key);
    } catch (const std::exception& error) {
        glimra::logDebug() << notSetPrefix << key << " not set: " << error.what();
    } catch (...) {
    }
    co_return std::string {};
}

// Awaiting a coroutine of a cancelled scan throws before the coroutine starts, so the
// callers of globalGitValue catch around the await too: the probe then ends with "none".

awaitable<Result> resolveAuthorIdentity(std::shared_ptr<ProbeContext> context)
{
    const auto git = primaryGit(context, "AuthorIdentityProbe");
    if (git.empty())
        co_return noneResult();
    std::string name;
    std::string email;
    try {
        name = co_await globalGitValue(git, "user.name", "AuthorIdentityProbe: ");
    } catch (...) {
    }
    try {
        email = co_await globalGitValue(git, "user.email", "AuthorIdentityProbe: ");
    } catch (...) {
    }

    Result result;
    result.userName = cappedValue(trimTrailingWhitespace(name), "user.name", "AuthorIdentityProbe");
    result.userEmail = cappedValue(trimTrailingWhitespace(email), "user.email", "AuthorIdentityProbe");
    result.summary = formatIdentity(result.userName, result.userEmail);
    glimra::logInfo() << "AuthorIdentityProbe: " << result.summary;
    co_return result;
}

awaitable<Result> listSshKeys()
{
    auto keys = findSshPublicKeys();
    glimra::logInfo() << "SshKeysProbe: found " << keys.size() << " public key(s)";
    for (const auto& key : keys)
        glimra::logInfo() << "  key: " << key.filename();
    if (keys.empty())
        co_return noneResult();
    Result result;
    result.summary = countWithNoun(keys.size(), "key");
    result.paths = std::move(keys);
    co_return result;
}

awaitable<Result> inspectSshAgent()
{
    try {
        // ssh-add talks to the agent that SSH_AUTH_SOCK names; without one it
        // prints only to stderr, which reads as no keys.
        const auto sshAdd = findExecutableOnPath("ssh-add");
        if (sshAdd.empty()) {
            glimra::logWarning() << "SshAgentProbe: ssh-add not found in PATH";
            co_return noneResult();
        }
        glimra::logDebug() << "SshAgentProbe: using " << sshAdd;
        const auto keys = countAgentKeys(co_await agentKeyListing(sshAdd));
        glimra::logInfo() << "SshAgentProbe: " << keys << " key(s) loaded";
        if (keys == 0)
            co_return noneResult();
        Result result;
        result.summary = std::to_string(keys) + " loaded";
        result.count = keys;
        co_return result;
    } catch (const std::exception& error) {
        glimra::logError() << "SshAgentProbe: " << error.what();
    } catch (...) {
        glimra::logError() << "SshAgentProbe: unknown error";
    }
    co_return noneResult();
}

awaitable<Result> readCredentialHelper(std::shared_ptr<ProbeContext> context)
{
    const auto git = primaryGit(context, "CredentialHelperProbe");
    if (git.empty())
        co_return noneResult();
    try {
        const auto helper = cappedValue(credentialHelperSummary(co_await globalConfigOutput(git, "credential.helper")),
                                        "credential.helper", "CredentialHelperProbe");
        glimra::logInfo() << "CredentialHelperProbe: " << helper;
        Result result;
        result.summary = helper;
        result.credentialHelper = helper;
        co_return result;
    } catch (const std::exception& error) {
        glimra::logError() << "CredentialHelperProbe: " << error.what();
    } catch (...) {
        glimra::logError() << "CredentialHelperProbe: unknown error";
    }
    co_return noneResult();
}

awaitable<Result> hostingKeychainNotAvailable()
{
    glimra::logDebug() << "HostingKeychainProbe: no system keychain of hosting accounts is read";
    Result result;
    result.summary = "n/a";
    co_return result;
}

awaitable<Result> detectCommitSigning(std::shared_ptr<ProbeContext> context)
{
    const auto git = primaryGit(context, "CommitSigningProbe");
    if (git.empty())
        co_return noneResult();
    std::string format;
    std::string key;
    try {
        format = co_await globalGitValue(git, "gpg.format", "CommitSigningProbe: ");
    } catch (...) {
    }
    try {
        key = co_await globalGitValue(git, "user.signingkey", "CommitSigningProbe: ");
    } catch (...) {
    }

    Result result;
    result.gpgFormat = cappedValue(trimTrailingWhitespace(format), "gpg.format", "CommitSigningProbe");
    result.signingKey = cappedValue(trimTrailingWhitespace(key), "user.signingkey", "CommitSigningProbe");
    result.summary = commitSigningSummary(result.gpgFormat, result.signingKey);
    glimra::logInfo() << "CommitSigningProbe: " << result.summary;
    co_return result;
}

awaitable<Result> countGpgSecretKeys()
{
    try {
        auto gpg = findExecutableOnPath("gpg");
        if (gpg.empty())
            gpg = findExecutableOnPath("gpg2");
        if (gpg.empty()) {
            glimra::logWarning() << "GpgKeyAccessProbe: gpg/gpg2 not found in PATH";
            co_return noneResult();
        }
        // gpg creates its home folder and its keyrings on first use; a read-only scan must not.
        const auto home = gnupgHome();
        std::error_code error;
        if (home.empty() || !std::filesystem::is_directory(home, error)) {
            glimra::logInfo() << "GpgKeyAccessProbe: no GnuPG home at " << home;
            co_return noneResult();
        }
        if (!holdsSecretKeyStore(home)) {
            glimra::logInfo() << "GpgKeyAccessProbe: no secret keys stored in " << home;
            co_return noneResult();
        }
        if (!holdsPublicKeyring(home)) {
            glimra::logInfo() << "GpgKeyAccessProbe: no public keyring in " << home << ", so no key to list";
            co_return noneResult();
        }
        if (awaitsPorting(home)) {
            glimra::logInfo() << "GpgKeyAccessProbe: " << home << " keeps GnuPG 1 secret keys that gpg would port first";
            co_return unknownResult();
        }
        // gpg asks the agent which secret keys it holds. Without a running agent it
        // would start one, which outlives the scan: the answer is then unknown.
        const auto connectAgent = connectAgentBeside(gpg);
        if (connectAgent.empty()) {
            glimra::logWarning() << "GpgKeyAccessProbe: gpg-connect-agent not found; the keys are not listed";
            co_return unknownResult();
        }
        if (!agentAnswered(co_await agentVersionAnswer(connectAgent))) {
            glimra::logInfo() << "GpgKeyAccessProbe: no gpg-agent runs for " << home << "; none is started";
            co_return unknownResult();
        }
        glimra::logDebug() << "GpgKeyAccessProbe: using " << gpg;
        const auto keys = countSecretKeys(co_await secretKeyListing(gpg));
        glimra::logInfo() << "GpgKeyAccessProbe: " << keys << " secret key(s)";
        if (keys == 0)
            co_return noneResult();
        Result result;
        result.summary = countWithNoun(keys, "key");
        result.count = keys;
        co_return result;
    } catch (const std::exception& error) {
        glimra::logError() << "GpgKeyAccessProbe: " << error.what();
    } catch (...) {
        glimra::logError() << "GpgKeyAccessProbe: unknown error";
    }
    co_return noneResult();
}

} // namespace

ProbeTask::ProbeTask(std::string title, std::string command, std::shared_ptr<ProbeContext> context)
    : title(std::move(title))
    , command(std::move(command))
    , context(std::move(context))
{
}

ProbeTask::~ProbeTask() = default;

ResolveGitPathsProbe::ResolveGitPathsProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Resolve PATH for git binaries", "$ which -a git", std::move(context))
{
}

awaitable<Result> ResolveGitPathsProbe::exec() { return resolveGitPaths(context); }

GitVersionsProbe::GitVersionsProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Query installed git versions", "$ git --version", std::move(context))
{
}

awaitable<Result> GitVersionsProbe::exec() { return queryGitVersions(context); }

GlobalGitConfigProbe::GlobalGitConfigProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Read global git config", "$ git config --global --list", std::move(context))
{
}

awaitable<Result> GlobalGitConfigProbe::exec() { return countGlobalConfigEntries(context); }

AuthorIdentityProbe::AuthorIdentityProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Resolve author identity", "$ user.name · user.email", std::move(context))
{
}

awaitable<Result> AuthorIdentityProbe::exec() { return resolveAuthorIdentity(context); }

SshKeysProbe::SshKeysProbe()
    : ProbeTask("Enumerate SSH keys in ~/.ssh", "$ ls -1 ~/.ssh/*.pub", nullptr)
{
}

awaitable<Result> SshKeysProbe::exec() { return listSshKeys(); }

SshAgentProbe::SshAgentProbe()
    : ProbeTask("Inspect ssh-agent contents", "$ ssh-add -l", nullptr)
{
}

awaitable<Result> SshAgentProbe::exec() { return inspectSshAgent(); }

CredentialHelperProbe::CredentialHelperProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Probe credential helpers", "$ git config credential.helper", std::move(context))
{
}

awaitable<Result> CredentialHelperProbe::exec() { return readCredentialHelper(context); }

HostingKeychainProbe::HostingKeychainProbe()
    : ProbeTask("Check hosting accounts in keychain", "$ security find-internet-password", nullptr)
{
}

awaitable<Result> HostingKeychainProbe::exec() { return hostingKeychainNotAvailable(); }

CommitSigningProbe::CommitSigningProbe(std::shared_ptr<ProbeContext> context)
    : ProbeTask("Detect commit signing setup", "$ gpg.format · user.signingkey", std::move(context))
{
}

awaitable<Result> CommitSigningProbe::exec() { return detectCommitSigning(context); }

GpgKeyAccessProbe::GpgKeyAccessProbe()
    : ProbeTask("Verify GPG key accessibility", "$ gpg --list-secret-keys", nullptr)
{
}

awaitable<Result> GpgKeyAccessProbe::exec() { return countGpgSecretKeys(); }

std::optional<std::size_t> primaryGitIndex(const std::vector<std::string>& versions)
{
    const auto answered = std::ranges::find_if(versions, [](const std::string& version) { return !version.empty(); });
    if (answered == versions.end())
        return std::nullopt;
    return static_cast<std::size_t>(answered - versions.begin());
}

std::vector<std::filesystem::path> findSshPublicKeys()
{
    std::vector<std::filesystem::path> keys;
    const auto home = homeDirectory();
    if (home.empty())
        return keys;
    const auto folder = home / ".ssh";
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::status(folder, error)))
        return keys;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return keys;
    for (const auto& entry : entries) {
        if (entry.is_regular_file() && entry.path().extension() == ".pub")
            keys.push_back(entry.path());
    }
    std::ranges::sort(keys);
    return keys;
}

} // namespace vantor::desktop
