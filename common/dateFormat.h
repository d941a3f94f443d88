#pragma once

#include <cstdint>
#include <string>

// Commit dates, relative ("3 days ago") or absolute in local time, after one
// process-wide choice. Times are seconds since the Unix epoch, as git prints them.

namespace vantor {

enum class DateFormat : int {
    Relative = 0, // "relative", and any text we don't know
    Iso8601 = 1,  // "iso8601": "%Y-%m-%d %H:%M"
    Locale = 2,   // "locale": "%b %d, %Y"
};

/** Exact, case-sensitive: "locale", "iso8601"; everything else is Relative. */
DateFormat parseDateFormat(const std::string& text);

/** Set once at start-up, before any thread formats a date; read by every formatter afterwards. */
void setDateFormat(DateFormat format);
DateFormat dateFormat();

/** `time` in the current format; `now` is the reference of the relative form, 0 for the clock. */
std::string formatCommitDate(std::int64_t time, std::int64_t now = 0);

/** "now", "10 seconds ago" … "2 years, 3 months ago"; a time in the future is "now". */
std::string formatRelativeDate(std::int64_t time, std::int64_t now = 0);

/** The local time formatted with a strftime pattern; empty when the time cannot be converted. */
std::string formatLocalTime(std::int64_t time, const char* pattern);

/** "1 day ago", "2 days ago". */
std::string formatUnitsAgo(std::uint64_t count, const char* unit);

} // namespace vantor
