// What the download manager is told about the contents of segments: loaded indexes and in-band event messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/DashTypes.h"

namespace Dashcommon {

// One 'emsg' box, of either version.
struct emsg_info_t {
    std::string schemeIdUri;
    std::string value;
    uint32_t timeScale = 0;
    uint32_t presentationTimeDelta = 0;  // from the start of the segment that carries the message
    uint32_t eventDuration = 0;
    uint32_t id = 0;
    std::vector<uint8_t> messageData;

    uint32_t messageDataSize() const { return static_cast<uint32_t>(messageData.size()); }
    void reset() { *this = {}; }
};

}  // namespace Dashcommon

namespace dashengine {

// Both calls arrive on the engine thread, from inside CDashMp4Processor::MP4Process.
class IDashBasicHelperEvent {
public:
    virtual ~IDashBasicHelperEvent() = default;

    // No byte after the 'sidx' has been taken from the input ring yet, so the receiver may drop the rest.
    virtual void OnSubSegmentIndexLoaded(Dashcommon::StreamType type) = 0;

    // Only for messages that carry data. The message stays the caller's; adaptationSet serves as an identity only.
    virtual void OnInbandEvent(Dashcommon::emsg_info_t* message, const void* adaptationSet,
                               uint64_t segmentStartUs) = 0;
};

}  // namespace dashengine
