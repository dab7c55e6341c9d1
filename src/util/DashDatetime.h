// The wall clock, the server's clock, the calendar, and the date and duration texts of a manifest.
// Times are milliseconds since 1970-01-01 UTC unless a name says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Dashcommon {

inline constexpr int64_t kMsPerSecond = 1000;
inline constexpr int64_t kUsPerMs = 1000;
inline constexpr int64_t kUsPerSecond = 1'000'000;
inline constexpr int64_t kNsPerUs = 1000;
inline constexpr int64_t kNsPerMs = 1'000'000;
inline constexpr int64_t kNsPerSecond = 1'000'000'000;

// Server time minus local time, shared by all engines. It starts at -1.
extern std::atomic<int64_t> g_timeGapWithServerSec;

// A UTC time by the calendar.
struct has_date_t {
    int32_t milliseconds;
    int32_t seconds;
    int32_t minutes;
    int32_t hours;
    int32_t day;    // 1 to 31
    int32_t month;  // 1 to 12
    int32_t year;
};

int64_t has_getTime();
int64_t has_getUTC();

int64_t getServerTimeSec();
int64_t getServerTimeMs();
std::string getServerTimeISOFmt();  // as in 2022-06-28T00:00:00Z

has_date_t has_getDate();
has_date_t has_getDate(int64_t timeMs);

// 0 for a month that does not exist; the other fields may run over.
int64_t has_getTime(const has_date_t& date);

// As in 20220628T000000.
std::string has_dateTimeToString(int64_t timeMs);

// The parsers answer milliseconds, saturate, and give 0 for a text that they cannot read.

// xs:dateTime, in whole seconds: a fraction is skipped. Nothing for a text that is not one.
std::optional<int64_t> ParseIsoDatetime(std::string_view text);
// The same, with 0 for a text that is not one.
int64_t has_parseIsoDatetimeString(std::string_view text);

// xs:duration, with years of 365 days and months of 30, or a plain number of seconds.
int64_t has_parseIsoTimeDurationString(std::string_view text);

// One half of an xs:duration. "M" means minutes in the time part and months in the date part.
int64_t parseTimeValueFromMpd(std::string_view part, bool isTimePart);

// hours:minutes:seconds.milliseconds, or a plain number of seconds.
uint32_t has_parseTimeString(std::string_view text);

// The whole seconds of a media-fragment time, such as the value of "#t=".
int64_t w3c_fragments_temporal_parse(std::string_view text);

}  // namespace Dashcommon
