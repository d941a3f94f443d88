#include "diff/unifiedDiffParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

namespace vantor::diff {

namespace {

// Reads an optional '-' and decimal digits at `pos`. Without a digit, or when
// the value does not fit in 32 bits, the number is 0 and `pos` stays put.
std::int32_t readNumber(std::string_view line, std::size_t& pos)
{
    std::int32_t value = 0;
    const char* first = line.data() + pos;
    const char* last = line.data() + line.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc {})
        return 0;
    pos += std::size_t(end - first);
    return value;
}

// "start" or "start,count" of one side of a hunk header; the count defaults to 1.
void readRange(std::string_view line, std::size_t& pos, std::int32_t& start, std::int32_t& count)
{
    start = readNumber(line, pos);
    count = 1;
    if (pos < line.size() && line[pos] == ',') {
        ++pos;
        count = readNumber(line, pos);
    }
}

// The bytes after the four-byte marker up to the first tab (git ends a path
// with a space that way, and plain diffs put a time stamp after the tab), with
// one "a/" or "b/" removed. git's quoting of unusual names is left as it is.
std::string readPath(std::string_view line)
{
    std::string_view rest = line.substr(4);
    if (auto tab = rest.find('\t'); tab != std::string_view::npos)
        rest = rest.substr(0, tab);
    if (rest.starts_with("a/") || rest.starts_with("b/"))
        rest.remove_prefix(2);
    return std::string(rest);
}

bool isBinaryNotice(std::string_view line)
{
    return (line.starts_with("Binary files ") && line.ends_with(" differ")) || line == "GIT binary patch";
}

// A line number in the model: counters run in 64 bits so that a header near
// the top of the range cannot overflow them; beyond 32 bits the number is
// unknown (0) rather than wrapped into a wrong one.
std::int32_t lineNumber(std::int64_t counter)
{
    if (counter < std::numeric_limits<std::int32_t>::min() || counter > std::numeric_limits<std::int32_t>::max())
        return 0;
    return std::int32_t(counter);
}

class Parser {
public:
    explicit Parser(std::size_t lineCount)
        : m_linesLeft(lineCount)
    {
    }

    void feed(std::string_view line)
    {
        if (m_linesLeft > 0)
            --m_linesLeft;
        handle(line);
    }

    std::vector<DiffFile> finish() &&
    {
        if (completesTypeChange()) {
            mergeIntoDeletion();
        } else {
            releaseDeletion();
            if (!m_file.isEmpty())
                m_files.push_back(std::move(m_file));
        }
        return std::move(m_files);
    }

private:
    void handle(std::string_view line)
    {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (takeBodyLine(line))
            return;
        if (line.starts_with("--- ")) {
            // A patch without "diff --git" lines starts its next file here; in git's
            // sections the line follows the header lines of its own file.
            if (!m_file.hunks.empty() || m_file.binary)
                finishFile();
            m_file.oldPath = readPath(line);
        } else if (line.starts_with("+++ ")) {
            m_file.newPath = readPath(line);
        } else if (line.starts_with("@@ ")) {
            openHunk(line);
        } else if (line.starts_with("diff --git ")) {
            // A new file section; also keeps a binary notice and modes off the file before it.
            finishFile();
            m_file = {};
            m_sectionHeader = std::string(line);
        } else if (isBinaryNotice(line)) {
            m_file.binary = true;
        } else {
            readMode(line);
        }
    }

    void readMode(std::string_view line)
    {
        if (line.starts_with("old mode ")) {
            m_file.oldMode = std::string(line.substr(9));
        } else if (line.starts_with("new mode ")) {
            m_file.newMode = std::string(line.substr(9));
        } else if (line.starts_with("deleted file mode ")) {
            m_file.oldMode = std::string(line.substr(18));
            m_deletes = true;
        } else if (line.starts_with("new file mode ")) {
            m_file.newMode = std::string(line.substr(14));
            m_creates = true;
        }
    }

    bool expectsLines() const { return m_hunk && (m_oldRemaining > 0 || m_newRemaining > 0); }

    bool takeBodyLine(std::string_view line)
    {
        if (!expectsLines() || line.empty())
            return false;
        switch (line.front()) {
        case ' ':
            append(DiffLine::Context, lineNumber(m_oldCounter++), lineNumber(m_newCounter++), line);
            countDown(m_oldRemaining);
            countDown(m_newRemaining);
            return true;
        case '+':
            append(DiffLine::Added, 0, lineNumber(m_newCounter++), line);
            countDown(m_newRemaining);
            return true;
        case '-':
            append(DiffLine::Removed, lineNumber(m_oldCounter++), 0, line);
            countDown(m_oldRemaining);
            return true;
        case '\\': // "\ No newline at end of file"
            return true;
        default:
            return false;
        }
    }

    void append(DiffLine::Kind kind, std::int32_t oldLineNo, std::int32_t newLineNo, std::string_view line)
    {
        m_hunk->lines.push_back(DiffLine { kind, oldLineNo, newLineNo, std::string(line.substr(1)) });
    }

    static void countDown(std::int64_t& remaining)
    {
        if (remaining > 0)
            --remaining;
    }

    void openHunk(std::string_view line)
    {
        DiffHunk& hunk = m_file.hunks.emplace_back();
        hunk.header = std::string(line);
        parseHunkHeader(line, hunk);
        m_hunk = &hunk;
        m_oldCounter = hunk.oldStart;
        m_oldRemaining = hunk.oldCount;
        m_newCounter = hunk.newStart;
        m_newRemaining = hunk.newCount;
        // Room for the lines the header announces, but never more than the text still holds.
        const std::int64_t announced = std::max<std::int64_t>(0, m_oldRemaining) + std::max<std::int64_t>(0, m_newRemaining);
        hunk.lines.reserve(std::size_t(std::min<std::int64_t>(announced, std::int64_t(m_linesLeft))));
    }

    // A file section without hunks is not kept (in a patch without "diff --git"
    // lines, the next file's lines overwrite its paths), but for one whose mode
    // changed, which is all git says of a "chmod +x". A deletion is held until
    // the next section shows whether it is the first half of a type change.
    void finishFile()
    {
        m_hunk = nullptr;
        if (completesTypeChange()) {
            mergeIntoDeletion();
        } else {
            releaseDeletion();
            if (m_deletes && !m_sectionHeader.empty()) {
                m_deletion = std::exchange(m_file, {});
                m_deletionHeader = m_sectionHeader;
            } else if (!m_file.hunks.empty() || m_file.binary || m_file.changesMode()) {
                m_files.push_back(std::exchange(m_file, {}));
            }
        }
        m_deletes = m_creates = false;
    }

    // git prints a type change as two sections of the one path under the same
    // "diff --git" line: its deletion, then its addition.
    bool completesTypeChange() const { return m_deletion && m_creates && m_sectionHeader == m_deletionHeader; }

    // The addition's hunks follow the deletion's, in one file that names the path on both sides.
    void mergeIntoDeletion()
    {
        DiffFile& file = *m_deletion;
        file.newPath = m_file.newPath.empty() ? file.oldPath : std::move(m_file.newPath);
        if (file.oldPath.empty())
            file.oldPath = file.newPath;
        file.newMode = std::move(m_file.newMode);
        file.binary = file.binary || m_file.binary;
        std::ranges::move(m_file.hunks, std::back_inserter(file.hunks));
        m_files.push_back(std::move(file));
        m_deletion.reset();
        m_file = {};
    }

    // A deletion no addition of its path followed: kept as any file section is.
    void releaseDeletion()
    {
        if (m_deletion && (!m_deletion->hunks.empty() || m_deletion->binary))
            m_files.push_back(std::move(*m_deletion));
        m_deletion.reset();
    }

    std::vector<DiffFile> m_files;
    DiffFile m_file;
    std::string m_sectionHeader;        // the "diff --git" line of the section read; empty before any
    bool m_deletes = false;             // the file read is a deletion ("deleted file mode")
    bool m_creates = false;             // the file read is an addition ("new file mode")
    std::optional<DiffFile> m_deletion; // a deletion that may be the first half of a type change
    std::string m_deletionHeader;       // its section's "diff --git" line
    DiffHunk* m_hunk = nullptr; // into m_file.hunks; reset whenever m_file moves
    std::int64_t m_oldCounter = 0;
    std::int64_t m_newCounter = 0;
    std::int64_t m_oldRemaining = 0;
    std::int64_t m_newRemaining = 0;
    std::size_t m_linesLeft = 0; // lines of the text not fed yet
};

} // namespace

std::vector<DiffFile> parseUnifiedDiff(std::string_view text)
{
    Parser parser(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            parser.feed(text.substr(start));
            break;
        }
        parser.feed(text.substr(start, end - start));
        start = end + 1;
    }
    return std::move(parser).finish();
}

DiffFile parseFileDiff(std::string_view text)
{
    auto files = parseUnifiedDiff(text);
    if (files.empty())
        return {};
    return std::move(files.front());
}

void parseHunkHeader(std::string_view line, DiffHunk& hunk)
{
    if (line.size() < 4)
        return;
    std::size_t pos = line.find("@@ -");
    if (pos == std::string_view::npos)
        return;
    pos += 4;
    readRange(line, pos, hunk.oldStart, hunk.oldCount);
    if (line.substr(pos, 2) != " +")
        return;
    pos += 2;
    readRange(line, pos, hunk.newStart, hunk.newCount);
}

} // namespace vantor::diff
