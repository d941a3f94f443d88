#pragma once

// The update feed ("appcast"): a JSON document listing released versions
// (entries) and, per entry, the installer files (artifacts) of each platform.
//
//     { "entries": [ { "version": "1.4.0", "channel": "stable", "mandatory": false,
//                      "releaseNotes": "…", "releaseNotesUrl": "…", "pubDate": "…",
//                      "artifacts": [ { "os": "linux", "arch": "x64", "kind": "deb",
//                                       "url": "https://…/vantor_1.4.0_amd64.deb",
//                                       "size": 123, "sha256": "…", "minOsVersion": "" } ] } ] }
//
// Entries and artifacts that cannot be used are dropped; the rest keep feed order.
// An artifact is used only with an https address, a SHA-256 of exactly 64
// hexadecimal digits and a size, when given, that is a plain integer of at most 4 GiB.

#include "update/version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::update {

enum class ArtifactOs : std::uint32_t { unknown = 0, windows = 1, macos = 2, linux = 3 };
enum class ArtifactArch : std::uint32_t { unknown = 0, x64 = 1, arm64 = 2 }; // unknown: any architecture
enum class ArtifactKind : std::uint32_t { unknown = 0, msi = 1, exe = 2, pkg = 3, dmg = 4, deb = 5, rpm = 6 };

/** Exact, lower-case feed names ("linux", "x86_64", "deb"); anything else is unknown. */
ArtifactOs artifactOsFromName(std::string_view name);
ArtifactArch artifactArchFromName(std::string_view name);
ArtifactKind artifactKindFromName(std::string_view name);
/** "msi" … "rpm"; "unknown" for any other value. */
std::string artifactKindName(ArtifactKind kind);

/** Far above any installer of this program, far below what would fill a disk. */
inline constexpr std::uint64_t largestArtifactSize = std::uint64_t(4) << 30; // 4 GiB

struct Artifact {
    ArtifactOs os = ArtifactOs::unknown;
    ArtifactArch arch = ArtifactArch::unknown;
    ArtifactKind kind = ArtifactKind::unknown;
    std::string url;           // https, with a host
    std::uint64_t size = 0;    // as the feed says, at most 4 GiB; 0 when absent
    std::string sha256;        // expected digest: 64 hexadecimal digits, either case
    std::string minOsVersion;  // not interpreted
};

struct AppcastEntry {
    Version version;
    std::string channel = "stable";
    std::string releaseNotes;
    std::string releaseNotesUrl;
    std::string pubDate; // not interpreted
    bool mandatory = false;
    std::vector<Artifact> artifacts;

    /** The first artifact of this os and kind whose arch is `arch` or any. */
    std::optional<Artifact> artifactFor(ArtifactOs os, ArtifactArch arch, ArtifactKind kind) const;
};

struct Appcast {
    std::vector<AppcastEntry> entries;

    /**
     * Strict JSON (no comments, no trailing commas, at most 32 levels deep,
     * nothing after the value) whose top level is an object with an "entries"
     * array. No value otherwise; unusable entries alone do not fail the feed.
     */
    static std::optional<Appcast> parse(std::string_view text);

    /** The highest version of exactly this channel; the earliest of equal versions. */
    std::optional<AppcastEntry> latestEntryForChannel(std::string_view channel) const;
};

struct Platform {
    ArtifactOs os = ArtifactOs::unknown;
    ArtifactArch arch = ArtifactArch::unknown;
};

/** The platform this program was built for. */
Platform currentPlatform();

} // namespace vantor::update
