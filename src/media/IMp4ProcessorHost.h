// All that an MP4 processor needs of the data handler that owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "media/IDashBasicHelperEvent.h"
#include "media/Segment.h"
#include "mpd/model/MpdSegmentInfo.h"

namespace dashengine {

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Called on the engine thread from inside CDashMp4Processor::MP4Process, never from the processor's constructor. The
// processor holds no lock then, so an implementation may take the data handler's.
class IMp4ProcessorHost {
public:
    // The receiver of in-band events; null while there is none.
    virtual IDashBasicHelperEvent* GetDashHelper() = 0;

    virtual bool isMultiPeriod() = 0;
    virtual void SetCmafFlag(bool isCmaf) = 0;

    // Some stream has no initialisation segment, so its media segments initialise themselves.
    virtual bool IsSegmentSelfInit() = 0;

    // MpdContainer's answers of the same names.
    virtual bool contentEncryptOrNot() = 0;
    virtual std::vector<ContentProtection_t> getContentProtections() = 0;

    // The identity of the stream's current AdaptationSet, passed on with in-band events; may be null.
    virtual const void* GetCurrentAdaptationSet(Dashcommon::StreamType type) = 0;

    // The size of the video stream's highest-bandwidth Representation; zeros without one.
    virtual PictureSize GetMaxVideoResolution() = 0;

    // A 'prft' box was read: its values go into the ProducerReferenceTime of the stream's current Representation.
    virtual void SetProducerReferenceTime(Dashcommon::StreamType type, int64_t wallClockTimeMs,
                                          uint64_t presentationTime) = 0;

    // An index request's 'sidx' was read.
    virtual void AddSubsegmentData(Segment_t* segment, std::vector<SubSegment>& subSegments) = 0;

    // Forwarded as they are to CDashOutputManager's operations of the same names.
    virtual bool CanCreateNewOutSegment(Dashcommon::StreamType type) = 0;
    virtual int CreateNewOutSegment(Segment_t* segment) = 0;
    virtual void OnNewOutputData(Segment_t* segment, size_t bytes) = 0;
    virtual uint64_t GetOutputPosition(Dashcommon::StreamType type) = 0;

protected:
    ~IMp4ProcessorHost() = default;
};

}  // namespace dashengine
