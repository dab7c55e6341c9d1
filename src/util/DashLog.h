// The engine's one log line, and the masking that keeps secrets out of it.
#pragma once

#include <cinttypes>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

// printf-style; write "%" PRId64 for an int64_t. The arguments are not evaluated while the log is silent, so they
// must have no side effects.
#define DASH_LOG(format, ...)                                                                                        \
    do {                                                                                                             \
        if (::dashplatform::IsLogEnabled())                                                                          \
            ::Dashcommon::WriteLog(::Dashcommon::FileBaseName(__FILE__), __func__, __LINE__, format, ##__VA_ARGS__); \
    } while (false)

namespace Dashcommon {

inline constexpr int kLogBufferId = 2;
inline constexpr int kLogPriority = 6;
inline constexpr char kLogTag[] = "MMSTREAMING";

const char* FileBaseName(const char* path);

void WriteLog(const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Keeps a thread's log quiet while it repeats a pass that changes nothing: such a pass logs only the lines that no
// pass before it in the run did. Between Begin and End the lines of the thread wait here, but only while the passes
// before changed nothing; a pass that turns out to change something then logs all its lines, late.
class QuietPassLog {
public:
    QuietPassLog() = default;
    QuietPassLog(const QuietPassLog&) = delete;
    QuietPassLog& operator=(const QuietPassLog&) = delete;
    ~QuietPassLog();

    void Begin();
    void End(bool changed);

    struct Line {
        const char* file;
        const char* function;
        int line;
        std::string time;
        std::string text;
    };
    void Take(Line line);

private:
    static std::string KeyOf(const Line& line);

    bool m_repeating = false;  // the last pass changed nothing
    std::vector<Line> m_held;
    std::vector<std::string> m_pass;       // this pass's lines, without their times
    std::vector<std::string> m_reference;  // those of the run of passes that changed nothing, sorted
};

// The UTC time of day, as in T09:05:03:007.
std::string has_logTime();

// For every URL, proxy, open text and header that is logged: DASH_LOG("url %s", MaskSecrets(url).c_str()).
// Replaces the content of "|COOKIE={" and "|DRM_INFO={" groups, passwords and Cookie and Set-Cookie values by "***".
std::string MaskSecrets(std::string_view text);

// For what an event tells the host: only passwords, of URLs and proxies, are replaced by "***". The host knows the
// cookies, having given them.
std::string MaskPasswords(std::string_view text);

}  // namespace Dashcommon
