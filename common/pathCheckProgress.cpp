/*
 * Turns the file system a check has reached into one line of text and back. The encoder sets a
 * fixed word before the device. The reader splits the asker's buffer at newlines, keeps the lines
 * the strict parser accepts, and leaves the unfinished tail for the next call, when more has been
 * appended.
 */
#include "common/pathCheckProgress.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vantor {

namespace {

constexpr std::string_view recordStart = "device ";
/** Longer than any record: of a line that runs on, no more is kept than shows that it is none. */
constexpr std::size_t longestRecord = 64;

bool isNumber(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<PathCheckProgress> parseRecord(std::string_view line)
{
    if (line.size() > longestRecord || !line.starts_with(recordStart))
        return std::nullopt;
    line.remove_prefix(recordStart.size());
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isNumber(line.substr(0, colon)) || !isNumber(line.substr(colon + 1)))
        return std::nullopt;
    return PathCheckProgress { std::string(line) };
}

} // namespace

std::string encodePathCheckProgress(const PathCheckProgress& progress)
{
    return std::string(recordStart) + progress.fileSystem + "\n";
}

std::vector<PathCheckProgress> takePathCheckProgress(std::string& written)
{
    std::vector<PathCheckProgress> records;
    std::size_t from = 0;
    for (std::size_t end; (end = written.find('\n', from)) != std::string::npos; from = end + 1) {
        if (auto record = parseRecord(std::string_view(written).substr(from, end - from)))
            records.push_back(std::move(*record));
    }
    written.erase(0, from);
    // One byte past longestRecord is enough: once its newline comes, the line is at least 65 bytes
    // long and parseRecord refuses it, even if its start looked like a record.
    if (written.size() > longestRecord + 1)
        written.resize(longestRecord + 1);
    return records;
}

} // namespace vantor
