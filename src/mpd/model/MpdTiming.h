// The elements that tie a presentation to the wall clock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A time or duration that the manifest does not give.
constexpr int64_t kAbsentTime = -1;

enum class EUTCTimingType : int32_t { HttpHead = 0, HttpXsDate = 1, HttpIso = 2, Direct = 3, NotSupported = 4 };

struct UTCTiming {
    UTCTiming(EUTCTimingType type, std::string value) : m_type(type), m_value(std::move(value)) {}

    EUTCTimingType m_type;
    std::string m_value;  // the server's URL, or the time itself for the direct scheme
};

struct ProducerReferenceTime {
    static constexpr int32_t kNoId = -1;

    bool IsEmpty() const
    {
        return m_id == kNoId && !m_inband && m_wallClockTime == kAbsentTime && m_presentationTime == 0;
    }

    std::vector<UTCTiming> m_utctimings;
    int32_t m_id = kNoId;
    bool m_inband = false;
    std::string m_type;
    std::string m_applicationScheme;
    int64_t m_wallClockTime = kAbsentTime;  // ms since 1970
    uint64_t m_presentationTime = 0;
};
