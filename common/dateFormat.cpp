/*
 * Turns epoch seconds into the text shown for a commit's date. One process-wide atomic holds the
 * chosen format: formatCommitDate reads it on each call and goes either to strftime in local time
 * or to the relative form. The relative form takes the age in seconds through rising thresholds
 * and hands a whole count to formatUnitsAgo, or from a year on to formatYearsAgo.
 */
#include "common/dateFormat.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace vantor {

namespace {

std::atomic<DateFormat> g_dateFormat {DateFormat::Relative};

constexpr std::int64_t minute = 60;
constexpr std::int64_t hour = 60 * minute;
constexpr std::int64_t day = 24 * hour;
constexpr std::int64_t week = 7 * day;
constexpr std::int64_t month = 30 * day;
constexpr std::int64_t year = 365 * day;

// Expects an age of at least one year. 800 days is 2 years and a rest of 70 days, so "2 years, 2
// months ago"; a rest under 30 days is dropped.
std::string formatYearsAgo(std::int64_t age)
{
    std::int64_t years = age / year;
    std::int64_t rest = age % year;
    if (rest < month)
        return formatUnitsAgo(static_cast<std::uint64_t>(years), "year");
    // A rest of 360 to 364 days gives 12 months: a 30-day month never rolls into the next year.
    std::int64_t months = rest / month;
    return std::to_string(years) + (years == 1 ? " year, " : " years, ") + std::to_string(months) +
        (months == 1 ? " month ago" : " months ago");
}

} // namespace

DateFormat parseDateFormat(const std::string& text)
{
    if (text == "locale")
        return DateFormat::Locale;
    if (text == "iso8601")
        return DateFormat::Iso8601;
    return DateFormat::Relative;
}

void setDateFormat(DateFormat format)
{
    // Relaxed order is enough because the value stands alone: no other data is published with it.
    g_dateFormat.store(format, std::memory_order_relaxed);
}

DateFormat dateFormat()
{
    return g_dateFormat.load(std::memory_order_relaxed);
}

std::string formatCommitDate(std::int64_t time, std::int64_t now)
{
    switch (dateFormat()) {
    case DateFormat::Locale:
        return formatLocalTime(time, "%b %d, %Y");
    case DateFormat::Iso8601:
        return formatLocalTime(time, "%Y-%m-%d %H:%M");
    case DateFormat::Relative:
        break;
    }
    return formatRelativeDate(time, now);
}

std::string formatRelativeDate(std::int64_t time, std::int64_t now)
{
    if (now == 0)
        now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A commit date is whatever its author wrote: clamp instead of overflowing on the extremes.
    std::int64_t age;
    // When the difference does not fit, the age takes the extreme of its true sign: a far future
    // time becomes "now", a far past one a huge count of years.
    if (__builtin_sub_overflow(now, time, &age))
        age = time > now ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    // Negative ages end here too, which keeps the unsigned casts below from wrapping.
    if (age < 10)
        return "now";
    if (age < minute)
        return formatUnitsAgo(static_cast<std::uint64_t>(age), "second");
    if (age < hour)
        return formatUnitsAgo(static_cast<std::uint64_t>(age / minute), "minute");
    if (age < day)
        return formatUnitsAgo(static_cast<std::uint64_t>(age / hour), "hour");
    // Days run up to 13 and weeks from 2 to 9; 70 days is then "2 months ago".
    if (age < 2 * week)
        return formatUnitsAgo(static_cast<std::uint64_t>(age / day), "day");
    if (age < 10 * week)
        return formatUnitsAgo(static_cast<std::uint64_t>(age / week), "week");
    if (age < year)
        return formatUnitsAgo(static_cast<std::uint64_t>(age / month), "month");
    return formatYearsAgo(age);
}

std::string formatLocalTime(std::int64_t time, const char* pattern)
{
    std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local {};
    // Fails when the year does not fit in the tm structure.
    if (!localtime_r(&seconds, &local))
        return {};
    char buffer[64];
    // A result longer than the buffer gives length 0, hence an empty string.
    std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

std::string formatUnitsAgo(std::uint64_t count, const char* unit)
{
    return std::to_string(count) + ' ' + unit + (count == 1 ? "" : "s") + " ago";
}

} // namespace vantor
