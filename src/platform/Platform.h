// What the engine asks of the device. Either Device.cpp and the device's own libraries answer, or StandIns.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

extern "C" {

int __dlog_print(int bufferId, int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Answers 0 when it has delivered the value.
int system_info_get_value_int(int key, int* value);

// Answers -1 for a video that the device cannot decode.
int ri_get_video_category_id(const char* category, int bitDepth, int height, int frameRate, int flags);
}

namespace dashplatform {

// False while log lines go nowhere, so that nobody pays for building them.
bool IsLogEnabled();

// Milliseconds since 1970-01-01 UTC. The one source of the engine's time.
int64_t WallClockMs();

// Where a fixed, absolute path of the device is to be found. Every such path goes through here.
std::string DevicePath(const std::string& path);

inline int64_t SystemClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace dashplatform
