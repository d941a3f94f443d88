#pragma once

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The ten read-only checks of the first-run scan. The scan creates one
// ProbeContext and the probes in this order, runs them one after another on
// one worker executor, and stores their results (storeProbeResults):
//
//   0 ResolveGitPathsProbe   5 SshAgentProbe
//   1 GitVersionsProbe       6 CredentialHelperProbe
//   2 GlobalGitConfigProbe   7 HostingKeychainProbe
//   3 AuthorIdentityProbe    8 CommitSigningProbe
//   4 SshKeysProbe           9 GpgKeyAccessProbe

namespace vantor::desktop {

/** State the probes of one scan share. Written by the first two probes, read by the later git probes. */
struct ProbeContext {
    std::vector<std::filesystem::path> gitPaths; // discovery order (ResolveGitPathsProbe)
    std::vector<std::string> gitVersions;        // one per path, empty where git gave none (GitVersionsProbe)
};

/**
 * The installation in use: the first that answered "--version" with a
 * version. A git that never answers must not run every later command.
 */
std::optional<std::size_t> primaryGitIndex(const std::vector<std::string>& versions);

/**
 * Bytes kept of one value a probe hands on to be stored (a configuration
 * value, a version): a longer one keeps its head and ends with cutMarker
 * (common/textHelpers.h), in its row and in the database alike, so a hostile
 * global configuration cannot bloat the settings database.
 */
inline constexpr std::size_t probeValueCap = 4096;

/** Entries of the global configuration kept by the scan; a configuration with more keeps its first ones. */
inline constexpr std::size_t probeConfigEntryCap = 1000;

class ProbeTask {
public:
    /** What one probe found. Default-constructed: everything empty, count 0 (also a failed probe's result). */
    struct Result {
        std::string summary; // the row text; "none" when nothing usable was found, "unknown" when it could not be asked
        std::vector<std::filesystem::path> paths;
        std::vector<std::string> lines;
        std::string userName;
        std::string userEmail;
        std::string credentialHelper;
        std::string gpgFormat;
        std::string signingKey;
        /** The global configuration, key and value, one entry per key (GlobalGitConfigProbe). */
        std::vector<std::pair<std::string, std::string>> configEntries;
        std::uint64_t count = 0;
    };

    ProbeTask(std::string title, std::string command, std::shared_ptr<ProbeContext> context);
    virtual ~ProbeTask();

    /**
     * Creates the probe's task; nothing runs until it is awaited. The task
     * holds its own reference to the context and copies of what it reads, so
     * it may outlive the probe object (a dialog closed while the probe runs).
     * Failures the probe expects come back as a "none" result; anything else
     * ends the task with an exception.
     */
    virtual boost::asio::awaitable<Result> exec() = 0;

    std::string title;                     // the row text
    std::string command;                   // shown under the title; a label, never run
    std::shared_ptr<ProbeContext> context; // may be null
};

class ResolveGitPathsProbe final : public ProbeTask {
public:
    explicit ResolveGitPathsProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

class GitVersionsProbe final : public ProbeTask {
public:
    explicit GitVersionsProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

class GlobalGitConfigProbe final : public ProbeTask {
public:
    explicit GlobalGitConfigProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

class AuthorIdentityProbe final : public ProbeTask {
public:
    explicit AuthorIdentityProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

class SshKeysProbe final : public ProbeTask {
public:
    SshKeysProbe();
    boost::asio::awaitable<Result> exec() override;
};

class SshAgentProbe final : public ProbeTask {
public:
    SshAgentProbe();
    boost::asio::awaitable<Result> exec() override;
};

class CredentialHelperProbe final : public ProbeTask {
public:
    explicit CredentialHelperProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

/** The system keychain of hosting accounts is not read on this platform: always "n/a". */
class HostingKeychainProbe final : public ProbeTask {
public:
    HostingKeychainProbe();
    boost::asio::awaitable<Result> exec() override;
};

class CommitSigningProbe final : public ProbeTask {
public:
    explicit CommitSigningProbe(std::shared_ptr<ProbeContext> context);
    boost::asio::awaitable<Result> exec() override;
};

class GpgKeyAccessProbe final : public ProbeTask {
public:
    GpgKeyAccessProbe();
    boost::asio::awaitable<Result> exec() override;
};

/** The public key files (*.pub) in ~/.ssh, sorted; empty when the folder is missing or unreadable. */
std::vector<std::filesystem::path> findSshPublicKeys();

} // namespace vantor::desktop
