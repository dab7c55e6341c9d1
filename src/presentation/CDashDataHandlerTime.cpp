// From a requested position to the positions of the streams: the live edge, the start of the playback timeline, and
// the server's clock.
#include <algorithm>

#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

namespace dashengine {

using Dashcommon::kMsPerSecond;
using Dashcommon::kUsPerMs;
using Dashcommon::kUsPerSecond;
using Dashcommon::LockGuard;
using Dashcommon::SaturatingAdd;
using Dashcommon::SaturatingMul;
using Dashcommon::SaturatingSub;

namespace {

// What hosts have always been answered for a null record, distinct from success and from failure.
constexpr int kNoStartDateRecord = 1;

// How far behind the live edge a start may lie. The window's far end slides on while the first segments are fetched,
// and the clock is known to a second only, so a segment and a second of it are left unused.
int64_t DeepestStartMs(const MpdContainer& mpd)
{
    const int64_t depthMs = mpd.m_timeShiftBufferDepth;
    if (depthMs < 0) return INT64_MAX;
    uint32_t longestSegmentMs = 0;
    mpd.getMaxSegmentDuration(&longestSegmentMs);
    return depthMs - std::min(longestSegmentMs + kMsPerSecond, depthMs / 2);
}

}  // namespace

bool CDashDataHandler::setTime(int64_t targetMs)
{
    LockGuard guard(m_lock);
    DASH_LOG("the settime targetTimeMs[%" PRId64 "]", targetMs);
    if (isLive()) {
        setTimeWithWallclock(targetMs);
        // What a manifest that has not been refreshed for long lists may be gone from the server by now. An open's
        // first play is placed on the manifest that it has just loaded.
        if (targetMs == kAbsentTime && !m_openFlag)
            for (Track& track : m_tracks)
                if (track.contained) track.stream->awaitCurrentManifest();
    } else {
        const int64_t totalMs = getTotalDuration();
        if (totalMs > 0) targetMs = std::min(targetMs, totalMs - 1);
        DASH_LOG("the settime totalDuration[%" PRId64 "],m_timeLineStartTime [%" PRId64 "]", totalMs,
                 m_timeLineStartTime.load());
        setUpStreams(std::max<int64_t>(targetMs, 0), 0);
    }
    if (isLive() || m_resumeFlag || m_liveToVodMode) takeTimeLineStartFromStreams();
    DASH_LOG("Debug:m_openFlag[%d];m_timeLineStartTime [%" PRId64 "]", m_openFlag.load(), m_timeLineStartTime.load());
    giveProcessorsStreamTimes();
    return true;
}

void CDashDataHandler::setTimeWithWallclock(int64_t wallClockMs)
{
    LockGuard guard(m_lock);
    setUpStreams(liveStartMs(wallClockMs), SaturatingMul(m_mpdContainer.getAvailabilityStartTimeSec(), kUsPerSecond));
}

int64_t CDashDataHandler::getTimeWithWallclock()
{
    LockGuard guard(m_lock);
    return liveStartMs(kAbsentTime);
}

void CDashDataHandler::setUpStreams(int64_t timeMs, int64_t baseOffsetUs)
{
    const std::shared_ptr<const Period> landing = m_mpdContainer.findPeriodByTimeMs(timeMs);
    for (StreamType type : kAudioVideoText) {
        const Track& track = m_tracks[type];
        if (!track.contained) continue;
        const auto [trackIndex, repIndex] = choiceIn(landing.get(), type);
        track.stream->setup(SaturatingMul(timeMs, kUsPerMs), trackIndex, repIndex);

        // Only a positioning leads back to an earlier Period, whose events are then due again.
        const Period* period = track.stream->getCurPeriod();
        if (period && period->m_start != m_lastPostedPeriodStartMs) m_lastPostedPeriodStartMs.reset();

        if (type != StreamType::Video) continue;
        const int64_t baseTimeUs = SaturatingAdd(track.stream->getSegmentTimeUs(), baseOffsetUs);
        SetBaseTime(static_cast<uint64_t>(baseTimeUs));
        DASH_LOG("Debug:baseTime[%" PRId64 "]", baseTimeUs);
    }
}

int64_t CDashDataHandler::msSinceAvailabilityStart() const
{
    const int64_t seconds = SaturatingSub(Dashcommon::getServerTimeSec(), m_mpdContainer.getAvailabilityStartTimeSec());
    return SaturatingMul(seconds, kMsPerSecond);
}

// What ends before this is of no more use: it has left the time-shift window, and every stream is past it. A stream
// that has lost its place may need anything.
int64_t CDashDataHandler::earliestNeededMs() const
{
    const int64_t depthMs = m_mpdContainer.m_timeShiftBufferDepth;
    if (!m_mpdContainer.m_type || depthMs < 0) return INT64_MIN;
    int64_t earliestMs = SaturatingSub(msSinceAvailabilityStart(), depthMs);
    for (StreamType type : kVideoAudioText) {
        if (isEndOfStream(type)) continue;
        if (!stream(type).getCurPeriod()) return INT64_MIN;
        earliestMs = std::min(earliestMs, stream(type).getSegmentTimeInMPDUs() / kUsPerMs);
    }
    return earliestMs;
}

int64_t CDashDataHandler::liveStartMs(int64_t wallClockMs)
{
    const int64_t edgeMs = msSinceAvailabilityStart();
    int64_t timeMs = wallClockMs == kAbsentTime ? edgeMs : wallClockMs;
    const int64_t maxLatencyMs = m_mpdContainer.getInitMaxLatency();
    DASH_LOG("lpdMs [%" PRId64 "]", maxLatencyMs);
    const int64_t delayMs = m_mpdContainer.getPDMs(maxLatencyMs);
    DASH_LOG("the input wallClockMs value is %" PRId64 ",m_timeLineStartTime is %" PRId64 ",UTC[%" PRId64
             "],m_mpdContainer->getAvailabilityStartTimeSec[%" PRId64 "]",
             timeMs, m_timeLineStartTime.load(), Dashcommon::getServerTimeMs(),
             SaturatingMul(m_mpdContainer.getAvailabilityStartTimeSec(), kMsPerSecond));

    if (edgeMs < 0) {
        DASH_LOG("live content on the server side is not available yet, set m_liveContentAvailableTimer");
        m_liveContentAvailableTimer.setHeartBeatInterval(SaturatingSub(0, edgeMs));
    }
    const bool isRejoining = m_reopenFlag.exchange(false);
    if (isRejoining || (m_timeLineStartTime == kAbsentTime && !m_resumeFlag)) {
        timeMs = std::max(SaturatingSub(timeMs, delayMs), SaturatingSub(edgeMs, DeepestStartMs(m_mpdContainer)));
    }
    timeMs = std::max<int64_t>(timeMs, 0);
    DASH_LOG("live case, target time in mpd timeline ms[%" PRId64 "]", timeMs);
    return timeMs;
}

// The video's position, or the audio's where there is no video or, at an open, where it is the earlier. Unknown while
// a stream that counts has no Period or no index yet.
void CDashDataHandler::takeTimeLineStartFromStreams()
{
    std::optional<int64_t> startUs;
    for (StreamType type : {StreamType::Video, StreamType::Audio}) {
        if (!Contains(type) || (startUs && !m_openFlag)) continue;
        if (!stream(type).getCurPeriod() || stream(type).isIndexMissing()) {
            m_timeLineStartTime = kAbsentTime;
            return;
        }
        startUs = std::min(startUs.value_or(INT64_MAX), stream(type).getSegmentTimeInMPDUs());
    }
    if (!startUs) return;
    m_timeLineStartTime = *startUs / kUsPerMs;
    m_openFlag = false;
}

int64_t CDashDataHandler::getTimeLineStartTime()
{
    LockGuard guard(m_lock);
    if (m_resumeFlag && m_timeLineStartTime == 0) {
        DASH_LOG("m_openFlag[%d],m_videoStream->getSegmentTimeInMPDUs()[%" PRId64
                 "],m_audioStream->getSegmentTimeInMPDUs()[%" PRId64 "]",
                 m_openFlag.load(), containedTimeUs(StreamType::Video), containedTimeUs(StreamType::Audio));
        m_timeLineStartTime = kAbsentTime;
        takeTimeLineStartFromStreams();
        DASH_LOG(
            "fail to init m_timeLineStartTime at resume , reinit it when first segment is ready: "
            "m_timeLineStartTime[%" PRId64 "]",
            m_timeLineStartTime.load());
    }
    return m_timeLineStartTime;
}

void CDashDataHandler::GetTimeLineStartTime(int64_t* outMs) const
{
    *outMs = m_timeLineStartTime;
    if (*outMs == kAbsentTime) DASH_LOG("GetTimelineStartTime too early");
}

int64_t CDashDataHandler::getSegmentTimeInMPDUs(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? found->getSegmentTimeInMPDUs() : 0;
}

int64_t CDashDataHandler::containedTimeUs(StreamType type) const
{
    return Contains(type) ? stream(type).getSegmentTimeInMPDUs() : kAbsentTime;
}

int64_t CDashDataHandler::getTimeFromMPDAnchor(const std::string& periodId, int64_t offsetMs) const
{
    return viewMpd()->getTimeFromMPDAnchor(periodId, offsetMs);
}

int CDashDataHandler::GetStartDate(DashStartDateInfo* record) const
{
    DASH_LOG("GetStartDate start");
    if (!record) return kNoStartDateRecord;
    const MpdView mpd = viewMpd();
    const int64_t availabilityStartMs = SaturatingMul(mpd->getAvailabilityStartTimeSec(), kMsPerSecond);
    const int64_t periodStartMs = mpd->getFirstPeriodStartMs();
    *record = {mpd->m_type, availabilityStartMs, periodStartMs};
    DASH_LOG("isLive %s,  availabilityStartTime %" PRId64 ", start %" PRId64, mpd->m_type ? "true" : "false",
             availabilityStartMs, periodStartMs);
    DASH_LOG("GetStartDate end");
    return kErrNone;
}

void CDashDataHandler::SetAppStartTime(int64_t seconds)
{
    DASH_LOG("SetAppStartTime = %" PRId64, seconds);
    m_appStartTime = seconds;
}

int64_t CDashDataHandler::GetAppStartTime() const
{
    const int64_t seconds = m_appStartTime;
    DASH_LOG("GetAPPSetStartTime = %" PRId64, seconds);
    return seconds;
}

void CDashDataHandler::SetClientId(int id)
{
    DASH_LOG("SetClientId = %d", id);
    m_clientId = id;
}

// A broadcast receiver that knows the time from its signal (L1) trusts that over any server; 0 means the local clock.
void CDashDataHandler::alignLocalWithServerTime(int64_t serverSec)
{
    DASH_LOG("Debug:onTiming event,and the responseTime value is %" PRId64, serverSec);
    const int64_t broadcastUs = getL1ServerTime();
    const int64_t localSec = Dashcommon::has_getTime() / kMsPerSecond;
    int64_t gapSec = 0;
    if (broadcastUs >= 0) {
        if (broadcastUs > 0) gapSec = broadcastUs / kUsPerSecond - localSec;
        DASH_LOG("alignLocalWithServerTime  to ATSC3.0 L1 time [%" PRId64 "]", gapSec);
    } else {
        gapSec = SaturatingSub(serverSec, localSec);
        DASH_LOG("Debug:the servertimesec is %" PRId64 ",has_getTime is %" PRId64, serverSec, localSec);
        DASH_LOG("alignLocalWithServerTime [%" PRId64 "]", gapSec);
    }
    Dashcommon::g_timeGapWithServerSec = gapSec;
    m_timeAligned = true;
}

int64_t CDashDataHandler::getL1ServerTime() const
{
    const int64_t timeUs = m_settingMgr->Find<int64_t>({"streaming", "L1ServerTimeUs"}).value_or(kAbsentTime);
    DASH_LOG("Debug:L1ServerTimeUs[%" PRId64 "]", timeUs);
    return timeUs;
}

}  // namespace dashengine
