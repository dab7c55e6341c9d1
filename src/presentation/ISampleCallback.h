// What a stream tells the download manager when one of its media downloads has completed.
#pragma once

#include <cstdint>

#include "util/DashTypes.h"

namespace Dashcommon {

// Called from inside CDashDataHandler::onMediaFragmentDownloadDone, with the data handler's lock held.
class ISampleCallback {
public:
    // In sample-group mode: whether the download that has just completed was the segment's last.
    virtual bool UpdateSampleIndexCB(StreamType type) = 0;
    // The stream leaves a segment of this duration.
    virtual int UpdateSegmentDuration(StreamType type, uint64_t durationUs) = 0;
    // In sample-group mode, after every download and before UpdateSampleIndexCB.
    virtual int UpdateSampleDuration(StreamType type) = 0;

protected:
    ~ISampleCallback() = default;
};

}  // namespace Dashcommon
