// Reading the bits of HTTP that the transport does not leave to libcurl.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Dashcommon {

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpPartialContent = 206;
inline constexpr int kHttpMultipleChoices = 300;
inline constexpr int kHttpNotModified = 304;
inline constexpr int kHttpBadRequest = 400;
inline constexpr int kHttpRangeNotSatisfiable = 416;

constexpr bool IsHttpSuccess(int status)
{
    return status >= kHttpOk && status < kHttpMultipleChoices;
}

constexpr bool IsHttpRedirect(int status)
{
    return status >= kHttpMultipleChoices && status < kHttpBadRequest && status != kHttpNotModified;
}

// The default is the whole resource.
struct HttpRange {
    uint64_t first = 0;
    std::optional<uint64_t> last;
};

// "first-last", "first-", or empty for the whole resource. Nothing for any other text.
std::optional<HttpRange> ParseHttpRange(std::string_view text);

struct ContentRange {
    std::optional<uint64_t> first;
    std::optional<uint64_t> resourceLength;
};

// "bytes 100-199/1000", where either side of the slash may be "*". What cannot be read is left out.
ContentRange ParseContentRange(std::string_view value);

// The status of a status line; nothing for any other line.
std::optional<int> ParseStatusLine(std::string_view line);

// The value, without the blanks and the line end around it, when the line is the header of that name in any case.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name);

bool StartsWithInAnyCase(std::string_view text, std::string_view prefix);

bool IsHttpUrl(std::string_view url);
bool IsFileUrl(std::string_view url);

}  // namespace Dashcommon
