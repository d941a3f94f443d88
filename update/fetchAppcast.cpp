/*
 * Runs one update check as a chain in which each step needs the one before: fetch feed, fetch
 * signature, decode, verify, parse, select. The first failure returns with its own error text and
 * ok still false. Selection comes after ok is set, so finding nothing to offer is a successful
 * check.
 */
#include "update/fetchAppcast.h"

#include "update/integrity.h"
#include "update/signatureVerifier.h"
#include "update/updateFetcher.h"

namespace vantor::update {

std::string_view trimWhitespace(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    // For " ab\n" first is 1 and last is 2, giving length 2.
    return text.substr(first, last - first + 1);
}

CheckResult fetchAppcast(UpdateFetcher& fetcher, SignatureVerifier& verifier, const std::string& appcastUrl,
    const std::string& channel, const Version& currentVersion, Platform platform, ArtifactKind kind)
{
    CheckResult result;
    auto feed = fetcher.fetch(appcastUrl);
    if (!feed.ok) {
        result.error = "could not fetch appcast: " + feed.error;
        return result;
    }
    auto signatureText = fetcher.fetch(appcastUrl + ".sig");
    if (!signatureText.ok) {
        result.error = "could not fetch appcast signature: " + signatureText.error;
        return result;
    }
    const auto signature = decodeBase64(trimWhitespace(signatureText.body));
    if (!signature) {
        result.error = "malformed appcast signature";
        return result;
    }
    const auto* message = reinterpret_cast<const std::uint8_t*>(feed.body.data());
    if (!verifier.verify({ message, feed.body.size() }, *signature)) {
        result.error = "appcast signature verification failed";
        return result;
    }
    // Parsed only now: an unsigned feed never reaches the JSON parser.
    const auto appcast = Appcast::parse(feed.body);
    if (!appcast) {
        result.error = "malformed appcast";
        return result;
    }
    result.ok = true;
    auto entry = appcast->latestEntryForChannel(channel);
    // A channel without entries ends here: ok is true, entry is empty and newer is false.
    if (!entry)
        return result;
    result.newer = compareVersions(currentVersion, entry->version) < 0;
    // A newer entry may still lack a file for this platform and kind; newer is then true while
    // artifact stays empty.
    if (result.newer)
        result.artifact = entry->artifactFor(platform.os, platform.arch, kind);
    // Moved last, since the comparison and the artifact lookup above still read the entry.
    result.entry = std::move(entry);
    return result;
}

} // namespace vantor::update
