// Text helpers: numbers, case, replacement and byte ranges. None depends on the locale that the host has set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/DashTypes.h"

namespace Dashcommon {

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char toupper_char(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char tolower_char(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

constexpr bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

constexpr bool ContainsText(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Use these in place of atoi, atoll and atof: they read the same leading number, but saturate.
int32_t ParseInt32(std::string_view text);
int64_t ParseInt64(std::string_view text);
double ParseDouble(std::string_view text);

// All three allow blanks anywhere and one sign before the first digit, and refuse the empty text.
bool isDigitString(std::string_view text);
bool isOxDigitString(std::string_view text);  // also "A" to "F"
bool isFloatString(std::string_view text);    // also one "."

// Each gives 0 for a text that its test above refuses. The unsigned ones reinterpret the signed value.
int32_t convNotEmptyDigitStringToInt(std::string_view text);
uint32_t convNotEmptyDigitStringToUInt(std::string_view text);
uint64_t convNotEmptyDigitStringToUl64(std::string_view text);
double convNotEmptyDigitStringToDouble(std::string_view text);
uint32_t convNotEmptyDigitStringToUInt2(std::string_view hexText);

// A character that is no hexadecimal digit counts as the digit 0.
int32_t OxChangeToInt(std::string_view hexText);

// True when the text begins with "true" in any case.
bool convNotEmptyStringToBool(std::string_view text);

bool has_iequal(std::string_view a, std::string_view b);

// As strncasecmp, but 0 when either text is null.
int has_strncasecmp(const char* a, const char* b, unsigned count);

std::string& has_replace_first(std::string& text, std::string_view from, std::string_view to);
std::string& has_replace_all(std::string& text, std::string_view from, std::string_view to);

// The end of a byte range that runs to the end of its resource.
inline constexpr int64_t kOpenRangeEnd = -1;

std::string buildRangeStringWithStartAndSize(int64_t start, int64_t size);

// Empty when start is negative.
std::string buildRangeStringWithStartAndEnd(int64_t start, int64_t end);

// A missing start reads as 0 and a missing end as kOpenRangeEnd.
void getRangePosFromString(std::string_view range, int64_t* start, int64_t* end, std::string_view separator);

inline std::string getStreamTypeString(StreamType type)
{
    return StreamTypeName(type);
}

}  // namespace Dashcommon
