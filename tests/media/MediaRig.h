// One processor between an input ring and a real output manager, with the test standing in for the data handler, the
// pipeline and the host.
#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "media/CDashMp4Processor.h"
#include "media/CDashOutputManager.h"
#include "support/Mp4Builder.h"
#include "support/Platform.h"
#include "util/DashSettingMgr.h"

namespace mediatest {

using namespace dashengine;
using namespace testsupport;

struct RaisedEvent {
    int code = 0;
    int param = 0;
    long long value = 0;
    std::string data = {};

    bool operator==(const RaisedEvent& other) const;
};
std::ostream& operator<<(std::ostream& out, const RaisedEvent& event);

struct InbandEvent {
    Dashcommon::emsg_info_t message;
    const void* adaptationSet;
    uint64_t segmentStartUs;
};

class MediaRig : public IMp4ProcessorHost, public IOutputSource, public IDashBasicHelperEvent {
public:
    explicit MediaRig(StreamType streamType = StreamType::Video, unsigned outputSize = 64 * 1024);

    // Makes `segment` the next request: a new URL and the given kind, with all else as it was.
    Segment_t& Next(segment_type_t kind);

    // One call of the processor, on bytes that must fit the ring. Like the pipeline, it then sets the start times.
    int Process(const std::string& bytes = {});

    // Delivers in pieces of pieceSize, pulling pullSize between calls, until all is out. Answers the last result.
    int Feed(const std::string& bytes);

    // The next request with these bytes. Answers what came out for it.
    std::string Init(const std::string& bytes) { return Play(segment_type_t::Initialization, bytes); }
    std::string Media(const std::string& bytes) { return Play(segment_type_t::Media, bytes); }

    // One pull; the bytes also join `pulled`.
    std::string Pull(unsigned maxLength = 1 << 16);
    void Drain();

    // What a seek does.
    void Seek();

    std::vector<RaisedEvent> TakeEvents() { return std::exchange(events, {}); }

    IDashBasicHelperEvent* GetDashHelper() override { return this; }
    bool isMultiPeriod() override { return false; }
    void SetCmafFlag(bool cmaf) override { isCmaf = cmaf; }
    bool IsSegmentSelfInit() override { return isSelfInit; }
    bool contentEncryptOrNot() override { return !otherProtections.empty(); }
    std::vector<ContentProtection_t> getContentProtections() override { return otherProtections; }
    const void* GetCurrentAdaptationSet(StreamType) override { return this; }
    PictureSize GetMaxVideoResolution() override { return {1920, 1080}; }
    void SetProducerReferenceTime(StreamType, int64_t wallClockMs, uint64_t time) override
    {
        prft = {wallClockMs, time};
    }
    void AddSubsegmentData(Segment_t*, std::vector<SubSegment>& list) override;
    bool CanCreateNewOutSegment(StreamType of) override { return output.CanCreateNewOutSegment(of); }
    int CreateNewOutSegment(Segment_t* of) override { return output.CreateNewOutSegment(of); }
    void OnNewOutputData(Segment_t* of, size_t bytes) override { output.OnNewOutputData(of, bytes); }
    uint64_t GetOutputPosition(StreamType of) override { return output.GetOutputPosition(of); }
    int StreamEnd(StreamType) override { return isFinished ? kProcessEndOfStream : kProcessOk; }
    void RequestWake() override { ++wakeRequests; }
    void OnSubSegmentIndexLoaded(StreamType) override {}
    void OnInbandEvent(Dashcommon::emsg_info_t* message, const void* set, uint64_t startUs) override;

    const StreamType type;
    FakeDeviceRoot deviceRoot;
    DashSettingMgr settings;
    Dashcommon::CPlayerSupport playerSupport;
    CDashOutputManager output;
    Dashcommon::ByteRing input{4096};
    CDashMp4Processor processor{this, &playerSupport};
    Segment_t segment;

    size_t pieceSize = SIZE_MAX;
    unsigned pullSize = 1 << 16;
    bool isSelfInit = false;
    std::atomic<bool> isFinished{false};
    std::vector<ContentProtection_t> otherProtections;  // of another Period
    std::function<void()> onEvent;

    std::string pulled;
    int pullResult = 0;
    std::vector<RaisedEvent> events;
    std::vector<InbandEvent> inbandEvents;
    std::vector<SubSegment> subSegments;
    std::pair<int64_t, uint64_t> prft;
    bool isCmaf = false;
    std::atomic<int> wakeRequests{0};

private:
    std::string Play(segment_type_t kind, const std::string& bytes);

    int m_requests = 0;
};

}  // namespace mediatest
