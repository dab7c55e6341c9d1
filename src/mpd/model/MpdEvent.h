// Event streams and their events. Event times are in the units of their stream's timescale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MPDEventType {
    uint64_t m_presentationTime = 0;
    uint64_t m_duration = 0;
    uint32_t m_id = 0;
    std::string m_messageData;
};

// One SCTE-35 ad signal.
struct _ADInfo {
    static constexpr uint32_t kTypeOutOfNetwork = 1;
    static constexpr uint32_t kTypeReturnToNetwork = 2;

    static constexpr uint32_t kFlagTime = 1;      // time_ms is valid
    static constexpr uint32_t kFlagDuration = 2;  // duration_ms is valid
    static constexpr uint32_t kFlagImmediate = 4;

    uint32_t type = 0;
    uint32_t splice_event_id = 0;
    uint8_t cancel_indicator = 0;
    uint32_t flags = 0;
    int64_t time_ms = 0;  // on the PTS clock, pts_adjustment applied
    int64_t duration_ms = 0;
};

// An Event of one of the two SCTE-35 schemes.
struct ADEvent {
    uint64_t m_presentationTime = 0;
    uint64_t m_duration = 0;
    uint32_t m_id = 0;
    _ADInfo m_adInfo;
};

// An EventStream or InbandEventStream element.
struct EventStreamType {
    int64_t m_periodStartMs = 0;  // stamped when the container hands out a Period's streams; in-band ones keep 0
    std::string m_schemeIdUri;
    std::string m_value;
    uint32_t m_timescale = 1;
    std::vector<MPDEventType> m_events;
    std::vector<ADEvent> m_adEvents;
};
