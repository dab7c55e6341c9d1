// The data handler between the pipeline and the MP4 processors, in both directions.
#include "media/CDashMp4Processor.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCodes.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::LockGuard;

namespace {

struct StartTimes {
    static constexpr uint64_t kUnknown = UINT64_MAX;

    bool IsKnown() const { return fragmentNs != kUnknown; }

    uint64_t fragmentNs = kUnknown;
    uint64_t segmentNs = 0;
};

}  // namespace

int CDashDataHandler::DataHandleProcess(Segment_t* segment, Dashcommon::ByteRing* input,
                                        Dashcommon::IOutputBuffer* output)
{
    if (!segment) return kProcessNoSegment;
    if (const auto* processor = m_processors.Find(segment->streamType)) {
        return (*processor)->MP4Process(segment, input, output);
    }
    DASH_LOG("invlaid type");
    return kProcessFail;
}

bool CDashDataHandler::AwaitsBytes(StreamType type) const
{
    return IsAudioVideoOrText(type) && m_processors[type]->AwaitsBytes();
}

bool CDashDataHandler::HasPendingOutput(StreamType type) const
{
    return IsAudioVideoOrText(type) && m_processors[type]->HasPendingOutput();
}

uint64_t CDashDataHandler::GetSegmentPosition(StreamType type) const
{
    return IsAudioVideoOrText(type) ? m_processors[type]->GetSegmentPosition() : 0;
}

bool CDashDataHandler::GetCurTrunInfo(StreamType type, SampleEntry** out)
{
    return IsAudioVideoOrText(type) && m_processors[type]->GetSampleEntryInfo(type, out);
}

bool CDashDataHandler::IsTimesyncOk() const
{
    for (const auto& processor : m_processors) {
        if (processor->IsTimesyncOk()) return true;
    }
    return false;
}

void CDashDataHandler::GetPrivFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs, StreamType type) const
{
    if (IsAudioVideoOrText(type)) m_processors[type]->GetPrivFragTime(fragTimeNs, segmentTimeNs);
}

void CDashDataHandler::getFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs, bool periodStart) const
{
    StartTimes video;
    StartTimes audio;
    if (checkIfContainVideo()) GetPrivFragTime(&video.fragmentNs, &video.segmentNs, StreamType::Video);
    if (checkIfContainAudio()) GetPrivFragTime(&audio.fragmentNs, &audio.segmentNs, StreamType::Audio);

    StartTimes common{0, 0};
    if (periodStart && video.IsKnown() && audio.IsKnown()) {
        common = audio.fragmentNs <= video.fragmentNs && audio.segmentNs < video.segmentNs ? audio : video;
        DASH_LOG("[DASH TIME]Period start && Video && Audio && Subtitle(maybe) case video[%" PRIu64 ", %" PRIu64
                 "] audio[%" PRIu64 ", %" PRIu64 "] -> time %" PRIu64 " seg_time%" PRIu64 " ",
                 video.fragmentNs, video.segmentNs, audio.fragmentNs, audio.segmentNs, common.fragmentNs,
                 common.segmentNs);
    } else if (video.IsKnown() || audio.IsKnown()) {
        common = video.IsKnown() ? video : audio;
        DASH_LOG("[DASH TIME]%s && Subtitle(maybe) case time %" PRIu64 " seg_time%" PRIu64 " ",
                 video.IsKnown() ? "Video && Audio(maybe)" : "Audio", common.fragmentNs, common.segmentNs);
    } else {
        DASH_LOG("[DASH TIME]Subtitle only case time 0 seg_time 0:m_containVideo %d m_containAudio %d m_containText %d",
                 checkIfContainVideo(), checkIfContainAudio(), checkIfContainText());
    }
    *fragTimeNs = common.fragmentNs;
    *segmentTimeNs = common.segmentNs;
}

void CDashDataHandler::resetDisconBox(bool video, bool audio, bool text)
{
    const PerType<bool> forgetBoxes{{video, audio, text}};
    for (StreamType type : kVideoAudioText) m_processors[type]->resetDisconBox(forgetBoxes[type]);
}

void CDashDataHandler::ResetStream()
{
    for (StreamType type : kAudioVideoText) m_processors[type]->ResetStream();
}

void CDashDataHandler::SetDRMInfo(const std::string& drmType)
{
    m_drmType = drmType;
    for (const auto& processor : m_processors) processor->SetDRMInfo(drmType);
}

void CDashDataHandler::setSubtitleIndex(int index)
{
    m_processors[StreamType::Text]->setSubtitleIndex(index);
}

void CDashDataHandler::SetTime(Dashcommon::system_type_t /*systemType*/, uint64_t /*timeUs*/, bool /*flag*/)
{
    DASH_LOG("xXxXx");
    giveProcessorsStreamTimes();
}

void CDashDataHandler::giveProcessorsStreamTimes()
{
    const auto videoUs = static_cast<uint64_t>(getSegmentTimeInMPDUs(StreamType::Video));
    const auto audioUs = static_cast<uint64_t>(getSegmentTimeInMPDUs(StreamType::Audio));
    for (StreamType type : kAudioVideoText) m_processors[type]->SetStreamTime(videoUs, audioUs);
}

void CDashDataHandler::SetBaseTime(uint64_t timeUs)
{
    if (getSystemType() != Dashcommon::system_type_t::IsoBmff) return;
    for (StreamType type : kAudioVideoText) m_processors[type]->SetBaseTime(timeUs);
}

const void* CDashDataHandler::GetCurrentAdaptationSet(StreamType type)
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? found->getRequestAdaptationSet() : nullptr;
}

PictureSize CDashDataHandler::GetMaxVideoResolution()
{
    LockGuard guard(m_lock);
    const Representation* largest = stream(StreamType::Video).getMaxResolutionRepresentation();
    return largest ? PictureSize{largest->m_width, largest->m_height} : PictureSize{};
}

void CDashDataHandler::SetProducerReferenceTime(StreamType type, int64_t wallClockTimeMs, uint64_t presentationTime)
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    Representation* representation = found ? found->getCurRepresentation() : nullptr;
    if (!representation) return;
    representation->m_producerReferenceTime.m_wallClockTime = wallClockTimeMs;
    representation->m_producerReferenceTime.m_presentationTime = presentationTime;
}

bool CDashDataHandler::CanCreateNewOutSegment(StreamType type)
{
    return m_outputMgr->CanCreateNewOutSegment(type);
}

int CDashDataHandler::CreateNewOutSegment(Segment_t* segment)
{
    return m_outputMgr->CreateNewOutSegment(segment);
}

void CDashDataHandler::OnNewOutputData(Segment_t* segment, size_t bytes)
{
    m_outputMgr->OnNewOutputData(segment, bytes);
}

uint64_t CDashDataHandler::GetOutputPosition(StreamType type)
{
    return m_outputMgr->GetOutputPosition(type);
}

}  // namespace dashengine
