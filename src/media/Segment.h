// The request record that travels with a segment through selection, download, retry, MP4 processing and output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mpd/model/MpdBaseURL.h"
#include "mpd/model/MpdDescriptorType.h"
#include "util/DashTypes.h"

namespace dashengine {

enum class segment_type_t : int32_t {
    Initialization = 0,
    Index = 1,
    Media = 2,
    IndexWithoutRange = 3,  // the file is fetched from its start until its index has been read
};

// The download manager owns one per stream type and reuses it for every request of that type.
struct Segment_t {
    std::string segmenturl;
    std::string segmentRange;      // "first-last"; empty for a whole resource
    std::string indexRange;        // segmentRange again, for index requests only
    std::string downloadingRange;  // what the transfer asks for: retries and sample groups narrow it
    std::string refUrl;            // the part of the URL below the BaseURL
    std::string par;
    std::string sar;
    std::vector<ContentProtection_t> contentProtections;
    std::vector<BaseURLType> baseUrls;
    segment_type_t segmentType = segment_type_t::Initialization;
    Dashcommon::StreamType streamType{};
    bool isVideo = false;
    bool isAudio = false;
    bool isText = false;
    bool isPeriodChange = false;
    bool isRetry = false;            // the request has moved to another BaseURL
    uint32_t bandwidth = 0;          // bit/s
    int64_t sampleTimeOffsetUs = 0;  // sample groups: the duration of the samples that this request covers
    uint32_t sampleIndex = 0;        // sample groups: their number
    int64_t duration = 0;            // ms
    int64_t mediaTimeStart = 0;      // ms on the MPD timeline
    int64_t mediaTimeStartUs = 0;
    int64_t mediaTimeOffsetUs = 0;  // the media's own time minus MPD time: presentationTimeOffset - Period start

    void reset() { *this = {}; }
};

}  // namespace dashengine
