// The platform layer away from the device: a log that is silent unless asked for, and services that tests can steer.
#include "platform/StandIns.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/Platform.h"

namespace dashplatform {
namespace {

constexpr int64_t kClockRunning = std::numeric_limits<int64_t>::min();

// Read once, during initialisation, so setting the variable later changes nothing. Its mere
// presence counts, whatever its value.
const bool g_logToStderr = std::getenv(standins::kLogVariable) != nullptr;
// Mirrors whether Controls::logListener is set, so that a log call without a listener need not
// take the lock.
std::atomic<bool> g_hasLogListener{false};
std::atomic<int64_t> g_stoppedClockMs{kClockRunning};

struct Controls {
    std::mutex lock;
    standins::LogListener logListener;
    std::optional<int> systemInfoValue;
    standins::VideoCategoryJudge videoCategoryJudge;
};

// Never destroyed: the threads of an engine that the host has not closed still log while the process exits.
Controls& TheControls()
{
    static auto* const controls = new Controls;
    return *controls;
}

// Consumes `arguments`, which the caller must not read again before va_end. A failed format gives
// an empty text.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list arguments)
{
    char* formatted = nullptr;
    if (vasprintf(&formatted, format, arguments) < 0) return {};
    std::string text = formatted;
    std::free(formatted);
    return text;
}

void Deliver(const standins::LogLine& line)
{
    if (g_logToStderr) {
        const bool endsLine = !line.text.empty() && line.text.back() == '\n';
        // One call writes the whole line, so that lines of several threads do not mix, and adds
        // the line break only where the text lacks one.
        std::fprintf(stderr, "%s: %s%s", line.tag.c_str(), line.text.c_str(), endsLine ? "" : "\n");
    }
    if (!g_hasLogListener) return;
    Controls& controls = TheControls();
    const std::lock_guard guard(controls.lock);
    // Tested again under the lock, because the listener may have been removed since the flag was
    // read. It runs with the lock held, so it must not call the setters that take this lock
    // either.
    if (controls.logListener) controls.logListener(line);
}

}  // namespace

bool IsLogEnabled()
{
    return g_logToStderr || g_hasLogListener.load(std::memory_order_relaxed);
}

int64_t WallClockMs()
{
    // Loaded once, so that the value compared is also the value returned.
    const int64_t stoppedMs = g_stoppedClockMs.load(std::memory_order_relaxed);
    return stoppedMs == kClockRunning ? SystemClockMs() : stoppedMs;
}

std::string DevicePath(const std::string& path)
{
    const char* root = secure_getenv(standins::kDeviceRootVariable);
    // The root goes in front unchanged: "/tmp/dev" and "/opt/a" give "/tmp/dev/opt/a".
    return root ? root + path : path;
}

void standins::SetLogListener(LogListener listener)
{
    Controls& controls = TheControls();
    const std::lock_guard guard(controls.lock);
    controls.logListener = std::move(listener);
    // Set under the same lock as the listener, so the two agree once it is released. As Deliver
    // holds that lock during its call, the former listener is no longer running when this function
    // returns.
    g_hasLogListener = controls.logListener != nullptr;
}

void standins::SetWallClockMs(std::optional<int64_t> timeMs)
{
    g_stoppedClockMs = timeMs.value_or(kClockRunning);
}

void standins::SetSystemInfoValue(std::optional<int> value)
{
    Controls& controls = TheControls();
    const std::lock_guard guard(controls.lock);
    controls.systemInfoValue = value;
}

void standins::SetVideoCategoryJudge(VideoCategoryJudge judge)
{
    Controls& controls = TheControls();
    const std::lock_guard guard(controls.lock);
    controls.videoCategoryJudge = std::move(judge);
}

}  // namespace dashplatform

int __dlog_print(int bufferId, int priority, const char* tag, const char* format, ...)
{
    // Tested before the arguments are formatted, which spares that work while nobody listens.
    if (!dashplatform::IsLogEnabled()) return 0;
    va_list arguments;
    va_start(arguments, format);
    std::string text = dashplatform::Format(format, arguments);
    va_end(arguments);
    dashplatform::Deliver({bufferId, priority, tag, std::move(text)});
    return 0;
}

int system_info_get_value_int(int /*key*/, int* value)
{
    auto& controls = dashplatform::TheControls();
    const std::lock_guard guard(controls.lock);
    // On failure `*value` is left untouched.
    if (!controls.systemInfoValue) return -1;
    *value = *controls.systemInfoValue;
    return 0;
}

int ri_get_video_category_id(const char* category, int /*bitDepth*/, int height, int frameRate, int /*flags*/)
{
    auto& controls = dashplatform::TheControls();
    const std::lock_guard guard(controls.lock);
    // The judge runs under the lock, so it must not call a setter that takes it. Without a judge
    // the answer is 0, which is not the -1 of a refusal.
    return controls.videoCategoryJudge ? controls.videoCategoryJudge(category, height, frameRate) : 0;
}
