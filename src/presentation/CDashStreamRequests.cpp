// A stream's requests, and where it goes when one is complete: to the next segment or Period, to its end, or to wait
// for a refresh.
#include <algorithm>

#include "presentation/CDashStream.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::kUsPerMs;
using Dashcommon::SaturatingAdd;
using Dashcommon::SaturatingMul;

namespace {

// A live timeline counts as ended when it has not grown for longer than either of these,
constexpr int64_t kLongestSilenceMs = 25'000;
constexpr int64_t kLongestSilenceInSegments = 8;
// or, in a presentation with a duration, when this many refreshes bring no Period after the one it has filled.
constexpr int kRefreshesToAwaitNextPeriod = 3;

// How long after a Period's end its last segment may take to appear in the manifest.
constexpr int64_t kPublishingDelayMs = 2000;

// How many of its longest segments a live timeline may lag behind the position that the clock gives, besides the
// presentation delay: those not published yet, and a clock that is a little off.
constexpr int64_t kUnlistedSegments = 4;

}  // namespace

bool CDashStream::prepareRequest()
{
    m_request.kind = Request::Kind::None;
    adoptRepresentation();
    const bool found = findSegment();
    if (isOutOfReach()) return false;
    if (found) return true;
    // All streams change Period together, so one that has just entered an empty Period stays until the others have.
    if (!m_periodEnd) passLastSegment(false);
    return false;
}

void CDashStream::beginRequest(Request::Kind kind, SegmentInfo& info)
{
    m_request = {kind, m_pCurPeriod, m_pCurAdaptationSet, m_playing, m_segmentTimeUs, m_segmentDurationUs};
    getStreamParSar(info.m_par, info.m_sar);
}

void CDashStream::getStreamParSar(std::string& par, std::string& sar) const
{
    if (m_pCurAdaptationSet) par = m_pCurAdaptationSet->m_par;
    if (m_playing) sar = m_playing->m_sar;
}

void CDashStream::getIndex(SegmentInfo& info)
{
    beginRequest(Request::Kind::Index, info);
    m_playing->getIndex(info);
}

bool CDashStream::getInitialization(SegmentInfo& info)
{
    beginRequest(Request::Kind::Initialization, info);
    return m_playing->getInitialization(info);
}

void CDashStream::getMediaSegment(SegmentInfo& info)
{
    beginRequest(Request::Kind::Media, info);
    m_playing->getMediaSegment(static_cast<int32_t>(m_segmentNumIndex), info);
    info.m_timeInMpdUs = getSegmentTimeInMPDUs();
    const int64_t mediaTimeUs = SaturatingAdd(m_segmentTimeUs, m_playing->getPresentationTimeOffsetUs());
    info.m_mediaTimeOffsetUs = Dashcommon::SaturatingSub(mediaTimeUs, info.m_timeInMpdUs);
    info.m_durationUs = m_segmentDurationUs;
}

bool CDashStream::isSegmentWithdrawn() const
{
    if (m_request.kind == Request::Kind::None) return false;
    // By id, because each refresh may have replaced the Representation by its own copy.
    const RepresentationList& listed = m_request.adaptationSet->m_representations;
    const std::string& id = m_request.representation->m_id;
    if (std::none_of(listed.begin(), listed.end(), [&](const auto& each) { return each->m_id == id; })) return true;

    if (m_request.kind != Request::Kind::Media) return false;
    const Period& period = *m_request.period;
    if (period.m_duration != kAbsentTime && m_request.timeUs >= period.durationUs()) return true;
    const int64_t totalMs = m_mpdContainer->m_mediaPresentationDuration;
    return totalMs != kAbsentTime && SaturatingAdd(period.startUs(), m_request.timeUs) / kUsPerMs >= totalMs;
}

void CDashStream::addSubSegments(std::vector<SubSegment>& subSegments)
{
    if (!m_request.representation) return;
    m_request.representation->addSubSegments(subSegments);
    if (m_isSetup) findSegment();
}

void CDashStream::onInitFragmentDownloadDone()
{
    if (m_request.kind != Request::Kind::Initialization) return;
    m_request.kind = Request::Kind::None;
    m_initializationPending = false;
}

void CDashStream::onMediaFragmentDownloadDone(bool& advanced, bool sampleGroups, bool afterReload)
{
    DASH_LOG("type[%d] Debug:the m_segmentNumIndex is %" PRId64, static_cast<int>(m_streamType), m_segmentNumIndex);
    advanced = true;
    if (afterReload) {
        return lookAgain(advanced, true);
    }

    if (!reportDownload(sampleGroups) || m_request.kind != Request::Kind::Media) return;
    m_request.kind = Request::Kind::None;
    m_periodOwesMedia = false;
    if (m_endOfStream) return;
    m_periodChange = false;
    stepPastSegment();
    advanced = moveOn(false);
}

void CDashStream::onXlinkMerged(bool& advanced)
{
    advanced = true;
    lookAgain(advanced, false);
}

void CDashStream::lookAgain(bool& advanced, bool afterReload)
{
    const bool isIdle = m_request.kind == Request::Kind::None;
    if (isIdle && m_isSetup && !m_endOfStream && !m_periodEnd) advanced = moveOn(afterReload);
}

// Tells the download manager of a finished download, and answers whether it finished the segment.
bool CDashStream::reportDownload(bool sampleGroups)
{
    if (!m_sampleCallback) return true;
    if (sampleGroups) {
        m_sampleCallback->UpdateSampleDuration(m_streamType);
        const bool isEnd = m_sampleCallback->UpdateSampleIndexCB(m_streamType);
        DASH_LOG("type[%d]get is_segment_end from callback is [%d]", static_cast<int>(m_streamType), isEnd);
        if (!isEnd) return false;
    }
    m_sampleCallback->UpdateSegmentDuration(m_streamType, Dashcommon::SaturateCast<uint64_t>(m_request.durationUs));
    return true;
}

void CDashStream::stepPastSegment()
{
    m_mpdReloadCount = 0;
    if (takeSegment(++m_segmentNumIndex)) {
        const int type = static_cast<int>(m_streamType);
        DASH_LOG("type[%d]Debug:m_segmentNumIndex is %" PRId64, type, m_segmentNumIndex);
        DASH_LOG("type[%d]Debug:m_segmentTimeUs is %" PRId64, type, m_segmentTimeUs);
        DASH_LOG("type[%d]Debug:m_segmentDurationUs is %" PRId64, type, m_segmentDurationUs);
        return;
    }
    DASH_LOG("Debug:now index equal to now mpd contained last segIndex");
    // A template's last segment is cut to fit its Period; should that grow, the next starts where it always would have.
    const int64_t nominalStartUs = m_playing->getSegmentTimeUs(Dashcommon::SaturateCast<int32_t>(m_segmentNumIndex));
    m_segmentTimeUs = std::max(SaturatingAdd(m_segmentTimeUs, m_segmentDurationUs), nominalStartUs);
}

// Between two requests. False when the stream has to wait for its timeline to grow.
bool CDashStream::moveOn(bool afterReload)
{
    // Nothing will ever be added to a Representation that has left the manifest.
    if (m_playing && m_playing->m_removed) adoptRepresentation();
    const bool found = findSegment();
    if (isOutOfReach()) return m_endOfStream;
    return found || passLastSegment(afterReload);
}

// The manifest has no segment at the position. False when the stream waits for one.
bool CDashStream::passLastSegment(bool afterReload)
{
    const bool isOverhanging = hasSegment(m_segmentNumIndex);
    if (isOverhanging) DASH_LOG("WTF, CP content issue, next segment time out of period range");
    const bool isLiveTimeline = m_mpdContainer->m_type && m_playing && m_playing->isSegmentTimeLine();
    const bool isLastPeriod = isLiveTimeline && isReachLastPeriod();

    if (isOverhanging || !isLiveTimeline || (!isLastPeriod && !mayTimelineGrow())) {
        // Moving on to the next Period would hide that this one, entered in play, offered none of the media due there.
        if (isLiveTimeline && m_periodOwesMedia && m_streamType != StreamType::Text) {
            endTimeline();
            return true;
        }
        // Until its link answers, or fails by the transport's time-out.
        if (isNextPeriodAwaited()) {
            DASH_LOG("type[%d] waits for the remote Period after its own", static_cast<int>(m_streamType));
            return false;
        }
        onReachPeriodEnd();
        return true;
    }
    if (isLastPeriod && hasTimelineEnded(afterReload)) {
        endTimeline();
        return true;
    }
    // A timeline is not late with a segment whose time has not come, as before the presentation starts.
    if (afterReload && wasFetchedAfter(getSegmentTimeInMPDUs() / kUsPerMs) && m_mpdReloadCount < INT32_MAX) {
        ++m_mpdReloadCount;
    }
    DASH_LOG("Debug:Don't download any more segment, until MPD reload m_mpdReloadCount %d", m_mpdReloadCount);
    return false;
}

// A manifest may announce a Period's end, and the next Period, before the segments up to there exist.
bool CDashStream::mayTimelineGrow() const
{
    if (m_mpdContainer->m_minimumUpdatePeriod == kAbsentTime || !m_pCurPeriod->m_inCurrentMpd) return false;
    if (m_pCurPeriod->m_duration == kAbsentTime) return true;
    if (!isInPeriod(SaturatingAdd(m_segmentTimeUs, kBoundaryToleranceUs))) return false;
    return !wasFetchedAfter(SaturatingAdd(m_pCurPeriod->endMs(), kPublishingDelayMs));
}

// Whether the latest manifest is from no earlier than this time on the MPD timeline.
bool CDashStream::wasFetchedAfter(int64_t timeMs) const
{
    const int64_t startMs = SaturatingMul(m_mpdContainer->getAvailabilityStartTimeSec(), Dashcommon::kMsPerSecond);
    return m_mpdFetchTimeMs >= SaturatingAdd(startMs, timeMs);
}

bool CDashStream::hasTimelineEnded(bool afterReload) const
{
    const int64_t totalMs = m_mpdContainer->m_mediaPresentationDuration;
    const int64_t updatePeriodMs = m_mpdContainer->m_minimumUpdatePeriod;
    if (totalMs > 0 && (getSegmentTimeInMPDUs() / kUsPerMs >= totalMs || updatePeriodMs == kAbsentTime)) return true;
    if (!afterReload) return false;
    if (m_mpdContainer->checkIfEndTimeHasCome(m_mpdFetchTimeMs)) return true;

    // Without a duration the next Period may come late, as one that is linked; the rule on silence waits longer.
    const bool periodHasEnd = m_pCurPeriod->m_duration > 0;
    if (totalMs > 0 && periodHasEnd && !isInPeriod(m_segmentTimeUs) && m_mpdReloadCount >= kRefreshesToAwaitNextPeriod)
        return true;
    if (updatePeriodMs <= 0 || ((totalMs > 0 || periodHasEnd) && mayTimelineGrow())) return false;
    // Subtitles may say nothing for longer than the rule allows while the channel goes on: where the manifest names no
    // end they wait, and video and audio tell when it is over.
    if (m_streamType == StreamType::Text && totalMs == kAbsentTime) return false;

    const int64_t silenceMs = SaturatingMul(updatePeriodMs, m_mpdReloadCount);
    const auto longestSegmentMs = Dashcommon::SaturateCast<int64_t>(m_playing->getMaxSegmentDuration());
    return silenceMs > kLongestSilenceMs ||
           (longestSegmentMs > 0 && silenceMs > SaturatingMul(longestSegmentMs, kLongestSilenceInSegments));
}

// A stream beyond its timeline's reach has the manifest refreshed at once, whatever the update period, and ends when
// the refreshed one still leaves it so: a manifest that a cache served stale is mended by that, a clock that disagrees
// with the manifest or a timeline outside its Period or window is not. Waiting for the rule on silence would take as
// long as many update periods.
bool CDashStream::isOutOfReach()
{
    if (!isBeyondTimelineReach()) {
        m_reach = Reach::InReach;
        m_failedReachRefreshes = 0;
        return false;
    }
    if (m_reach == Reach::Refreshed) {
        endTimeline();
    } else if (m_reach == Reach::InReach) {
        DASH_LOG("type[%d] beyond the timeline's reach, the manifest is due now", static_cast<int>(m_streamType));
        m_reach = Reach::RefreshWanted;
    }
    return true;
}

// The position lies so far past the timeline's end that no segment the manifest may still be waiting to list fills the
// gap, or the segment there starts so far after the clock's live edge that the manifest cannot mean it. Subtitles may
// be silent for long, so their timeline may lag by more.
bool CDashStream::isBeyondTimelineReach() const
{
    if (m_streamType == StreamType::Text || !m_mpdContainer->m_type || !m_playing || !m_playing->isSegmentTimeLine() ||
        !isLastListedPeriod())
        return false;
    const int64_t endUs = timelineEndUs();
    const auto longestSegmentMs = Dashcommon::SaturateCast<int64_t>(m_playing->getMaxSegmentDuration());
    if (endUs == kAbsentTime || longestSegmentMs <= 0) return false;
    const int64_t delayMs = m_mpdContainer->getPDMs(m_mpdContainer->getInitMaxLatency());
    const int64_t reachUs = SaturatingMul(
        SaturatingAdd(std::max<int64_t>(delayMs, 0), SaturatingMul(longestSegmentMs, kUnlistedSegments)), kUsPerMs);
    if (Dashcommon::SaturatingSub(m_segmentTimeUs, endUs) > reachUs) return true;

    // Before the presentation's start the live-content wait holds the stream back instead.
    const int64_t startMs = SaturatingMul(m_mpdContainer->getAvailabilityStartTimeSec(), Dashcommon::kMsPerSecond);
    const int64_t edgeMs = Dashcommon::SaturatingSub(Dashcommon::getServerTimeMs(), startMs);
    return edgeMs >= 0 && Dashcommon::SaturatingSub(getSegmentTimeInMPDUs(), SaturatingMul(edgeMs, kUsPerMs)) > reachUs;
}

bool CDashStream::isNextPeriodAwaited() const
{
    const auto& periods = m_mpdContainer->m_periods;
    const auto current = std::find(periods.begin(), periods.end(), m_pCurPeriod);
    // A place whose link has gone without its answer being merged is not waited for: nothing would fill it.
    return current != periods.end() && current + 1 != periods.end() && (*(current + 1))->m_awaitsLink &&
           !m_mpdContainer->m_externalXlinks.empty();
}

bool CDashStream::isLastListedPeriod() const
{
    const auto& periods = m_mpdContainer->m_periods;
    return m_pCurPeriod && !periods.empty() && periods.back() == m_pCurPeriod;
}

void CDashStream::endTimeline()
{
    m_endOfStream = true;
    DASH_LOG("LIVE with @mediaPresentationDuration %" PRId64 " segmentEndTimeUs %" PRId64 " m_durationMs %" PRId64
             " segmentEndTimeInPerdiodUS %" PRId64 " m_minimumUpdatePeriod %" PRId64
             " m_mpdReloadCount %d maxSegmentDuration %" PRId64 " CDashStream EOS[%d]",
             m_mpdContainer->m_mediaPresentationDuration, getSegmentTimeInMPDUs(), m_pCurPeriod->m_duration,
             m_segmentTimeUs, m_mpdContainer->m_minimumUpdatePeriod, m_mpdReloadCount,
             Dashcommon::SaturateCast<int64_t>(m_playing->getMaxSegmentDuration()), static_cast<int>(m_streamType));
}

}  // namespace dashengine
