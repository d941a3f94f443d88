/*
 * Turns version text into a Version, orders two of them, and writes one back as text. Parsing cuts
 * the input into a numeric core and a pre-release text, and fails as a whole if either is
 * malformed. Ordering compares the three numbers first and walks the pre-release texts identifier
 * by identifier only when they tie. The functions keep no shared state, and the helpers work on
 * views into the caller's text.
 */
#include "update/version.h"

#include <algorithm>
#include <charconv>

namespace vantor::update {
namespace {

std::optional<std::uint32_t> parseNumber(std::string_view text)
{
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // 4294967295 still passes, while 4294967296 sets an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt; // too large for 32 bits
    return value;
}

bool isPrereleaseText(std::string_view text)
{
    // Empty text passes, which parseVersion relies on for releases without a "-".
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
    });
}

bool isNumericIdentifier(std::string_view identifier)
{
    // An empty identifier counts as non-numeric, so it ranks above a number: "a." is greater than
    // "a.1".
    return !identifier.empty() && std::ranges::all_of(identifier, [](char c) { return c >= '0' && c <= '9'; });
}

std::strong_ordering compareIdentifiers(std::string_view a, std::string_view b)
{
    const bool aNumeric = isNumericIdentifier(a);
    const bool bNumeric = isNumericIdentifier(b);
    if (aNumeric && bNumeric) {
        // Longer digit runs are larger numbers; this keeps "01" apart from "1" too.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // With equal lengths, byte order is numeric order, so no conversion is needed and long
        // digit runs cannot overflow.
        return a.compare(b) <=> 0;
    }
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    // string_view compares bytes as unsigned char, the shorter prefix first.
    return a.compare(b) <=> 0;
}

/** The next "."-separated identifier of `rest`, consuming it and its dot. */
std::string_view takeIdentifier(std::string_view& rest)
{
    const auto dot = rest.find('.');
    const auto identifier = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    return identifier;
}

std::strong_ordering comparePrerelease(std::string_view a, std::string_view b)
{
    if (a == b)
        return std::strong_ordering::equal;
    if (a.empty())
        return std::strong_ordering::greater; // a release ranks above its pre-releases
    if (b.empty())
        return std::strong_ordering::less;
    // Walk both lists of identifiers; "a." has two identifiers, the second empty.
    bool aDone = false;
    bool bDone = false;
    // The flags must be read before takeIdentifier consumes the dot, because afterwards "a" and
    // "a." both leave an empty rest. For "rc" against "rc.1", the first pass finds "rc" equal and
    // sets only aDone, so the shorter list ranks lower.
    while (!aDone && !bDone) {
        aDone = a.find('.') == std::string_view::npos;
        bDone = b.find('.') == std::string_view::npos;
        if (auto order = compareIdentifiers(takeIdentifier(a), takeIdentifier(b)); order != 0)
            return order;
    }
    if (aDone == bDone)
        return std::strong_ordering::equal; // unreachable for different texts
    return aDone ? std::strong_ordering::less : std::strong_ordering::greater;
}

} // namespace

std::optional<Version> parseVersion(std::string_view text)
{
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V'))
        text.remove_prefix(1);
    // Build metadata has to go before the search for "-", since it may contain one: "1.2.3+a-b"
    // would otherwise yield the pre-release "b".
    text = text.substr(0, text.find('+'));

    std::string_view core = text;
    std::string_view prerelease;
    // Only the first "-" splits, so "1.0.0-rc-1" keeps "rc-1" whole.
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        prerelease = text.substr(dash + 1);
    }
    if (!isPrereleaseText(prerelease))
        return std::nullopt;

    std::uint32_t numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto dot = core.find('.');
        if ((i < 2) == (dot == std::string_view::npos))
            return std::nullopt; // fewer or more than three parts
        auto number = parseNumber(core.substr(0, dot));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
        core = i < 2 ? core.substr(dot + 1) : std::string_view();
    }
    return Version { numbers[0], numbers[1], numbers[2], std::string(prerelease) };
}

std::strong_ordering compareVersions(const Version& a, const Version& b)
{
    if (auto order = a.major <=> b.major; order != 0)
        return order;
    if (auto order = a.minor <=> b.minor; order != 0)
        return order;
    if (auto order = a.patch <=> b.patch; order != 0)
        return order;
    // Yields equal only for identical texts, which keeps this ordering consistent with Version's
    // operator==.
    return comparePrerelease(a.prerelease, b.prerelease);
}

std::string versionToString(const Version& version)
{
    // Not always the parsed input: "v01.2.3+x" comes back as "1.2.3".
    auto text = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch);
    if (!version.prerelease.empty())
        text += '-' + version.prerelease;
    return text;
}

} // namespace vantor::update
