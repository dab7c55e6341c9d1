/*
 * Turns millisecond counts into calendar fields and back, and reads the date and duration texts of
 * a manifest. Both directions rest on FirstDayOf: has_getTime uses it directly, and has_getDate
 * searches with it for the year and month. ParseIsoDatetime cuts a text into digit runs and hands
 * the fields to has_getTime, while durations are summed unit by unit. Server time is the local
 * clock plus the shared g_timeGapWithServerSec.
 */
#include "util/DashDatetime.h"

#include <array>

#include "platform/Platform.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;
constexpr int kEpochYear = 1970;
constexpr int kMonthsPerYear = 12;

// Rounds down where plain division rounds towards zero, so that times before 1970 fall into the
// right day: -1 / 4 gives -1, not 0. b must be positive.
int64_t FloorDivide(int64_t a, int64_t b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

int64_t LeapYearsThrough(int64_t year)
{
    return FloorDivide(year, 4) - FloorDivide(year, 100) + FloorDivide(year, 400);
}

// The first day of a month, counted from 1970-01-01.
int64_t FirstDayOf(int64_t year, int month)
{
    constexpr std::array<int, kMonthsPerYear> kDaysBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // A leap day counts for its own year only from March on. For March 2024 this is 491 - 477 =
    // 14, and the day is 54 * 365 + 14 + 59 = 19783.
    const int64_t leapDays = LeapYearsThrough(month > 2 ? year : year - 1) - LeapYearsThrough(kEpochYear);
    return (year - kEpochYear) * 365 + leapDays + kDaysBefore[month - 1];
}

int64_t YearOfDay(int64_t day)
{
    constexpr int64_t kDaysPer400Years = 146097;
    // The average year length gives a guess that can be late, and the loop steps back from it. Day
    // 0 starts at 1971 and ends at 1970.
    int64_t year = kEpochYear + FloorDivide(day * 400, kDaysPer400Years) + 1;  // never too early
    while (FirstDayOf(year, 1) > day) --year;
    return year;
}

int64_t ClockMs(int64_t hours, int64_t minutes, int64_t seconds, int64_t milliseconds)
{
    return hours * kMsPerHour + minutes * kMsPerMinute + seconds * kMsPerSecond + milliseconds;
}

// Takes the leading run of digits and separators off the text and answers its digits.
std::string TakeDigits(std::string_view& text, char separator)
{
    // Separators vanish, so 2022-06-28 and 20220628 give the same digits; the caller goes on with
    // what is left of the text.
    std::string digits;
    for (; !text.empty() && (IsDigit(text.front()) || text.front() == separator); text.remove_prefix(1))
        if (text.front() != separator) digits += text.front();
    return digits;
}

// substr throws when at lies past the end, so callers check the number of digits first.
int32_t Field(std::string_view digits, size_t at, size_t length)
{
    return ParseInt32(digits.substr(at, length));
}

// How far a zone of the form +hh:mm or -hh:mm is ahead of UTC; 0 for anything else.
int64_t ZoneOffsetMs(std::string_view zone)
{
    if (!StartsWith(zone, "+") && !StartsWith(zone, "-")) return 0;
    const int sign = zone.front() == '-' ? -1 : 1;
    zone.remove_prefix(1);
    const std::string hhmm = TakeDigits(zone, ':');
    return hhmm.size() == 4 ? sign * ClockMs(Field(hhmm, 0, 2), Field(hhmm, 2, 2), 0, 0) : 0;
}

int64_t WholeSecondsToMs(std::string_view seconds)
{
    return SaturatingMul(ParseInt64(seconds), kMsPerSecond);
}

}  // namespace

// While it holds -1, server time is one second behind the local clock.
std::atomic<int64_t> g_timeGapWithServerSec{-1};

int64_t has_getTime()
{
    return dashplatform::WallClockMs();
}

int64_t has_getUTC()
{
    return has_getTime();
}

int64_t getServerTimeSec()
{
    return SaturatingAdd(has_getTime() / kMsPerSecond, g_timeGapWithServerSec);
}

int64_t getServerTimeMs()
{
    return SaturatingAdd(has_getTime(), SaturatingMul(g_timeGapWithServerSec, kMsPerSecond));
}

std::string getServerTimeISOFmt()
{
    // Our own calendar, because the device's 32-bit time_t ends in 2038.
    const has_date_t date = has_getDate(getServerTimeMs());
    // The format has room for four digits and no sign. A very large gap can push the time out of
    // this range, and the answer is then a fixed time.
    if (date.year < 0 || date.year > 9999) {
        DASH_LOG("gmtime_r error");
        return "2016-10-18T16:06:09Z";
    }
    return FormatText("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year, date.month, date.day, date.hours, date.minutes,
                      date.seconds);
}

has_date_t has_getDate()
{
    return has_getDate(has_getTime());
}

has_date_t has_getDate(int64_t timeMs)
{
    // -1 ms belongs to day -1 at 23:59:59.999, hence the floor here and the remainder that is made
    // non-negative below.
    const int64_t day = FloorDivide(timeMs, kMsPerDay);
    const int64_t msOfDay = (timeMs % kMsPerDay + kMsPerDay) % kMsPerDay;

    has_date_t date{};
    date.year = static_cast<int32_t>(YearOfDay(day));
    // Starts at December and steps back. January ends the search at the latest, because YearOfDay
    // chose a year that begins on or before this day.
    date.month = kMonthsPerYear;
    while (FirstDayOf(date.year, date.month) > day) --date.month;
    date.day = static_cast<int32_t>(day - FirstDayOf(date.year, date.month) + 1);
    date.hours = static_cast<int32_t>(msOfDay / kMsPerHour);
    date.minutes = static_cast<int32_t>(msOfDay % kMsPerHour / kMsPerMinute);
    date.seconds = static_cast<int32_t>(msOfDay % kMsPerMinute / kMsPerSecond);
    date.milliseconds = static_cast<int32_t>(msOfDay % kMsPerSecond);
    return date;
}

int64_t has_getTime(const has_date_t& date)
{
    // FirstDayOf indexes an array with the month, so this check has to come first. Days need none:
    // 30 February 2022 becomes 2 March.
    if (date.month < 1 || date.month > kMonthsPerYear) return 0;
    const int64_t day = FirstDayOf(date.year, date.month) + date.day - 1;
    return SaturatingAdd(SaturatingMul(day, kMsPerDay),
                         ClockMs(date.hours, date.minutes, date.seconds, date.milliseconds));
}

std::string has_dateTimeToString(int64_t timeMs)
{
    const has_date_t date = has_getDate(timeMs);
    return FormatText("%04d%02d%02dT%02d%02d%02d", date.year, date.month, date.day, date.hours, date.minutes,
                      date.seconds);
}

int64_t has_parseIsoDatetimeString(std::string_view text)
{
    return ParseIsoDatetime(text).value_or(0);
}

std::optional<int64_t> ParseIsoDatetime(std::string_view text)
{
    const std::string yyyymmdd = TakeDigits(text, '-');
    while (!text.empty() && !IsDigit(text.front())) text.remove_prefix(1);
    const std::string hhmmss = TakeDigits(text, ':');
    if (yyyymmdd.size() != 8 || hhmmss.size() != 6) return std::nullopt;
    // A fraction has to go so that the zone stands at the front for ZoneOffsetMs.
    if (StartsWith(text, ".")) TakeDigits(text, '.');

    has_date_t date{};
    date.year = Field(yyyymmdd, 0, 4);
    date.month = Field(yyyymmdd, 4, 2);
    date.day = Field(yyyymmdd, 6, 2);
    date.hours = Field(hhmmss, 0, 2);
    date.minutes = Field(hhmmss, 2, 2);
    date.seconds = Field(hhmmss, 4, 2);
    // Checked here as well, because the 0 from has_getTime would look like 1970-01-01.
    if (date.month < 1 || date.month > kMonthsPerYear) return std::nullopt;
    // Local time minus its lead over UTC: 02:00 at +02:00 is 00:00 UTC.
    return has_getTime(date) - ZoneOffsetMs(text);
}

int64_t has_parseIsoTimeDurationString(std::string_view text)
{
    if (isDigitString(text)) return WholeSecondsToMs(text);
    if (!StartsWith(text, "P") || text.find_first_of("TYMD") == std::string_view::npos) return 0;
    text.remove_prefix(1);

    // Without a "T", npos makes the whole text the date part. P1DT2H splits into 1D and 2H and
    // gives 93600000.
    const size_t timeMark = StartsWith(text, "T") ? 0 : text.rfind('T');
    const int64_t dateMs = parseTimeValueFromMpd(text.substr(0, timeMark), false);
    if (timeMark == std::string_view::npos) return dateMs;
    return SaturatingAdd(dateMs, parseTimeValueFromMpd(text.substr(timeMark + 1), true));
}

int64_t parseTimeValueFromMpd(std::string_view part, bool isTimePart)
{
    constexpr std::array kUnitMs{365 * kMsPerDay, 30 * kMsPerDay, kMsPerDay, kMsPerHour, kMsPerMinute, kMsPerSecond};
    // The designator of each unit above; '.' holds the place of the "M" that this part does not have.
    const std::string_view designators = isTimePart ? "Y.DHMS" : "YMDH.S";

    std::array<double, kUnitMs.size()> counts{};
    std::string number;
    for (const char c : part) {
        // Takes '.' before the lookup below, so the filler in designators is never matched.
        if (IsDigit(c) || c == '.' || c == '-') {
            number += c;
        } else if (const size_t unit = designators.find(toupper_char(c)); unit != std::string_view::npos) {
            counts[unit] = ParseDouble(number);
            number.clear();
        }
    }

    double totalMs = 0;
    for (size_t unit = 0; unit < counts.size(); ++unit) totalMs += counts[unit] * static_cast<double>(kUnitMs[unit]);
    return SaturateCast<int64_t>(totalMs);
}

uint32_t has_parseTimeString(std::string_view text)
{
    if (isDigitString(text)) return SaturateCast<uint32_t>(WholeSecondsToMs(text));

    std::array<int32_t, 4> fields{};
    for (int32_t& field : fields) {
        // Any single character other than a digit ends a field. 1:02:03.500 gives 3600000 + 120000
        // + 3000 + 500 = 3723500.
        const size_t end = text.find_first_not_of("0123456789");
        field = ParseInt32(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return SaturateCast<uint32_t>(ClockMs(fields[0], fields[1], fields[2], fields[3]));
}

int64_t w3c_fragments_temporal_parse(std::string_view text)
{
    return WholeSecondsToMs(text);
}

}  // namespace Dashcommon
