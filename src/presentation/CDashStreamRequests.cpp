// A stream's requests, and where it goes when one is complete: to the next segment or Period, to its end, or to wait
// for a refresh.
#include <algorithm>

#include "presentation/CDashStream.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::kMsPerSecond;
using Dashcommon::kUsPerMs;
using Dashcommon::SaturatingAdd;
using Dashcommon::SaturatingMul;

namespace {

// A live presentation that is refreshed less often than this will not get another Period.
constexpr int64_t kLongestUpdatePeriodMs = 24 * 60 * 60 * 1000;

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
    m_request.segment = {info.m_url, info.m_range, info.m_timeInMpdUs};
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
    m_handedOut = m_request.segment;
    m_periodOwesMedia = false;
    m_placedOwesMedia = false;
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
    const bool periodOver = isOverhanging || !isLiveTimeline() || !mayTimelineGrow();
    return takeStep(DecideEdge(edgeFacts(afterReload, periodOver)), periodOver, afterReload);
}

// True when the stream has left its place: for the next Period, its end, or to wait unset at its Period's end.
bool CDashStream::takeStep(EdgeStep step, bool periodOver, bool afterReload)
{
    const int type = static_cast<int>(m_streamType);
    DASH_LOG("type[%d] has no next segment: %s", type, NameOf(step));
    switch (step) {
    case EdgeStep::NextPeriod:
        advanceToNextPeriod();
        m_periodChange = true;
        m_periodEnd = true;
        return true;
    case EdgeStep::AwaitRemotePeriod:
        // Until its link answers, or fails by the transport's time-out.
        return false;
    case EdgeStep::End:
    case EdgeStep::Fail:
    case EdgeStep::LeftWindow:
        stopAt(step);
        if (periodOver) m_periodEnd = true;
        return true;
    case EdgeStep::AwaitRefresh:
        break;
    }
    // A live timeline waits where it is, counting the refreshes; any other stream waits unset at its Period's end, for
    // a refresh that sets it up again.
    if (periodOver && (!isLiveTimeline() || !isLastListedPeriod())) {
        DASH_LOG("LIVE advanceToNextPeriod failed, unset stream[%d]", type);
        unset();
        m_periodEnd = true;
        return true;
    }
    // A timeline is not late with a segment whose time has not come, as before the presentation starts, nor with what
    // follows a Period left out after its own before that Period's end.
    int64_t dueMs = getSegmentTimeInMPDUs() / kUsPerMs;
    if (periodOver && m_pCurPeriod->m_leftOutAfter) dueMs = std::max(dueMs, m_pCurPeriod->m_leftOutEndMs);
    if (afterReload && wasFetchedAfter(dueMs) && m_mpdReloadCount < INT32_MAX) {
        ++m_mpdReloadCount;
    }
    DASH_LOG("Debug:Don't download any more segment, until MPD reload m_mpdReloadCount %d", m_mpdReloadCount);
    return false;
}

// The inputs of the decision, read from the stream and the manifest.
EdgeFacts CDashStream::edgeFacts(bool afterReload, bool periodOver) const
{
    const MpdContainer& mpd = *m_mpdContainer;
    EdgeFacts facts;
    facts.dynamic = mpd.m_type;
    facts.liveTimeline = isLiveTimeline();
    facts.subtitles = m_streamType == StreamType::Text;
    const bool endHasCome =
        facts.dynamic && mpd.checkIfEndTimeHasCome(SaturatingMul(Dashcommon::getServerTimeSec(), kMsPerSecond));
    facts.finalManifest = isFinalManifest();
    facts.namesEnd = facts.finalManifest || mpd.m_mediaPresentationDuration != kAbsentTime || endHasCome;
    facts.periodOver = periodOver;
    facts.following = following();
    facts.pastEnd = endHasCome || isPastPresentationEnd(facts.following);
    facts.leftWindow = m_leftWindow;
    facts.silent = isSilent(afterReload, facts);
    // A Period that a refresh has put at or after the presentation's end owes nothing.
    facts.owesPeriodMedia = m_periodOwesMedia && !(m_pCurPeriod && isAtOrAfterEnd(m_pCurPeriod->m_start));
    facts.owesPlacedMedia = m_placedOwesMedia;
    return facts;
}

// The timeline goes on only after a gap, and the position lies before the time-shift window's start: the segments up to
// the next have left the server, as after an outage longer than the window.
bool CDashStream::hasLeftWindow()
{
    if (m_leftWindow) return true;
    const int64_t depthMs = m_mpdContainer->m_timeShiftBufferDepth;
    if (!isLiveTimeline() || depthMs < 0 || !hasSegment(m_segmentNumIndex)) return false;
    const int64_t nextUs = m_playing->getSegmentTimeUs(static_cast<int32_t>(m_segmentNumIndex));
    if (nextUs <= SaturatingAdd(m_segmentTimeUs, kBoundaryToleranceUs)) return false;
    const int64_t startMs = SaturatingMul(m_mpdContainer->getAvailabilityStartTimeSec(), kMsPerSecond);
    const int64_t windowStartMs =
        Dashcommon::SaturatingSub(Dashcommon::SaturatingSub(Dashcommon::getServerTimeMs(), startMs), depthMs);
    m_leftWindow = getSegmentTimeInMPDUs() / kUsPerMs < windowStartMs;
    if (m_leftWindow) DASH_LOG("type[%d] has left the time-shift window", static_cast<int>(m_streamType));
    return m_leftWindow;
}

bool CDashStream::isLiveTimeline() const
{
    return m_mpdContainer->m_type && m_playing && m_playing->isSegmentTimeLine();
}

// No refresh moves the end of what the manifest lists.
bool CDashStream::isFinalManifest() const
{
    const MpdContainer& mpd = *m_mpdContainer;
    if (!mpd.m_type || mpd.m_minimumUpdatePeriod > kLongestUpdatePeriodMs) return true;
    return mpd.m_minimumUpdatePeriod == kAbsentTime && !mpd.m_periods.empty() &&
           mpd.m_periods.back()->m_duration != kAbsentTime;
}

Following CDashStream::following() const
{
    if (isNextPeriodAwaited()) return Following::AwaitedLink;
    return findNextPeriod() ? Following::Period : Following::Nothing;
}

// A Period that begins at the presentation's end is not entered.
bool CDashStream::isPastPresentationEnd(Following next) const
{
    if (m_mpdContainer->m_mediaPresentationDuration == kAbsentTime) return false;
    if (!m_pCurPeriod || isAtOrAfterEnd(getSegmentTimeInMPDUs() / kUsPerMs)) return true;
    return next == Following::Period && isAtOrAfterEnd(findNextPeriod()->m_start);
}

bool CDashStream::isAtOrAfterEnd(int64_t timeMs) const
{
    const int64_t totalMs = m_mpdContainer->m_mediaPresentationDuration;
    return totalMs != kAbsentTime && timeMs >= totalMs;
}

bool CDashStream::isSilent(bool afterReload, const EdgeFacts& facts) const
{
    const int64_t totalMs = m_mpdContainer->m_mediaPresentationDuration;
    // Its segments are known up to the Period's end, and a Period after it would be listed with them.
    if (!facts.liveTimeline) return totalMs != kAbsentTime;
    if (!afterReload || !isLastListedPeriod()) return false;
    if (totalMs != kAbsentTime) return facts.periodOver && m_mpdReloadCount >= kRefreshesToAwaitNextPeriod;
    const int64_t updatePeriodMs = m_mpdContainer->m_minimumUpdatePeriod;
    // Without an update period nothing says how long to wait; nor where a Period's end is still to come.
    if (updatePeriodMs <= 0 || (m_pCurPeriod->m_duration > 0 && !facts.periodOver)) return false;
    // Subtitles may say nothing for longer than the rule allows while the channel goes on: where the manifest names no
    // end they wait, and video and audio tell when it is over.
    if (facts.subtitles) return false;

    const int64_t silenceMs = SaturatingMul(updatePeriodMs, m_mpdReloadCount);
    // A Period left out after this one, of no known end, explains a wait for more than a few segments.
    if (facts.periodOver && m_pCurPeriod->m_leftOutAfter && m_pCurPeriod->m_leftOutEndMs == kAbsentTime)
        return silenceMs > kLongestSilenceMs;
    const auto longestSegmentMs = Dashcommon::SaturateCast<int64_t>(m_playing->getMaxSegmentDuration());
    return silenceMs > kLongestSilenceMs ||
           (longestSegmentMs > 0 && silenceMs > SaturatingMul(longestSegmentMs, kLongestSilenceInSegments));
}

// A manifest may announce a Period's end, and the next Period, before the segments up to there exist. The last listed
// Period is looked at again by the refreshes that are overdue where the manifest has no update period.
bool CDashStream::mayTimelineGrow() const
{
    if (!m_pCurPeriod->m_inCurrentMpd) return false;
    if (m_mpdContainer->m_minimumUpdatePeriod == kAbsentTime && !isLastListedPeriod()) return false;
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

void CDashStream::endAtPresentationEnd()
{
    EdgeFacts facts = edgeFacts(false, true);
    facts.pastEnd = true;
    stopAt(DecideEdge(facts));
}

// A stream beyond its timeline's reach has the manifest refreshed at once, whatever the update period, and ends when
// the refreshed one still leaves it so: a manifest that a cache served stale is mended by that, a clock that disagrees
// with the manifest or a timeline outside its Period or window is not. Waiting for the rule on silence would take as
// long as many update periods. A stream that awaits the current manifest stays where it is until the refresh is in.
bool CDashStream::isOutOfReach()
{
    if (m_awaitsCurrentManifest) {
        if (m_reach != Reach::Refreshed) return true;
        m_awaitsCurrentManifest = false;
    }
    if (!isBeyondTimelineReach()) {
        m_reach = Reach::InReach;
        m_failedReachRefreshes = 0;
        return false;
    }
    if (m_reach == Reach::Refreshed) {
        EdgeFacts facts = edgeFacts(false, false);
        facts.lostReach = true;
        stopAt(DecideEdge(facts));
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
    return current != periods.end() && current + 1 != periods.end() && m_mpdContainer->awaitsItsLink(**(current + 1));
}

bool CDashStream::isLastListedPeriod() const
{
    const auto& periods = m_mpdContainer->m_periods;
    return m_pCurPeriod && !periods.empty() && periods.back() == m_pCurPeriod;
}

void CDashStream::stopAt(EdgeStep step)
{
    m_endOfStream = true;
    m_endsInFailure = step == EdgeStep::Fail;
    m_leftWindow = step == EdgeStep::LeftWindow;
    DASH_LOG("LIVE with @mediaPresentationDuration %" PRId64 " segmentEndTimeUs %" PRId64 " m_durationMs %" PRId64
             " segmentEndTimeInPerdiodUS %" PRId64 " m_minimumUpdatePeriod %" PRId64
             " m_mpdReloadCount %d CDashStream EOS[%d] %s",
             m_mpdContainer->m_mediaPresentationDuration, getSegmentTimeInMPDUs(),
             m_pCurPeriod ? m_pCurPeriod->m_duration : kAbsentTime, m_segmentTimeUs,
             m_mpdContainer->m_minimumUpdatePeriod, m_mpdReloadCount, static_cast<int>(m_streamType), NameOf(step));
}

}  // namespace dashengine
