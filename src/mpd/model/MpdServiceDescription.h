// The latency targets and playback rates of a low-latency presentation. Latencies are in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpd/model/MpdTiming.h"

struct Scope {
    std::string m_schemeIdUri;
    std::string m_value;
};

struct Latency {
    int32_t m_referenceId = ProducerReferenceTime::kNoId;
    int64_t m_target = kAbsentTime;
    int64_t m_max = kAbsentTime;
    int64_t m_min = kAbsentTime;
};

struct PlaybackRate {
    double m_max = 1.0;
    double m_min = 1.0;
};

struct ServiceDescription {
    // Of the first Latency that refers to the ProducerReferenceTime `id`; 0 when none does.
    int64_t GetTargetLatencyByid(int id) const;
    int64_t GetMaxLatencyByid(int id) const;
    // Of the first PlaybackRate, which refers to no id; 0 when there is none.
    float GetMaxPlaybackRateByid(int id) const;
    // The largest maximum latency; kAbsentTime when none is above 0.
    int64_t getInitMaxLatency() const;

    int32_t m_id = -1;
    std::vector<Scope> m_scopes;
    std::vector<Latency> m_latencies;
    std::vector<PlaybackRate> m_playbackRates;
};
