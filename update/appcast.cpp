/*
 * Turns the text of an update feed into entries and artifacts, and picks from them what fits a
 * channel and a platform. Appcast::parse gives up only when the document itself is unusable; below
 * that level, parseEntry and parseArtifact drop a bad element and keep its neighbours. What
 * survives has a readable version, and artifacts with a known system and kind, an https address
 * and a well-formed checksum. A caller then goes from latestEntryForChannel to artifactFor, with
 * currentPlatform supplying the system and architecture.
 */
#include "update/appcast.h"

#include "common/textHelpers.h"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cctype>

namespace vantor::update {
namespace {

namespace json = boost::json;

/** 64 hexadecimal digits, in either case, and nothing else. */
bool isSha256Text(std::string_view text)
{
    return text.size() == 64 && isAllHex(text);
}

/**
 * An https address of a named host, without blanks or control characters.
 * Every other scheme (file:, javascript:, plain http, which anyone on the way
 * could rewrite) names nothing an installer may come from.
 */
bool isDownloadUrl(std::string_view url)
{
    constexpr std::string_view scheme = "https://";
    // The length test refuses a bare scheme and keeps the indexing and substr below in range. The
    // lambda takes unsigned char so that bytes from 0x80 up do not turn negative and count as
    // blanks.
    if (url.size() <= scheme.size() || std::ranges::any_of(url, [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    }
    // With a slash at index 17, the authority is the 17 - 8 = 9 characters after the scheme.
    // Without any delimiter, the npos result leaves a huge count, which substr cuts to the end of
    // the text.
    const std::string_view authority = url.substr(scheme.size(), url.find_first_of("/?#", scheme.size()) - scheme.size());
    // Without an "@", rfind gives npos, and adding 1 wraps it to 0, which keeps the whole
    // authority.
    const std::string_view host = authority.substr(authority.rfind('@') + 1); // after any user name
    // A port alone, such as ":443", names no host.
    return !host.empty() && host.front() != ':';
}

// A member of the wrong type is treated like a missing one, so a numeric channel falls back to
// "stable" in parseEntry.
std::string stringField(const json::object& object, std::string_view key, std::string_view fallback)
{
    const auto* member = object.if_contains(key);
    if (!member || !member->is_string())
        return std::string(fallback);
    return std::string(member->get_string());
}

// Only a JSON true counts; the string "true" or the number 1 reads as false.
bool boolField(const json::object& object, std::string_view key)
{
    const auto* member = object.if_contains(key);
    return member && member->is_bool() && member->get_bool();
}

/** 0 when absent; no value unless a plain non-negative integer (a fraction, an exponent, a sign, a string). */
std::optional<std::uint64_t> sizeField(const json::object& object, std::string_view key)
{
    const auto* member = object.if_contains(key);
    if (!member)
        return 0;
    if (member->is_uint64())
        return member->get_uint64();
    // Boost.JSON stores an integer as int64 when it fits and as uint64 only above that range, so
    // an ordinary size arrives here and both branches are needed.
    if (member->is_int64() && member->get_int64() >= 0)
        return static_cast<std::uint64_t>(member->get_int64());
    return std::nullopt;
}

std::optional<Artifact> parseArtifact(const json::value& value)
{
    const auto* object = value.if_object();
    if (!object)
        return std::nullopt;
    Artifact artifact;
    artifact.os = artifactOsFromName(stringField(*object, "os", ""));
    // An unrecognised architecture does not reject the artifact, unlike an unknown system or kind
    // below: artifactFor offers it to every architecture.
    artifact.arch = artifactArchFromName(stringField(*object, "arch", ""));
    artifact.kind = artifactKindFromName(stringField(*object, "kind", ""));
    artifact.url = stringField(*object, "url", "");
    const auto size = sizeField(*object, "size");
    if (!size)
        return std::nullopt; // a size we cannot hold the download to is no size
    artifact.size = *size;
    artifact.sha256 = stringField(*object, "sha256", "");
    artifact.minOsVersion = stringField(*object, "minOsVersion", "");
    // Missing strings arrive here as empty text and fail these tests, so url, sha256, os and kind
    // are in effect required. A size of 0, meaning not stated, passes.
    if (!isDownloadUrl(artifact.url) || !isSha256Text(artifact.sha256) || artifact.size > largestArtifactSize
        || artifact.os == ArtifactOs::unknown || artifact.kind == ArtifactKind::unknown)
        return std::nullopt;
    return artifact;
}

std::optional<AppcastEntry> parseEntry(const json::value& value)
{
    const auto* object = value.if_object();
    if (!object)
        return std::nullopt;
    auto version = parseVersion(stringField(*object, "version", ""));
    // Without a version the entry cannot be ranked, so all of it is dropped, artifacts included.
    if (!version)
        return std::nullopt;
    AppcastEntry entry;
    entry.version = std::move(*version);
    entry.channel = stringField(*object, "channel", "stable");
    entry.releaseNotes = stringField(*object, "releaseNotes", "");
    entry.releaseNotesUrl = stringField(*object, "releaseNotesUrl", "");
    entry.pubDate = stringField(*object, "pubDate", "");
    entry.mandatory = boolField(*object, "mandatory");
    // A missing list, or one whose elements are all refused, still yields an entry. It can win
    // latestEntryForChannel and then have nothing for artifactFor to return.
    if (const auto* artifacts = object->if_contains("artifacts"); artifacts && artifacts->is_array()) {
        for (const auto& element : artifacts->get_array()) {
            if (auto artifact = parseArtifact(element))
                entry.artifacts.push_back(std::move(*artifact));
        }
    }
    return entry;
}

} // namespace

// Matches exact lower-case names; "Windows" becomes unknown, and parseArtifact then drops the
// artifact.
ArtifactOs artifactOsFromName(std::string_view name)
{
    if (name == "windows")
        return ArtifactOs::windows;
    if (name == "macos")
        return ArtifactOs::macos;
    if (name == "linux")
        return ArtifactOs::linux;
    return ArtifactOs::unknown;
}

ArtifactArch artifactArchFromName(std::string_view name)
{
    if (name == "x64" || name == "amd64" || name == "x86_64")
        return ArtifactArch::x64;
    if (name == "arm64" || name == "aarch64")
        return ArtifactArch::arm64;
    return ArtifactArch::unknown;
}

ArtifactKind artifactKindFromName(std::string_view name)
{
    // Searches through artifactKindName so that both directions share one spelling. A new kind
    // must be added to this list as well as to the switch below.
    for (auto kind : { ArtifactKind::msi, ArtifactKind::exe, ArtifactKind::pkg, ArtifactKind::dmg, ArtifactKind::deb,
             ArtifactKind::rpm }) {
        if (name == artifactKindName(kind))
            return kind;
    }
    return ArtifactKind::unknown;
}

std::string artifactKindName(ArtifactKind kind)
{
    switch (kind) {
    case ArtifactKind::msi:
        return "msi";
    case ArtifactKind::exe:
        return "exe";
    case ArtifactKind::pkg:
        return "pkg";
    case ArtifactKind::dmg:
        return "dmg";
    case ArtifactKind::deb:
        return "deb";
    case ArtifactKind::rpm:
        return "rpm";
    default:
        return "unknown";
    }
}

// The first match in feed order wins, even if an exact architecture follows one that is unknown.
// If the caller's own architecture is unknown, only artifacts of unknown architecture match.
std::optional<Artifact> AppcastEntry::artifactFor(ArtifactOs os, ArtifactArch arch, ArtifactKind kind) const
{
    for (const auto& artifact : artifacts) {
        if (artifact.os == os && artifact.kind == kind
            && (artifact.arch == arch || artifact.arch == ArtifactArch::unknown))
            return artifact;
    }
    return std::nullopt;
}

std::optional<Appcast> Appcast::parse(std::string_view text)
{
    boost::system::error_code error;
    // Passing the error code makes malformed text come back as an error and not as an exception.
    const json::value document = json::parse(text, error); // strict JSON, depth 32
    if (error)
        return std::nullopt;
    const auto* top = document.if_object();
    if (!top)
        return std::nullopt;
    const auto* entries = top->if_contains("entries");
    if (!entries || !entries->is_array())
        return std::nullopt;
    Appcast appcast;
    // An empty array gives a feed without entries, which differs from the empty result for an
    // unusable document. Of three elements with one unreadable version, two remain.
    for (const auto& element : entries->get_array()) {
        if (auto entry = parseEntry(element))
            appcast.entries.push_back(std::move(*entry));
    }
    return appcast;
}

std::optional<AppcastEntry> Appcast::latestEntryForChannel(std::string_view channel) const
{
    const AppcastEntry* latest = nullptr;
    for (const auto& entry : entries) {
        if (entry.channel != channel)
            continue;
        // Strictly less, so among equal versions the earliest in the feed stays: 1.2.3+b does not
        // replace 1.2.3+a. The feed need not be sorted; 1.9.0, 1.10.0, 1.2.0 gives 1.10.0.
        if (!latest || compareVersions(latest->version, entry.version) < 0)
            latest = &entry;
    }
    if (!latest)
        return std::nullopt;
    return *latest;
}

// Settled at compile time, so it describes the build and not the machine: an x64 build under
// emulation on an arm64 system still reports x64.
Platform currentPlatform()
{
#if defined(__x86_64__) || defined(_M_X64)
    constexpr auto arch = ArtifactArch::x64;
#elif defined(__aarch64__) || defined(_M_ARM64)
    constexpr auto arch = ArtifactArch::arm64;
#else
    constexpr auto arch = ArtifactArch::unknown;
#endif
#if defined(_WIN32)
    return { ArtifactOs::windows, arch };
#elif defined(__APPLE__)
    return { ArtifactOs::macos, arch };
#elif defined(__linux__)
    return { ArtifactOs::linux, arch };
#else
    // Matches no parsed artifact, since parseArtifact refuses those with an unknown system.
    return { ArtifactOs::unknown, arch };
#endif
}

} // namespace vantor::update
