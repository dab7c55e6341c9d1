#include "util/DashLog.h"

#include <algorithm>
#include <cstring>

#include "util/DashDatetime.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr std::string_view kMask = "***";

size_t FindIgnoringCase(std::string_view text, std::string_view wanted, size_t from)
{
    const auto found = std::search(text.begin() + from, text.end(), wanted.begin(), wanted.end(),
                                   [](char a, char b) { return toupper_char(a) == toupper_char(b); });
    return found == text.end() ? std::string_view::npos : found - text.begin();
}

// Masks what follows each marker, up to one of the terminators or else to the end of the text.
std::string MaskAfter(std::string_view text, std::string_view marker, std::string_view terminators)
{
    std::string masked;
    size_t copied = 0;
    for (size_t at; (at = FindIgnoringCase(text, marker, copied)) != std::string_view::npos;) {
        const size_t secret = std::min(text.find_first_not_of(' ', at + marker.size()), text.size());
        masked.append(text.substr(copied, secret - copied)).append(kMask);
        copied = std::min(text.find_first_of(terminators, secret), text.size());
    }
    return masked.append(text.substr(copied));
}

}  // namespace

const char* FileBaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string has_logTime()
{
    const has_date_t now = has_getDate();
    return FormatText("T%02d:%02d:%02d:%03d", now.hours, now.minutes, now.seconds, now.milliseconds);
}

// A proxy may come without a scheme, so any word of the shape user:password@host counts.
std::string MaskPasswords(std::string_view text)
{
    constexpr std::string_view kWordBreaks = "/?#| \t\r\n";
    std::string masked;
    while (!text.empty()) {
        const std::string_view word = text.substr(0, std::min(text.find_first_of(kWordBreaks), text.size() - 1) + 1);
        const size_t colon = word.find(':');
        const size_t at = word.rfind('@');
        if (at != std::string_view::npos && colon < at)
            masked.append(word.substr(0, colon + 1)).append(kMask).append(word.substr(at));
        else
            masked.append(word);
        text.remove_prefix(word.size());
    }
    return masked;
}

std::string MaskSecrets(std::string_view text)
{
    std::string masked = MaskAfter(text, "|COOKIE={", "}");
    masked = MaskAfter(masked, "|DRM_INFO={", "}");
    masked = MaskAfter(masked, "Cookie:", "\r\n");
    return MaskPasswords(masked);
}

}  // namespace Dashcommon
