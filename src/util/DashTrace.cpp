// A trace writer that the library exports for its host. The engine itself does not use it.
#include "dashengine/DashApi.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <string>

#include "util/DashDatetime.h"
#include "util/DashMutex.h"
#include "util/DashPlatform.h"
#include "util/DashStrutil.h"

namespace {

using namespace Dashcommon;

constexpr unsigned kMaxTextLength = 2026;
constexpr int kOpenTries = 5;
constexpr unsigned kOpenPauseMs = 3;

// Keeps the lines whole, and in the same order on standard error and in the file. Made at load time and never
// destroyed: a host's thread may still trace while the process exits.
RecursiveMutex& g_logLock = *new RecursiveMutex;

FILE* OpenTraceFile()
{
    const has_date_t today = has_getDate();
    const std::string name = FormatText("%s%02d%02d.log", "engine", today.month, today.day);
    FILE* file = nullptr;
    for (int tries = 0; tries < kOpenTries && !has_fopen_s(&file, name.c_str(), "ab"); ++tries)
        has_sleep_ms(kOpenPauseMs);
    return file;
}

void WriteLine(const char* text)
{
    const LockGuard guard(g_logLock);
    const has_date_t now = has_getDate();
    const std::string line =
        FormatText("#HASDBG [%02d:%02d:%02d.%03d] %s", now.hours, now.minutes, now.seconds, now.milliseconds, text);
    std::fprintf(stderr, "%s\n", line.c_str());
    HBBTV_RTRACE_WriteImpl(static_cast<unsigned>(line.size()), line.data(), true);
}

}  // namespace

void HBBTV_RTRACE_Write(const char* format, ...)
{
    if (!format) return;
    std::array<char, kMaxTextLength + 1> text;
    va_list arguments;
    va_start(arguments, format);
    const int length = has_vsprintf_s(text.data(), text.size(), format, arguments);
    va_end(arguments);

    try {
        if (length > 0) WriteLine(text.data());
    } catch (const std::exception&) {
        std::fputs("HBBTV_RTRACE_Write : unexpected excepteion occured\n", stderr);
    }
}

void HBBTV_RTRACE_WriteImpl(unsigned int length, const void* data, bool appendNewline)
{
    try {
        const LockGuard guard(g_logLock);
        FILE* file = OpenTraceFile();
        if (!file) {
            std::fputs("DLOGWriteImpl : open fail\n", stderr);
            return;
        }
        if (data) std::fwrite(data, 1, length, file);
        if (appendNewline) std::fputc('\n', file);
        std::fclose(file);
    } catch (const std::exception&) {
        std::fputs("DLOGWriteImpl : unexpected excepteion occured\n", stderr);
    }
}
