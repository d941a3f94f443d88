#include "desktop/kit/binaryNotice.h"

#include "common/isolatedName.h"
#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vantor::desktop {

namespace {

constexpr std::string_view noticeStart = "Binary files ";
constexpr std::string_view noticeEnd = " differ";
constexpr std::string_view sidesSeparator = " and ";
constexpr std::string_view noFile = "/dev/null";

/** Where the quoted path that starts `text` ends (after its closing quote), or npos. */
std::size_t quotedPathEnd(std::string_view text)
{
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

bool isQuoted(std::string_view side) { return side.starts_with('"') && quotedPathEnd(side) == side.size(); }

/** What git prints for one side: /dev/null, a quoted path, or a path with its prefix. */
bool isSide(std::string_view side, std::string_view prefix)
{
    return side == noFile || isQuoted(side) || side.starts_with(prefix);
}

/**
 * The old and the new side of "A and B". A name that git does not quote may
 * hold " and " itself: of the places the text could be cut, the first where
 * both sides name the same file wins, else the first where both look like
 * sides.
 */
std::optional<std::pair<std::string_view, std::string_view>> splitSides(std::string_view sides)
{
    if (sides.starts_with('"')) {
        const std::size_t end = quotedPathEnd(sides);
        if (end == std::string_view::npos || !sides.substr(end).starts_with(sidesSeparator))
            return std::nullopt;
        return std::pair { sides.substr(0, end), sides.substr(end + sidesSeparator.size()) };
    }
    std::optional<std::pair<std::string_view, std::string_view>> fallback;
    for (std::size_t at = sides.find(sidesSeparator); at != std::string_view::npos;
         at = sides.find(sidesSeparator, at + 1)) {
        const std::string_view old = sides.substr(0, at);
        const std::string_view current = sides.substr(at + sidesSeparator.size());
        if (!isSide(old, "a/") || !isSide(current, "b/"))
            continue;
        const bool sameFile = old.starts_with("a/") && current.starts_with("b/") && old.substr(2) == current.substr(2);
        if (sameFile || old == noFile || current == noFile || isQuoted(current))
            return std::pair { old, current };
        if (!fallback)
            fallback = std::pair { old, current };
    }
    return fallback;
}

std::string shownSide(std::string_view side) { return isolatedName(sanitizeUtf8(unquoteGitPath(side))); }

/** The notice of one line of git's, or nothing when the line is no such notice. */
std::optional<std::string> readableNotice(std::string_view line)
{
    const bool framed = line.size() >= noticeStart.size() + noticeEnd.size() && line.starts_with(noticeStart)
        && line.ends_with(noticeEnd);
    if (!framed)
        return std::nullopt;
    const std::string_view sides = line.substr(noticeStart.size(), line.size() - noticeStart.size() - noticeEnd.size());
    const auto split = splitSides(sides);
    if (!split)
        return sanitizeUtf8(line); // a shape git does not print: shown as it came
    return std::string(noticeStart) + shownSide(split->first) + std::string(sidesSeparator) + shownSide(split->second)
        + std::string(noticeEnd);
}

} // namespace

std::string binaryNoticeOf(std::string_view diffText)
{
    for (std::size_t start = 0; start < diffText.size();) {
        const std::size_t end = std::min(diffText.find('\n', start), diffText.size());
        std::string_view line = diffText.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with("@@"))
            return {}; // a text diff's hunks: no notice below them
        if (auto notice = readableNotice(line))
            return std::move(*notice);
        start = end + 1;
    }
    return {};
}

} // namespace vantor::desktop
