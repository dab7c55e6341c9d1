// What passes between a Representation and the engine for one segment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpd/model/MpdBaseURL.h"
#include "mpd/model/MpdDescriptorType.h"

// The answer for one initialisation, index or media segment.
struct SegmentInfo {
    std::string m_url;
    std::string m_range;  // "first-last"; empty for the whole resource
    std::vector<ContentProtection_t> m_contentProtections;
    std::vector<BaseURLType> m_baseURLs;  // the caller's own copy, for failover
    std::string m_refUrl;                 // m_url before resolution; empty for a single file

    // Left to the caller.
    int64_t m_durationUs = 0;
    int64_t m_timeInMpdUs = 0;
    int64_t m_mediaTimeOffsetUs = 0;  // the media's own time minus MPD time
    std::string m_par;
    std::string m_sar;
};

// One reference of a segment index (sidx).
struct SubSegment {
    int64_t m_startUs = 0;  // on the media's timeline, as the index gives it
    int64_t m_durationUs = 0;
    int64_t m_offset = 0;
    int64_t m_size = 0;
    bool m_isInitPart = false;  // stands for the file's first m_size bytes, not for media
};
