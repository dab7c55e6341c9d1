/*
 * Checks the conversions between milliseconds since 1970, calendar fields and the time texts found
 * in manifests. Calendar dates have to survive a round trip, before 1970 and across leap days too.
 * The server clock is a fake local clock plus a global offset in seconds. The parsers must answer
 * 0 for text they cannot read and stop at the 64-bit limits when a value is too large.
 */
#include <gtest/gtest.h>

#include "support/Platform.h"
#include "util/DashDatetime.h"

namespace {

using namespace Dashcommon;
using Cases = std::initializer_list<std::pair<const char*, int64_t>>;

constexpr int64_t kJune28Ms = 1656374400000;  // 2022

TEST(Calendar, ConvertsBothWays)
{
    // The text ends at the seconds, while the date keeps the milliseconds, so -1 still makes the
    // round trip. The year 2000 has a February 29 and 2100 has none.
    for (const auto& [text, timeMs] : Cases{{"19700101T000000", 0},
                                            {"19691231T235959", -1},
                                            {"20000229T000000", 951782400000},
                                            {"20000301T000000", 951868800000},
                                            {"20241231T235959", 1735689599999},
                                            {"21000301T000000", 4107542400000}}) {
        EXPECT_EQ(has_dateTimeToString(timeMs), text);
        EXPECT_EQ(has_getTime(has_getDate(timeMs)), timeMs);
    }
    // The step is 1 ms short of a day, so the loop visits nearly every date up to 2128 while the
    // time of day slips back by 1 ms each time.
    for (int64_t timeMs = 0; timeMs < 5'000'000'000'000; timeMs += 86'399'999) {
        const has_date_t date = has_getDate(timeMs);
        ASSERT_TRUE(date.day >= 1 && date.day <= 31) << timeMs;
        ASSERT_EQ(has_getTime(date), timeMs);
    }
    EXPECT_EQ(has_getTime(has_getDate(INT64_MAX)), INT64_MAX);
    // The lowest value only has to give a year before 0; no round trip is asked of it.
    EXPECT_LT(has_getDate(INT64_MIN).year, 0);
}

TEST(ServerClock, AddsTheOffset)
{
    testsupport::FakeClock clock(kJune28Ms + 250);
    EXPECT_EQ(getServerTimeSec(), kJune28Ms / 1000 - 1);
    // The offset is -1 s here, so 250 ms past midnight becomes 750 ms before it, on the previous
    // day.
    EXPECT_EQ(getServerTimeMs(), kJune28Ms - 750);
    EXPECT_EQ(getServerTimeISOFmt(), "2022-06-27T23:59:59Z");

    g_timeGapWithServerSec = 4107542400 - kJune28Ms / 1000;
    EXPECT_EQ(getServerTimeISOFmt(), "2100-03-01T00:00:00Z");
    g_timeGapWithServerSec = INT64_MAX;
    // Adding the clock to this offset would overflow, so the sum stops at the limit.
    EXPECT_EQ(getServerTimeSec(), INT64_MAX);
    EXPECT_EQ(getServerTimeISOFmt(), "2016-10-18T16:06:09Z");
    // The offset is global and outlives the test, so the value that the first expectations relied
    // on is put back.
    g_timeGapWithServerSec = -1;
}

TEST(TimeText, DateTime)
{
    // Fractions of a second are dropped. A zone offset is subtracted: 02:00 at +02:00 is midnight,
    // and 22:30 at -0130 is the midnight that follows. An offset without minutes has no effect.
    // Hour 24 rolls over to the next day, but missing seconds or a month outside 1 to 12 give 0.
    for (const auto& [text, timeMs] : Cases{{"2022-06-28T00:00:00Z", kJune28Ms},
                                            {"20220628 000001", kJune28Ms + 1000},
                                            {"2022-06-28T00:00:00.250Z", kJune28Ms},
                                            {"2022-06-28T02:00:00+02:00", kJune28Ms},
                                            {"2022-06-27T22:30:00.250-0130", kJune28Ms},
                                            {"2022-06-28T00:00:00+02", kJune28Ms},
                                            {"2022-06-27T24:00:00Z", kJune28Ms},
                                            {"2022-06-28T00:00Z", 0},
                                            {"2022-06-28", 0},
                                            {"2022-00-28T00:00:00+02:00", 0},
                                            {"2022-13-28T00:00:00Z", 0},
                                            {"<html>", 0},
                                            {"", 0}})
        EXPECT_EQ(has_parseIsoDatetimeString(text), timeMs) << text;
}

TEST(TimeText, Duration)
{
    // M means months of 30 days before the T and minutes after it; a year has 365 days. Of a
    // repeated unit the last one counts, so "PT1S2S" is 2 s. A bare number is in seconds. A minus
    // is read before a number but not before the P.
    for (const auto& [text, durationMs] : Cases{{"PT1H30M", 5400000},
                                                {"P1DT0.5S", 86400500},
                                                {"P1M", 2592000000},
                                                {"PT1M", 60000},
                                                {"P1Y1MT1m1s", 31536000000 + 2592000000 + 61000},
                                                {"PT0.3S", 300},
                                                {"PT1S2S", 2000},
                                                {"PT-5S", -5000},
                                                {" 60 ", 60000},
                                                {"P99999999999999999999Y", INT64_MAX},
                                                {"P999999999999YT999999999999999H", INT64_MAX},
                                                {"-99999999999999999999", INT64_MIN},
                                                {"-PT5S", 0},
                                                {"P5S", 0},
                                                {"PT", 0},
                                                {"", 0}})
        EXPECT_EQ(has_parseIsoTimeDurationString(text), durationMs) << text;
}

TEST(TimeText, ClockAndFragmentTimes)
{
    // Two parts are hours and minutes, so "1:30" is 90 minutes, while a single number is in
    // seconds.
    for (const auto& [text, timeMs] : Cases{{"01:02:03.4", 3723004}, {"1:30", 5400000}, {"90", 90000}, {"", 0}})
        EXPECT_EQ(has_parseTimeString(text), timeMs) << text;
    // Only whole seconds count, and a text that does not start with a number gives 0.
    for (const auto& [text, timeMs] : Cases{{"12.7", 12000}, {"npt:5", 0}, {"9223372036854775807", INT64_MAX}})
        EXPECT_EQ(w3c_fragments_temporal_parse(text), timeMs) << text;
}

}  // namespace
