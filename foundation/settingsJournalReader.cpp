#include "foundation/settingsJournalReader.h"

#include "glimra/common/logging.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor {

namespace {

constexpr std::string_view journalWrittenLine = "written";

struct JournalLineCount {
    std::size_t tooLong = 0;
    bool failed = false; // the file could not be read to its end
};

/** Calls `onLine` with each whole line of `fd` from its start, reading it in pieces. */
JournalLineCount forEachJournalLine(int fd, const std::function<void(std::string_view)>& onLine)
{
    JournalLineCount count;
    std::string line;
    bool skipping = false; // within a line past the limit
    char piece[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, piece, sizeof piece, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            count.failed = got < 0;
            return count; // what is left in `line` has no line feed: cut short
        }
        offset += got;
        for (std::string_view rest(piece, std::size_t(got)); !rest.empty();) {
            const std::size_t end = rest.find('\n');
            const std::string_view part = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!skipping && line.size() + part.size() > settingsJournalLineLimit) {
                skipping = true;
                ++count.tooLong;
                std::string().swap(line);
            }
            if (!skipping)
                line += part;
            if (end == std::string_view::npos)
                continue;
            if (!skipping)
                onLine(line);
            line.clear();
            skipping = false;
        }
    }
}

struct JournalScan {
    PendingSettingsChanges changes;
    std::size_t markedWritten = 0; // how many of the oldest changes its store wrote, in the form without stamps
    std::size_t unreadable = 0;
    JournalLineCount lines;
};

/** One pass over the file, leaving out its first `skip` changes. */
JournalScan scanJournal(int fd, const std::filesystem::path& file, std::int64_t modified, std::size_t skip)
{
    JournalScan scan;
    std::optional<SettingsChangeStamp> stamp; // the one on the line before
    std::size_t index = 0;
    scan.lines = forEachJournalLine(fd, [&](std::string_view line) {
        if (line == journalWrittenLine) {
            // The oldest change still waiting was written, as its store knew it.
            if (index > scan.markedWritten)
                ++scan.markedWritten;
            stamp.reset();
        } else if (auto read = decodeSettingsChangeStamp(line)) {
            stamp = std::move(read);
        } else if (auto change = decodeSettingsChange(line)) {
            if (index >= skip)
                scan.changes.add({stamp.value_or(SettingsChangeStamp {modified, file.filename().string(), index}),
                                  std::move(*change)});
            ++index;
            stamp.reset();
        } else {
            ++scan.unreadable;
            stamp.reset();
        }
    });
    return scan;
}

std::int64_t modificationTime(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return 0;
    return std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

} // namespace

std::optional<PendingSettingsChanges> readSettingsJournal(int fd, const std::filesystem::path& file)
{
    const std::int64_t modified = modificationTime(fd);
    JournalScan scan = scanJournal(fd, file, modified, 0);
    if (scan.markedWritten > 0 && !scan.lines.failed) // those it left are known once the file was read to its end
        scan = scanJournal(fd, file, modified, scan.markedWritten);
    if (scan.lines.failed) {
        glimra::logWarning() << "SettingsJournal: " << file << " could not be read to its end: left for a later start";
        return std::nullopt;
    }
    if (scan.unreadable > 0)
        glimra::logWarning() << "SettingsJournal: " << scan.unreadable << " lines of " << file << " are no change, left out";
    if (scan.lines.tooLong > 0)
        glimra::logWarning() << "SettingsJournal: " << scan.lines.tooLong << " lines of " << file << " are longer than "
                             << settingsJournalLineLimit << " bytes, left out";
    return std::move(scan.changes);
}

std::optional<SettingsChangeStamp> latestSettingsJournalStamp(int fd, const std::filesystem::path& file)
{
    const JournalScan scan = scanJournal(fd, file, modificationTime(fd), 0);
    const auto changes = scan.changes.ordered();
    if (scan.lines.failed || changes.empty())
        return std::nullopt;
    return changes.back()->stamp;
}

} // namespace vantor
