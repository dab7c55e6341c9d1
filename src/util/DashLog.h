// The engine's one log line, and the masking that keeps secrets out of it.
#pragma once

#include <cinttypes>
#include <string>
#include <string_view>

#include "platform/Platform.h"

// printf-style; write "%" PRId64 for an int64_t. The arguments are not evaluated while the log is silent, so they
// must have no side effects.
#define DASH_LOG(format, ...)                                                                                    \
    do {                                                                                                         \
        if (::dashplatform::IsLogEnabled())                                                                      \
            __dlog_print(::Dashcommon::kLogBufferId, ::Dashcommon::kLogPriority, ::Dashcommon::kLogTag,          \
                         "%s: %s(%d) > [%s]  " format, ::Dashcommon::FileBaseName(__FILE__), __func__, __LINE__, \
                         ::Dashcommon::has_logTime().c_str(), ##__VA_ARGS__);                                    \
    } while (false)

namespace Dashcommon {

inline constexpr int kLogBufferId = 2;
inline constexpr int kLogPriority = 6;
inline constexpr char kLogTag[] = "MMSTREAMING";

const char* FileBaseName(const char* path);

// The UTC time of day, as in T09:05:03:007.
std::string has_logTime();

// For every URL, proxy, open text and header that is logged: DASH_LOG("url %s", MaskSecrets(url).c_str()).
// Replaces the content of "|COOKIE={" and "|DRM_INFO={" groups, passwords and Cookie and Set-Cookie values by "***".
std::string MaskSecrets(std::string_view text);

// For what an event tells the host: only passwords, of URLs and proxies, are replaced by "***". The host knows the
// cookies, having given them.
std::string MaskPasswords(std::string_view text);

}  // namespace Dashcommon
