// Controls of the stand-ins that replace the device's services on any other machine. All are thread-safe.
//
// Two environment variables also reach them from outside the shared library: DASH_LOG sends the log to standard
// error, and DASH_DEVICE_ROOT names a folder that stands for "/" in the device's fixed paths.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dashplatform::standins {

inline constexpr char kLogVariable[] = "DASH_LOG";
inline constexpr char kDeviceRootVariable[] = "DASH_DEVICE_ROOT";

struct LogLine {
    int bufferId;
    int priority;
    std::string tag;
    std::string text;
};

// The listener is called for one line at a time and must not log. An empty function removes it.
using LogListener = std::function<void(const LogLine&)>;
void SetLogListener(LogListener listener);

// Stops the wall clock at the given time; nullopt lets it follow the system's again.
void SetWallClockMs(std::optional<int64_t> timeMs);

// What system_info_get_value_int delivers for any key. With nullopt, as at the start, it fails.
void SetSystemInfoValue(std::optional<int> value);

// What ri_get_video_category_id answers. With an empty function, as at the start, every video is decodable.
using VideoCategoryJudge = std::function<int(const std::string& category, int height, int frameRate)>;
void SetVideoCategoryJudge(VideoCategoryJudge judge);

}  // namespace dashplatform::standins
