#pragma once

// The values the update controller exchanges with its injected interfaces and
// its observers.

#include "update/appcast.h"
#include "update/version.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vantor::update {

enum class UpdateState : std::uint32_t {
    Idle = 0,
    Checking = 1,
    UpToDate = 2,
    UpdateAvailable = 3,
    Downloading = 4,
    ReadyToInstall = 5,
    Installing = 6,
    Failed = 7,
};

/** The user's answer to an update offer. */
enum class UpdateChoice : std::uint32_t { InstallNow = 0, InstallOnExit = 1, SkipVersion = 2, RemindLater = 3 };

/** Produced by the fetcher, shown by the presenter; the controller only passes it on. */
struct DownloadProgress {
    std::uint64_t received = 0; // bytes so far
    std::uint64_t total = 0;    // 0 when the size is not known
};

struct FetchResult {
    bool ok = false;
    std::string body;  // the whole response, when ok
    std::string error; // a readable reason, when not ok
};

struct DownloadOutcome {
    bool ok = false;
    std::string error;
};

/** The staged installer, kept by the UpdateStore across program runs. */
struct PendingUpdate {
    Version version;
    std::filesystem::path installerPath;
    ArtifactKind kind = ArtifactKind::unknown;
    bool verified = false; // only a verified record counts
    std::string sha256;    // the feed's digest; the file is hashed again right before it is started
};

struct LaunchRequest {
    std::filesystem::path installerPath;
    ArtifactKind kind = ArtifactKind::unknown;
    std::filesystem::path forwardedPath;
    bool launchFlag = true;
    /**
     * A descriptor of the sealed copy of the installer whose bytes were just
     * verified, open only while `launch` runs (-1 when none). A launcher that
     * runs the installer from it (/proc/self/fd/N, fexecve) runs exactly the
     * verified bytes; `installerPath` names the staged file, which may have
     * changed since.
     */
    int installerDescriptor = -1;
};

struct UpdateConfig {
    Version currentVersion;                     // the running program
    std::string appcastUrl;                     // the signature lies at this URL with ".sig" appended
    std::string channel;                        // matched exactly against the feed's channels
    std::filesystem::path downloadDir;          // installers are saved below it, one folder per version
    std::filesystem::path forwardedPath;        // copied unchanged into every LaunchRequest
    std::function<void()> onInstallerLaunched;  // may be empty
};

struct AvailableUpdate {
    AppcastEntry entry;
    Artifact artifact; // the file for this platform and launcher
};

} // namespace vantor::update
