/*
 * Makes the stamps that order changes of the settings, and turns them into a line of text and
 * back. A stamp joins the wall clock's time, moved on where needed, with a client name fixed at
 * its first use and a counter, all shared by the threads of the process. Decoding accepts a line
 * only when its three fields are there and both numbers parse to their last character.
 */
#include "foundation/settingsChangeStamp.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace vantor {

namespace {

constexpr std::string_view stampLineName = "stamp";

/** A name no other process on the machine gives itself: random, with the process id for a machine without randomness. */
std::string makeClientName()
{
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
        random = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // 16 hex digits, a dash, a process id of at most 11 characters and the terminating null come
    // to 29, within the 48.
    char name[48];
    std::snprintf(name, sizeof name, "%016llx-%d", static_cast<unsigned long long>(random), static_cast<int>(::getpid()));
    return name;
}

const std::string& clientName()
{
    static const std::string name = makeClientName();
    return name;
}

template<typename Number>
bool readNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit: "12x" reads as 12 and is refused
    // only because `end` falls short of the text's end.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

} // namespace

SettingsChangeStamp stampSettingsChange()
{
    static std::mutex mutex;
    static std::int64_t lastMadeAt = 0;
    static std::uint64_t lastSequence = 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    std::lock_guard lock(mutex);
    // With lastMadeAt at 500, a clock that reads 480 or 500 gives 501, and one that reads 900
    // gives 900.
    lastMadeAt = std::max(now, lastMadeAt + 1);
    return {lastMadeAt, clientName(), ++lastSequence};
}

std::string encodeSettingsChangeStamp(const SettingsChangeStamp& stamp)
{
    std::string line(stampLineName);
    line += '\t';
    line += std::to_string(stamp.madeAt);
    line += '\t';
    line += stamp.client;
    line += '\t';
    line += std::to_string(stamp.sequence);
    return line;
}

std::optional<SettingsChangeStamp> decodeSettingsChangeStamp(std::string_view line)
{
    if (!line.starts_with(stampLineName) || line.size() == stampLineName.size() || line[stampLineName.size()] != '\t')
        return std::nullopt;
    line.remove_prefix(stampLineName.size() + 1);
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // Exactly two tabs may be left once the name is cut off; a third would mean a fourth field.
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos)
        return std::nullopt;
    SettingsChangeStamp stamp;
    stamp.client = line.substr(first + 1, second - first - 1);
    if (!readNumber(line.substr(0, first), stamp.madeAt) || !readNumber(line.substr(second + 1), stamp.sequence)
        || stamp.client.find_first_of("\\\n\r") != std::string::npos)
        return std::nullopt;
    return stamp;
}

} // namespace vantor
