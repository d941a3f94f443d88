/*
 * Rebuilds index entries from git's debug listing and tells whether a file on disk is still the
 * one git recorded. An entry line closes the entry before it and opens a new one; the status lines
 * after it fill in its numbers and set a bit for each part read. Only an entry with every bit set
 * is kept. The last one has no line after it to close it, so takeEntries does that and must come
 * after the last addLine.
 */
#include "desktop/repoPages/indexListing.h"

#include "desktop/git/gitOutputParsers.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

namespace vantor::desktop {

namespace {

// One bit for each line needed; device and inode share a line and so a bit. The whole is 1 + 2 + 4
// + 8 + 16 = 31, and a new part must be added to it as well.
enum IndexEntryPartSeen : unsigned {
    seenEntryLine = 1,
    seenChangeTime = 2,
    seenModificationTime = 4,
    seenDeviceAndInode = 8,
    seenSize = 16,
    seenWholeEntry = 31,
};

std::optional<std::uint32_t> parseIndexNumber(std::string_view text, int base = 10)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be digits of the base: "12x" and "" give none, and so does 4294967296,
    // which no longer fits 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool isHexadecimal(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

/** "<mode> <id> <stage>\t<path>"; none for any other line. */
std::optional<IndexEntry> parseIndexEntryLine(std::string_view line)
{
    const std::size_t tab = line.find('\t');
    // The tab test comes first: with a tab at 10 or later, line[6] is within the line.
    if (tab == std::string_view::npos || tab < 10 || line[6] != ' ')
        return std::nullopt;
    const std::string_view head = line.substr(0, tab);
    const std::size_t stageSpace = head.rfind(' ');
    // With a single space, rfind finds the one at 6, and the length 6 - 7 below would wrap around.
    if (stageSpace == std::string_view::npos || stageSpace < 8)
        return std::nullopt;
    // With a 40-digit id the last space is at 47, so the id is the 40 characters from 7 on.
    const std::string_view objectId = head.substr(7, stageSpace - 7);
    const auto mode = parseIndexNumber(head.substr(0, 6), 8);
    const auto stage = parseIndexNumber(head.substr(stageSpace + 1));
    // An id has 40 digits (SHA-1) or 64 (SHA-256). The stage is checked but not kept, so an
    // unmerged path can yield several entries with the same path.
    if (!mode || !stage || *stage > 3 || (objectId.size() != 40 && objectId.size() != 64) || !isHexadecimal(objectId))
        return std::nullopt;
    IndexEntry entry;
    entry.mode = *mode;
    entry.objectId = std::string(objectId);
    entry.path = unquoteGitPath(line.substr(tab + 1));
    return entry;
}

/** Reads "<seconds>:<nanoseconds>". */
bool parseIndexTime(std::string_view text, std::uint32_t& seconds, std::uint32_t& nanoseconds)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto whole = parseIndexNumber(text.substr(0, colon));
    const auto fraction = parseIndexNumber(text.substr(colon + 1));
    if (!whole || !fraction)
        return false;
    // Set only once both numbers were read, so a bad line leaves the entry's time as it was.
    seconds = *whole;
    nanoseconds = *fraction;
    return true;
}

/** The number after `label` in a "  label: N<TAB>other: M" line. */
std::optional<std::uint32_t> parseIndexField(std::string_view line, std::string_view label)
{
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view value = line.substr(at + label.size());
    // Without a tab, find gives npos and the rest of the line is taken: "  dev: 20<TAB>ino: 7"
    // yields 20 for "dev: " and 7 for "\tino: ".
    return parseIndexNumber(value.substr(0, value.find('\t')));
}

} // namespace

bool IndexEntry::isAsRecorded(const struct stat& status) const
{
    const bool sameKind = (isFile() && S_ISREG(status.st_mode)) || (isLink() && S_ISLNK(status.st_mode));
    // git stores the nanoseconds only when built to; without them a second has to do.
    const auto sameTime = [](std::uint32_t seconds, std::uint32_t nanoseconds, const timespec& time) {
        return seconds == static_cast<std::uint32_t>(time.tv_sec)
            && (nanoseconds == 0 || nanoseconds == static_cast<std::uint32_t>(time.tv_nsec));
    };
    // The casts cut the status to 32 bits as git does: a size of 5 GiB compares as 1 GiB. An inode
    // of 0 means git recorded no status.
    return sameKind && inode != 0 && inode == static_cast<std::uint32_t>(status.st_ino)
        && device == static_cast<std::uint32_t>(status.st_dev) && size == static_cast<std::uint32_t>(status.st_size)
        && sameTime(ctimeSeconds, ctimeNanoseconds, status.st_ctim) && sameTime(mtimeSeconds, mtimeNanoseconds, status.st_mtim);
}

void IndexListing::addLine(std::string_view line)
{
    if (auto entry = parseIndexEntryLine(line)) {
        // Must run before the assignment below, as it stores and then resets m_entry.
        finishEntry();
        m_entry = std::move(*entry);
        m_seen = seenEntryLine;
        return;
    }
    // Skips messages that come before the first entry.
    if (!(m_seen & seenEntryLine))
        return;
    if (line.starts_with("  ctime: ")) {
        if (parseIndexTime(line.substr(9), m_entry.ctimeSeconds, m_entry.ctimeNanoseconds))
            m_seen |= seenChangeTime;
    } else if (line.starts_with("  mtime: ")) {
        if (parseIndexTime(line.substr(9), m_entry.mtimeSeconds, m_entry.mtimeNanoseconds))
            m_seen |= seenModificationTime;
    } else if (line.starts_with("  dev: ")) {
        const auto device = parseIndexField(line, "dev: ");
        const auto inode = parseIndexField(line, "\tino: ");
        if (device && inode) {
            m_entry.device = *device;
            m_entry.inode = *inode;
            m_seen |= seenDeviceAndInode;
        }
    } else if (line.starts_with("  size: ")) {
        if (const auto size = parseIndexField(line, "size: ")) {
            m_entry.size = *size;
            m_seen |= seenSize;
        }
    }
}

std::vector<IndexEntry> IndexListing::takeEntries()
{
    finishEntry();
    return std::exchange(m_entries, {});
}

void IndexListing::finishEntry()
{
    // An incomplete entry is dropped here; with m_seen at 0, as before the first entry, nothing is
    // stored.
    if (m_seen == seenWholeEntry)
        m_entries.push_back(std::move(m_entry));
    m_entry = IndexEntry();
    m_seen = 0;
}

} // namespace vantor::desktop
