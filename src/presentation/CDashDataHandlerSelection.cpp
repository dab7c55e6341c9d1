// Choosing each stream's next request, hearing of its completion, and keeping the streams' Period ends in step.
#include <algorithm>

#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::kMsPerSecond;
using Dashcommon::kUsPerMs;
using Dashcommon::LockGuard;
using Dashcommon::SaturatingMul;

namespace {

// A manifest's rounding can name a sliver of a last segment that was never made. It is given up after this many
// failures, if the stream has come this close to the Period's end.
constexpr int kFailuresBeforeForcedEnd = 8;
constexpr int64_t kForcedEndReachUs = 500'000;

void SelectIndex(Segment_t& segment, CDashStream& stream)
{
    SegmentInfo info;
    stream.getIndex(info);
    CDashDataHandler::copySegmentInfo(&segment, info);
    segment.indexRange = segment.segmentRange;
    segment.segmentType = segment.indexRange.empty() ? segment_type_t::IndexWithoutRange : segment_type_t::Index;
}

}  // namespace

bool CDashDataHandler::selectFragment(Segment_t* segment, StreamType type)
{
    if (!segment) {
        DASH_LOG("Non valid segment!!!!!!!!!!");
        return false;
    }
    LockGuard guard(m_lock);
    if (!isReadyToSelect(type)) return false;
    CDashStream& selecting = stream(type);
    postPeriodEventsOnEntry(*selecting.getCurPeriod());
    if (!selecting.prepareRequest()) return false;

    segment->reset();
    if (selecting.isIndexMissing()) {
        SelectIndex(*segment, selecting);
    } else if (selecting.isInitializationPending()) {
        if (!selectInitialization(*segment, type)) return false;
    } else if (!selectMedia(*segment, type)) {
        return false;
    }
    segment->isPeriodChange = selecting.isPeriodChange();
    DASH_LOG("The segment->isPeriodChange is %d,segment->segmenturl is %s", segment->isPeriodChange,
             Dashcommon::MaskSecrets(segment->segmenturl).c_str());
    segment->streamType = type;
    segment->isVideo = type == StreamType::Video;
    segment->isAudio = type == StreamType::Audio;
    segment->isText = type == StreamType::Text;
    segment->downloadingRange = segment->segmentRange;
    return true;
}

bool CDashDataHandler::isReadyToSelect(StreamType type)
{
    CDashStream* selecting = isLiveContentAvailable() ? getStreamByType(type) : nullptr;
    if (!selecting) return false;
    if (selecting->isEndOfStream()) {
        DASH_LOG("end of stream [%d]", static_cast<int>(type));
        return false;
    }
    // Before the next test, so that it also ends a stream that waits for a Period.
    if (isLive() && m_mpdContainer.checkIfEndTimeHasCome(SaturatingMul(Dashcommon::getServerTimeSec(), kMsPerSecond))) {
        selecting->endAtPresentationEnd();
        DASH_LOG("m_availabilityEndTime has come, set EOS [%d]", static_cast<int>(type));
        return false;
    }
    if (!selecting->checkIfSetup()) {
        DASH_LOG("not setup yet [%d]", static_cast<int>(type));
        return false;
    }
    return true;
}

bool CDashDataHandler::isLiveContentAvailable()
{
    // A presentation that a refresh has made static is all there, whenever it was to begin.
    if (isLive() && m_liveContentAvailableTimer.checkIfEnabled() &&
        !m_liveContentAvailableTimer.checkIfHeartBeatOccurred()) {
        DASH_LOG("live content is not available yet");
        return false;
    }
    m_liveContentAvailableTimer.stop();
    return true;
}

bool CDashDataHandler::selectInitialization(Segment_t& segment, StreamType type)
{
    CDashStream& selecting = stream(type);
    SegmentInfo info;
    const bool exists = selecting.getInitialization(info);
    if (exists) {
        copySegmentInfo(&segment, info);
        segment.segmentType = segment_type_t::Initialization;
        segment.bandwidth = selecting.getCurRepresentationBandwidth();
        postInBandEventStreamInfo(type);
    } else {
        DASH_LOG("there is no initialization segment");
        selecting.setInitializationPending(false);
        m_selfInitSegment = true;
    }
    if (selecting.getStreamState() == Dashcommon::STREAM_STATE_INITIAL) {
        DASH_LOG("[DASH TIME] setStreamState to be STREAM_STATE_MOOFWAITING for stream type %d ",
                 static_cast<int>(type));
        selecting.setStreamState(Dashcommon::STREAM_STATE_MOOFWAITING);
    }
    return exists;
}

bool CDashDataHandler::selectMedia(Segment_t& segment, StreamType type)
{
    CDashStream& selecting = stream(type);
    SegmentInfo info;
    selecting.getMediaSegment(info);
    copySegmentInfo(&segment, info);
    segment.segmentType = segment_type_t::Media;
    segment.bandwidth = selecting.getCurRepresentationBandwidth();

    const int64_t totalMs = getTotalDuration();
    if (totalMs != kAbsentTime && segment.mediaTimeStart >= totalMs) {
        selecting.endAtPresentationEnd();
        DASH_LOG(" segment start time %" PRId64 " is larger than mediaPresentationDuration %" PRId64 ", eos type [%d]",
                 segment.mediaTimeStart, totalMs, static_cast<int>(type));
        return false;
    }
    return !isLive() || isPublished(segment);
}

// A low-latency segment can be fetched while it is being made. The video stream decides that for all types.
bool CDashDataHandler::isPublished(const Segment_t& segment) const
{
    const bool isLowLatency = checkIfContainVideo() && stream(StreamType::Video).isLowLatency();
    if (checkIfContainVideo()) DASH_LOG("isLowLatency %s", isLowLatency ? "true" : "false");
    if (msSinceAvailabilityStart() >= segment.mediaTimeStart + (isLowLatency ? 0 : segment.duration)) return true;

    DASH_LOG("%s segment is out of range", isLowLatency ? "LowLatency" : "live");
    DASH_LOG("segment->mediaTimeStart[%" PRId64 "],segment->duration[%" PRId64 "],getServerTimeSec[%" PRId64
             "],m_mpdContainer->getAvailabilityStartTimeSec[%" PRId64 "]",
             segment.mediaTimeStart, segment.duration, SaturatingMul(Dashcommon::getServerTimeSec(), kMsPerSecond),
             SaturatingMul(m_mpdContainer.getAvailabilityStartTimeSec(), kMsPerSecond));
    return false;
}

void CDashDataHandler::copySegmentInfo(Segment_t* segment, const SegmentInfo& info)
{
    segment->segmenturl = info.m_url;
    segment->segmentRange = info.m_range;
    segment->refUrl = info.m_refUrl;
    segment->par = info.m_par;
    segment->sar = info.m_sar;
    segment->contentProtections = info.m_contentProtections;
    segment->baseUrls = info.m_baseURLs;
    segment->duration = info.m_durationUs / kUsPerMs;
    segment->mediaTimeStart = info.m_timeInMpdUs / kUsPerMs;
    segment->mediaTimeStartUs = info.m_timeInMpdUs;
    segment->mediaTimeOffsetUs = info.m_mediaTimeOffsetUs;
}

void CDashDataHandler::AddSubsegmentData(Segment_t* segment, std::vector<SubSegment>& subSegments)
{
    const StreamType type = segment->streamType;
    if (!getStreamByTypeMT(type)) return;
    takeIndex(type, subSegments);
    // This cancels a transfer, and the transport's lock is never taken inside ours.
    if (IDashBasicHelperEvent* helper = m_helper) helper->OnSubSegmentIndexLoaded(type);
}

void CDashDataHandler::takeIndex(StreamType type, std::vector<SubSegment>& subSegments)
{
    LockGuard guard(m_lock);
    stream(type).addSubSegments(subSegments);
    if (checkIfContainVideo()) {
        const int64_t baseTimeUs = stream(StreamType::Video).getSegmentTimeUs();
        DASH_LOG("Debug:baseTime is %" PRId64, baseTimeUs);
        SetBaseTime(static_cast<uint64_t>(baseTimeUs));
    }
    SetTime(getSystemType(), 0, false);

    DASH_LOG(" AddSubsegmentData TimeLineStartTime is %" PRId64 "  resume_mode is %d ", m_timeLineStartTime.load(),
             m_resumeFlag.load());
    if (m_timeLineStartTime == kAbsentTime && (m_resumeFlag || m_liveToVodMode)) {
        DASH_LOG(" now m_videoStream time is %" PRId64, containedTimeUs(StreamType::Video));
        DASH_LOG(" now m_audioStream time is %" PRId64, containedTimeUs(StreamType::Audio));
        takeTimeLineStartFromStreams();
    }
}

void CDashDataHandler::onInitFragmentDownloadDone(StreamType type)
{
    LockGuard guard(m_lock);
    if (CDashStream* found = getStreamByType(type)) found->onInitFragmentDownloadDone();
}

void CDashDataHandler::onMediaFragmentDownloadDone(StreamType type, bool& advanced, bool afterReload)
{
    LockGuard guard(m_lock);
    CDashStream* found = getStreamByType(type);
    if (found) found->onMediaFragmentDownloadDone(advanced, IsTrunDownloadEnabled(type), afterReload);
}

void CDashDataHandler::onXlinkMerged(StreamType type, bool& advanced)
{
    LockGuard guard(m_lock);
    CDashStream* found = getStreamByType(type);
    if (found) found->onXlinkMerged(advanced);
}

int64_t CDashDataHandler::GetSegIndex(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? found->getSegIndex() : 0;
}

bool CDashDataHandler::askStream(StreamType type, bool (CDashStream::*question)() const) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found && (found->*question)();
}

bool CDashDataHandler::isWaitingForRefresh(StreamType type) const
{
    return Contains(type) && askStream(type, &CDashStream::isWaitingForRefresh);
}

bool CDashDataHandler::isWaitingForRefresh() const
{
    return std::any_of(kVideoAudioText.begin(), kVideoAudioText.end(),
                       [this](StreamType type) { return isWaitingForRefresh(type); });
}

bool CDashDataHandler::isRefreshWanted() const
{
    return std::any_of(kVideoAudioText.begin(), kVideoAudioText.end(), [this](StreamType type) {
        return Contains(type) && askStream(type, &CDashStream::isRefreshWanted);
    });
}

void CDashDataHandler::tellEveryStream(void (CDashStream::*news)())
{
    LockGuard guard(m_lock);
    for (Track& track : m_tracks) ((*track.stream).*news)();
}

bool CDashDataHandler::isEndOfStream(StreamType type) const
{
    return !Contains(type) || askStream(type, &CDashStream::isEndOfStream);
}

bool CDashDataHandler::endsInFailure(StreamType type) const
{
    return Contains(type) && askStream(type, &CDashStream::endsInFailure);
}

bool CDashDataHandler::hasLeftTheWindow(StreamType type) const
{
    return Contains(type) && askStream(type, &CDashStream::hasLeftTheWindow);
}

void CDashDataHandler::owePlacedMedia()
{
    LockGuard guard(m_lock);
    for (Track& track : m_tracks) track.stream->owePlacedMedia();
}

void CDashDataHandler::setEndOfStream(StreamType type)
{
    LockGuard guard(m_lock);
    if (CDashStream* found = getStreamByType(type)) found->endAtPresentationEnd();
}

bool CDashDataHandler::isPeriodEnd(StreamType type) const
{
    return askStream(type, &CDashStream::isPeriodEnd) || askStream(type, &CDashStream::isEndOfStream);
}

PeriodEndStatus CDashDataHandler::checkPeriodEndStatus() const
{
    LockGuard guard(m_lock);
    bool some = false;
    bool all = true;
    for (StreamType type : kVideoAudioText) {
        if (!Contains(type)) continue;
        some = some || isPeriodEnd(type);
        all = all && isPeriodEnd(type);
    }
    const PeriodEndStatus status = !some ? PeriodEndStatus::None : all ? PeriodEndStatus::All : PeriodEndStatus::Some;

    constexpr const char* kVerdicts[] = {"all stream period is not end", "some stream period end",
                                         "all stream period end"};
    DASH_LOG("[DASH TIME] is_contain/%s video(%d/%d) audio(%d/%d) text(%d/%d) ---> %s",
             status == PeriodEndStatus::Some ? "isPeriodChange" : "isPeriodEnd", checkIfContainVideo(),
             isPeriodEnd(StreamType::Video), checkIfContainAudio(), isPeriodEnd(StreamType::Audio),
             checkIfContainText(), isPeriodEnd(StreamType::Text), kVerdicts[static_cast<int>(status)]);
    return status;
}

// INT64_MAX when no stream plays.
int64_t CDashDataHandler::earliestPlayedPeriodStartMs() const
{
    int64_t earliestStartMs = INT64_MAX;
    for (StreamType type : kVideoAudioText) {
        const Period* period = isEndOfStream(type) ? nullptr : stream(type).getCurPeriod();
        if (period) earliestStartMs = std::min(earliestStartMs, period->m_start);
    }
    return earliestStartMs;
}

// When a refresh has put a Period in between, some streams stand one further than the others. They keep their status:
// the others would wait for them for ever at the next boundary.
void CDashDataHandler::resetPeriodEndStatus()
{
    LockGuard guard(m_lock);
    const int64_t earliestStartMs = earliestPlayedPeriodStartMs();
    for (Track& track : m_tracks) {
        const Period* period = track.stream->getCurPeriod();
        if (!period || period->m_start <= earliestStartMs) track.stream->resetPeriodEndStatus();
    }
}

bool CDashDataHandler::checkAndForceEndOtherPeriod(int retryCount, StreamType type, uint64_t streamTimeUs)
{
    DASH_LOG("checkAndForceEndOtherPeriod retry_count[%d] StreamType[%d] stream time us[%" PRIu64 "]", retryCount,
             static_cast<int>(type), streamTimeUs);
    if (retryCount < kFailuresBeforeForcedEnd || (type != StreamType::Video && type != StreamType::Audio)) return false;

    LockGuard guard(m_lock);
    const Period* period = stream(type).getCurPeriod();
    if (!period || period->m_duration <= 0 || isPeriodEnd(type)) return false;
    const int64_t restUs = Dashcommon::SaturatingSub(SaturatingMul(period->endMs(), kUsPerMs),
                                                     Dashcommon::SaturateCast<int64_t>(streamTimeUs));
    if (restUs > kForcedEndReachUs || restUs < -kForcedEndReachUs) return false;

    stream(type).forcePeriodEnd();
    DASH_LOG("force end type[%d] period", static_cast<int>(type));
    return true;
}

}  // namespace dashengine
