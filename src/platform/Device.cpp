// The platform layer of a device build: the device's own log, clock and paths, with nothing in between.
#include "platform/Platform.h"

namespace dashplatform {

bool IsLogEnabled()
{
    return true;
}

int64_t WallClockMs()
{
    return SystemClockMs();
}

std::string DevicePath(const std::string& path)
{
    return path;
}

}  // namespace dashplatform
