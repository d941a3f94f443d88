#pragma once

#include "update/appcast.h"
#include "update/version.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantor::update {

class UpdateFetcher;
class SignatureVerifier;

/** What one update check found. */
struct CheckResult {
    bool ok = false;                    // feed and signature fetched, signature valid, feed parsed
    std::string error;                  // the reason when not ok
    std::optional<AppcastEntry> entry;  // the channel's newest entry, newer or not
    std::optional<Artifact> artifact;   // this platform's file, looked for only when newer
    bool newer = false;                 // the running version is lower than the entry's
};

/** The text without leading and trailing spaces, tabs, carriage returns and line feeds. */
std::string_view trimWhitespace(std::string_view text);

/**
 * The body of an update check, run on a worker thread. Fetches the feed, then
 * its detached signature from `appcastUrl` + ".sig" (standard Base64, surrounding
 * whitespace allowed), has `verifier` check the signature over the feed's exact
 * bytes, and only then parses it and picks the newest entry of `channel` and the
 * artifact for `platform` and `kind`. Every failure is a value in the result.
 */
CheckResult fetchAppcast(UpdateFetcher& fetcher, SignatureVerifier& verifier, const std::string& appcastUrl,
    const std::string& channel, const Version& currentVersion, Platform platform, ArtifactKind kind);

} // namespace vantor::update
