// Bit-rate arithmetic. A fast link outruns an int, and a rate that wrapped negative would freeze the bitrate choice.
#pragma once

#include <cstdint>

#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"

namespace Dashcommon {

inline constexpr int kBitsPerByte = 8;
inline constexpr int kBpsPerKbps = 1000;
inline constexpr uint64_t kBpsPerBytePerMs = kBitsPerByte * kMsPerSecond;

// 0 when no time has passed.
inline int BitsPerSecond(uint64_t bytes, int64_t durationMs)
{
    return durationMs > 0 ? SaturateCast<int>(RescaleUnsigned(bytes, kBpsPerBytePerMs, durationMs)) : 0;
}

constexpr double ToKbps(double bps)
{
    return bps / kBpsPerKbps;
}

}  // namespace Dashcommon
