#pragma once

// Program versions in the style of Semantic Versioning 2.0.0: three numbers and
// an optional pre-release text. Build metadata ("+…") is dropped when parsing,
// so versions that differ only there are the same value.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::update {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string prerelease; // the text after the first "-"; empty for a release

    bool operator==(const Version&) const = default;
};

/**
 * Reads "1.2.3", "v1.2.3-rc.1+build.7" and the like. One leading "v" or "V" is
 * allowed; each number must be plain decimal digits that fit 32 bits (leading
 * zeros are accepted). The pre-release text may hold only letters, digits, "-"
 * and ".": versions name download folders, so nothing that could form a path
 * is let through. No value when the text is not a version.
 */
std::optional<Version> parseVersion(std::string_view text);

/** Precedence of Semantic Versioning: numbers first, then a release above any pre-release of it. */
std::strong_ordering compareVersions(const Version& a, const Version& b);

/** "1.2.3", or "1.2.3-rc.1" with a pre-release. */
std::string versionToString(const Version& version);

} // namespace vantor::update
