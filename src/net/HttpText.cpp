#include "net/HttpText.h"

#include <charconv>

#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr size_t npos = std::string_view::npos;

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// At most 63 bits, so that the sum of two offsets cannot wrap.
std::optional<uint64_t> ParseOffset(std::string_view text)
{
    text = Trim(text);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > INT64_MAX) return std::nullopt;
    return value;
}

}  // namespace

std::optional<HttpRange> ParseHttpRange(std::string_view text)
{
    if (text.empty()) return HttpRange{};
    const size_t hyphen = text.find('-');
    // The text goes into a request header as it stands.
    if (hyphen == npos || text.find_first_of("\r\n") != npos) return std::nullopt;

    const std::optional<uint64_t> first = ParseOffset(text.substr(0, hyphen));
    if (!first) return std::nullopt;
    if (hyphen + 1 == text.size()) return HttpRange{*first, std::nullopt};

    const std::optional<uint64_t> last = ParseOffset(text.substr(hyphen + 1));
    if (!last || *last < *first) return std::nullopt;
    return HttpRange{*first, last};
}

ContentRange ParseContentRange(std::string_view value)
{
    // Servers also write "bytes=", "bytes:" or no unit at all.
    const size_t start = value.find_first_of("0123456789*");
    if (start == npos) return {};
    value.remove_prefix(start);

    ContentRange range;
    if (const size_t hyphen = value.find('-'); hyphen != npos) range.first = ParseOffset(value.substr(0, hyphen));
    if (const size_t slash = value.find('/'); slash != npos)
        range.resourceLength = ParseOffset(value.substr(slash + 1));
    return range;
}

std::optional<int> ParseStatusLine(std::string_view line)
{
    const size_t blank = line.find(' ');
    if (!StartsWithInAnyCase(line, "HTTP/") || blank == npos) return std::nullopt;
    return ParseInt32(line.substr(blank));
}

std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name)
{
    if (!StartsWithInAnyCase(line, name) || line.substr(name.size(), 1) != ":") return std::nullopt;
    return Trim(line.substr(name.size() + 1));
}

bool StartsWithInAnyCase(std::string_view text, std::string_view prefix)
{
    return has_iequal(text.substr(0, prefix.size()), prefix);
}

bool IsHttpUrl(std::string_view url)
{
    return StartsWithInAnyCase(url, "http://") || StartsWithInAnyCase(url, "https://");
}

bool IsFileUrl(std::string_view url)
{
    return StartsWithInAnyCase(url, "file:");
}

}  // namespace Dashcommon
