#include "util/DashLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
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

namespace {

thread_local QuietPassLog* t_passLog = nullptr;

// The distinct lines that one run of passes that change nothing remembers.
constexpr size_t kMaxRememberedLines = 1024;

void Emit(const QuietPassLog::Line& line)
{
    __dlog_print(kLogBufferId, kLogPriority, kLogTag, "%s: %s(%d) > [%s]  %s", line.file, line.function, line.line,
                 line.time.c_str(), line.text.c_str());
}

}  // namespace

void WriteLog(const char* file, const char* function, int line, const char* format, ...)
{
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    std::string text;
    if (length >= 0 && static_cast<size_t>(length) < sizeof small) {
        text = small;
    } else if (length >= 0) {
        text.resize(static_cast<size_t>(length) + 1);
        va_start(arguments, format);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        va_end(arguments);
        text.pop_back();
    }
    QuietPassLog::Line logLine{file, function, line, has_logTime(), std::move(text)};
    if (t_passLog) {
        t_passLog->Take(std::move(logLine));
    } else {
        Emit(logLine);
    }
}

QuietPassLog::~QuietPassLog()
{
    if (t_passLog == this) t_passLog = nullptr;
}

void QuietPassLog::Begin()
{
    t_passLog = this;
}

void QuietPassLog::Take(Line line)
{
    m_pass.push_back(KeyOf(line));
    if (m_repeating) {
        m_held.push_back(std::move(line));
    } else {
        Emit(line);
    }
}

void QuietPassLog::End(bool changed)
{
    t_passLog = nullptr;
    if (changed) {
        for (const Line& line : m_held) Emit(line);
        m_repeating = false;
    } else if (m_repeating) {
        for (const Line& line : m_held)
            if (!std::binary_search(m_reference.begin(), m_reference.end(), KeyOf(line))) Emit(line);
        // A line is told once in a run of such passes, so that a timer's line does not come back with each. Lines
        // whose text keeps changing would make the run's memory grow for as long as the engine idles, so past a
        // bound it starts again from this pass.
        if (m_reference.size() + m_pass.size() > kMaxRememberedLines) m_reference.clear();
        m_reference.insert(m_reference.end(), m_pass.begin(), m_pass.end());
        std::sort(m_reference.begin(), m_reference.end());
        m_reference.erase(std::unique(m_reference.begin(), m_reference.end()), m_reference.end());
    } else {
        m_repeating = true;
        m_reference = std::move(m_pass);
        std::sort(m_reference.begin(), m_reference.end());
    }
    m_held.clear();
    m_pass.clear();
}

std::string QuietPassLog::KeyOf(const Line& line)
{
    return FormatText("%s:%d %s", line.file, line.line, line.text.c_str());
}

std::string MaskSecrets(std::string_view text)
{
    std::string masked = MaskAfter(text, "|COOKIE={", "}");
    masked = MaskAfter(masked, "|DRM_INFO={", "}");
    masked = MaskAfter(masked, "Cookie:", "\r\n");
    return MaskPasswords(masked);
}

}  // namespace Dashcommon
