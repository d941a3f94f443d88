/*
 * Checks how commit times become text: as an age in one or two units, as an ISO-like local time,
 * or as a short date. Most tests pass both the time and the present moment, so their results don't
 * depend on when they run. The choice of format is state shared by the whole process, so the test
 * that changes it must put it back for the others.
 */
#include "common/dateFormat.h"
#include "tests/support/scopedTimeZone.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <ctime>
#include <optional>

using namespace vantor;

TEST(FormatRelativeDate, PicksTheUnitAtEachBoundary)
{
    constexpr std::int64_t now = 1'800'000'000;
    struct Case { std::int64_t age; const char* text; };
    const Case cases[] = {
        {-5, "now"}, // in the future
        {0, "now"},
        {9, "now"},
        {10, "10 seconds ago"},
        {60, "1 minute ago"},
        {3'599, "59 minutes ago"},
        {3'600, "1 hour ago"},
        {86'399, "23 hours ago"},
        {86'400, "1 day ago"},
        {1'209'599, "13 days ago"},
        {1'209'600, "2 weeks ago"},
        {6'047'999, "9 weeks ago"},
        {6'048'000, "2 months ago"},
        {31'535'999, "12 months ago"},
        {31'536'000, "1 year ago"},
        {34'127'999, "1 year ago"}, // rest just under one 30-day month
        {34'128'000, "1 year, 1 month ago"},
        {68'256'000, "2 years, 2 months ago"},
        {62'640'000, "1 year, 12 months ago"}, // 360 days past a year: not the next year
        {20 * 31'536'000LL, "20 years ago"},
    };
    // Subtracting the age from the fixed present makes each row's age exact: 34'128'000 is
    // 31'536'000 (365 days) plus 2'592'000 (30 days), hence one year and one month.
    for (const auto& c : cases)
        EXPECT_EQ(formatRelativeDate(now - c.age, now), c.text) << "age " << c.age;
}

TEST(FormatRelativeDate, ClampsTimesAtTheEndsOfTheRange)
{
    // Subtracting the lowest time from a positive present overflows 64 bits, so the age stops at
    // the largest value, about 292 billion years.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Case { std::int64_t time, now; const char* text; };
    const Case cases[] = {
        {min, 1'800'000'000, "292471208677 years, 6 months ago"}, // as old as the range allows
        {min, max, "292471208677 years, 6 months ago"},
        {max, -1, "now"},
        {max, min, "now"},
        {min + 1, min, "now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatRelativeDate(c.time, c.now), c.text) << c.time << " at " << c.now;
}

TEST(FormatRelativeDate, ZeroMeansTheClock)
{
    // Both checks tolerate the clock moving on: the first age may grow by almost an hour, and the
    // second time stays ahead for 100 seconds.
    std::int64_t clock = std::time(nullptr);
    EXPECT_EQ(formatRelativeDate(clock - 2 * 3'600), "2 hours ago");
    EXPECT_EQ(formatRelativeDate(clock + 100), "now");
}

TEST(FormatCommitDate, FollowsTheProcessWideChoice)
{
    std::optional<vantor::testing::ScopedTimeZone> zone;
    zone.emplace("UTC");
    const DateFormat saved = dateFormat();
    constexpr std::int64_t time = 1'700'000'000; // 2023-11-14 22:13:20 UTC
    constexpr std::int64_t now = time + 3 * 86'400;

    // Holds only while no earlier test in the process has left another format set.
    EXPECT_EQ(dateFormat(), DateFormat::Relative);
    EXPECT_EQ(formatCommitDate(time, now), "3 days ago");
    setDateFormat(DateFormat::Iso8601);
    EXPECT_EQ(formatCommitDate(time, now), "2023-11-14 22:13");
    setDateFormat(DateFormat::Locale);
    EXPECT_EQ(formatCommitDate(time, now), "Nov 14, 2023");
    EXPECT_EQ(formatCommitDate(1'704'153'600), "Jan 02, 2024") << "days keep their leading zero";

    zone.reset();
    // POSIX counts offsets westward, so -9 lies nine hours ahead of UTC and 22:13 becomes 07:13
    // the next day.
    zone.emplace("JST-9"); // POSIX form: needs no time zone database
    EXPECT_EQ(formatLocalTime(time, "%Y-%m-%d %H:%M"), "2023-11-15 07:13") << "local time, not UTC";
    setDateFormat(saved);
}

TEST(ParseDateFormat, KnowsTwoNamesExactly)
{
    // Case and trailing blanks count, and unknown text falls back to relative.
    struct Case { const char* text; DateFormat format; };
    const Case cases[] = {
        {"locale", DateFormat::Locale},   {"iso8601", DateFormat::Iso8601}, {"relative", DateFormat::Relative},
        {"Locale", DateFormat::Relative}, {"", DateFormat::Relative},        {"iso8601 ", DateFormat::Relative},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDateFormat(c.text), c.format) << '"' << c.text << '"';
}

TEST(FormatUnitsAgo, PluralUnlessOne)
{
    EXPECT_EQ(formatUnitsAgo(0, "day"), "0 days ago");
    EXPECT_EQ(formatUnitsAgo(1, "day"), "1 day ago");
    EXPECT_EQ(formatUnitsAgo(2, "week"), "2 weeks ago");
}
