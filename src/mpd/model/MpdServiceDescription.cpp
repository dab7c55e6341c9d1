/*
 * Answers latency and playback-rate queries by scanning the lists afresh on each call, so nothing
 * is cached.
 */
#include "mpd/model/MpdServiceDescription.h"

#include <algorithm>
#include <limits>

namespace {

const Latency* findLatency(const std::vector<Latency>& latencies, int referenceId)
{
    for (const Latency& latency : latencies) {
        if (latency.m_referenceId == referenceId) return &latency;
    }
    return nullptr;
}

}  // namespace

int64_t ServiceDescription::GetTargetLatencyByid(int id) const
{
    const Latency* latency = findLatency(m_latencies, id);
    // 0 means that no entry matched, while a matching entry without a target still gives
    // kAbsentTime.
    return latency ? latency->m_target : 0;
}

int64_t ServiceDescription::GetMaxLatencyByid(int id) const
{
    const Latency* latency = findLatency(m_latencies, id);
    return latency ? latency->m_max : 0;
}

float ServiceDescription::GetMaxPlaybackRateByid(int /*id*/) const
{
    constexpr double kLargestFloat = std::numeric_limits<float>::max();
    if (m_playbackRates.empty()) return 0.0f;
    // Clamping comes before the cast, because converting a double beyond float's range is
    // undefined.
    return static_cast<float>(std::clamp(m_playbackRates.front().m_max, -kLargestFloat, kLargestFloat));
}

int64_t ServiceDescription::getInitMaxLatency() const
{
    // Starting at 0 makes absent maxima lose: -1 and 3000 give 3000, while -1 alone ends as
    // kAbsentTime.
    int64_t largest = 0;
    for (const Latency& latency : m_latencies) largest = std::max(largest, latency.m_max);
    return largest > 0 ? largest : kAbsentTime;
}
