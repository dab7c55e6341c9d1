// The range to which the model keeps the times that a manifest chose, and the search for a segment by time.
#pragma once

#include <algorithm>
#include <cstdint>

#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"

namespace mpdmodel {

// No time that the model computes lies further from 0, so callers can add a few of them without overflow.
constexpr int64_t kTimeLimit = int64_t{1} << 60;

inline int64_t clampTime(int64_t time)
{
    return std::clamp(time, -kTimeLimit, kTimeLimit);
}

inline int64_t addTimes(int64_t a, int64_t b)
{
    return clampTime(Dashcommon::SaturatingAdd(a, b));
}

inline int64_t msToUs(int64_t ms)
{
    return clampTime(Dashcommon::SaturatingMul(ms, Dashcommon::kUsPerMs));
}

// Of the segments `first` to `last`, the one that started last at or before `timeUs`; `first` when all start later.
template <typename StartUsOf>
int64_t searchSegment(int64_t first, int64_t last, int64_t timeUs, StartUsOf startUsOf)
{
    int64_t low = first;
    int64_t high = last;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        const int64_t startUs = startUsOf(middle);
        if (startUs == timeUs) return middle;
        if (startUs < timeUs) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return std::max(first, high);
}

}  // namespace mpdmodel
