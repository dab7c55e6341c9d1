#include "util/DashStrutil.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "util/DashCalcUtil.h"
#include "util/DashLog.h"

namespace Dashcommon {
namespace {

bool IsCapitalHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F');
}

bool IsNumberText(std::string_view text, bool (*isDigit)(char), bool pointAllowed)
{
    bool signAllowed = true;
    for (const char c : text) {
        if (isDigit(c) || (signAllowed && (c == '+' || c == '-')))
            signAllowed = false;
        else if (pointAllowed && c == '.')
            pointAllowed = false;
        else if (!IsSpace(c))
            return false;
    }
    return !text.empty();
}

int HexDigitValue(char c)
{
    c = toupper_char(c);
    if (!IsCapitalHexDigit(c)) return 0;
    return IsDigit(c) ? c - '0' : c - 'A' + 10;
}

}  // namespace

std::string FormatText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);

    std::string text(std::max(length, 0), '\0');
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

int32_t ParseInt32(std::string_view text)
{
    return SaturateCast<int32_t>(ParseInt64(text));
}

int64_t ParseInt64(std::string_view text)
{
    auto at = std::find_if_not(text.begin(), text.end(), IsSpace);
    const int sign = at != text.end() && *at == '-' ? -1 : 1;
    if (at != text.end() && (*at == '-' || *at == '+')) ++at;

    int64_t value = 0;
    for (; at != text.end() && IsDigit(*at); ++at) value = SaturatingAdd(SaturatingMul(value, 10), sign * (*at - '0'));
    return value;
}

double ParseDouble(std::string_view text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(std::string(text).c_str(), nullptr, cLocale);
}

bool isDigitString(std::string_view text)
{
    return IsNumberText(text, IsDigit, false);
}

bool isOxDigitString(std::string_view text)
{
    return IsNumberText(text, IsCapitalHexDigit, false);
}

bool isFloatString(std::string_view text)
{
    return IsNumberText(text, IsDigit, true);
}

int32_t convNotEmptyDigitStringToInt(std::string_view text)
{
    return isDigitString(text) ? ParseInt32(text) : 0;
}

uint32_t convNotEmptyDigitStringToUInt(std::string_view text)
{
    return static_cast<uint32_t>(convNotEmptyDigitStringToInt(text));
}

uint64_t convNotEmptyDigitStringToUl64(std::string_view text)
{
    return isDigitString(text) ? static_cast<uint64_t>(ParseInt64(text)) : 0;
}

double convNotEmptyDigitStringToDouble(std::string_view text)
{
    return isFloatString(text) ? ParseDouble(text) : 0.0;
}

uint32_t convNotEmptyDigitStringToUInt2(std::string_view hexText)
{
    return isOxDigitString(hexText) ? static_cast<uint32_t>(OxChangeToInt(hexText)) : 0;
}

int32_t OxChangeToInt(std::string_view hexText)
{
    int64_t value = 0;
    for (const char c : hexText) value = SaturatingAdd(SaturatingMul(value, 16), HexDigitValue(c));
    return SaturateCast<int32_t>(value);
}

bool convNotEmptyStringToBool(std::string_view text)
{
    constexpr std::string_view kTrue = "true";
    return has_iequal(text.substr(0, kTrue.size()), kTrue);
}

bool has_iequal(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return toupper_char(x) == toupper_char(y); });
}

int has_strncasecmp(const char* a, const char* b, unsigned count)
{
    if (!a || !b) return 0;
    const auto difference = [](unsigned char x, unsigned char y) { return x - y; };
    for (; count > 0; --count, ++a, ++b) {
        if (*a == '\0' || *b == '\0') return difference(*a, *b);
        if (const int folded = difference(tolower_char(*a), tolower_char(*b))) return folded;
    }
    return 0;
}

std::string& has_replace_first(std::string& text, std::string_view from, std::string_view to)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string& has_replace_all(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty()) return text;
    std::string replaced;
    size_t copied = 0;
    for (size_t at; (at = text.find(from, copied)) != std::string::npos; copied = at + from.size())
        replaced.append(text, copied, at - copied).append(to);
    if (copied > 0) text = std::move(replaced.append(text, copied));
    return text;
}

std::string buildRangeStringWithStartAndSize(int64_t start, int64_t size)
{
    return std::to_string(start) + '-' + std::to_string(SaturatingAdd(start, SaturatingSub(size, 1)));
}

std::string buildRangeStringWithStartAndEnd(int64_t start, int64_t end)
{
    if (start < 0) return {};
    return std::to_string(start) + '-' + (end == kOpenRangeEnd ? "" : std::to_string(end));
}

void getRangePosFromString(std::string_view range, int64_t* start, int64_t* end, std::string_view separator)
{
    *start = 0;
    *end = kOpenRangeEnd;
    const size_t at = range.find(separator);
    if (at == std::string_view::npos) {
        DASH_LOG("no hyphen symbol in the range string");
        return;
    }
    *start = ParseInt64(range.substr(0, at));
    const std::string_view last = range.substr(at + separator.size());
    if (!last.empty()) *end = ParseInt64(last);
}

}  // namespace Dashcommon
