// A stream's place: the Period it is in, the segment it stands at, and how it passes from one Period to the next.
#include "presentation/CDashStream.h"

#include <algorithm>
#include <utility>

#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::SaturatingAdd;

namespace {

// How many failed refreshes a stream beyond its timeline's reach asks for before it gives up.
constexpr int kReachRefreshTries = 3;

// The index-th set of the type; failing that the main one, or else the first. A set without Representations is no use.
std::shared_ptr<AdaptationSet> ChooseAdaptationSet(const Period& period, StreamType type, int index)
{
    std::shared_ptr<AdaptationSet> fallback;
    int position = 0;
    for (const auto& set : period.m_adaptationSets) {
        if (set->m_streamType != type) continue;
        const bool isAskedFor = position++ == index;
        if (set->m_representations.empty()) continue;
        if (isAskedFor) return set;
        if (!fallback || (set->m_isMainRole && !fallback->m_isMainRole)) fallback = set;
    }
    return fallback;
}

}  // namespace

CDashStream::CDashStream(MpdContainer* container, StreamType type, Dashcommon::IBitrateSwitcher* switcher,
                         Dashcommon::CPlayerSupport* playerSupport)
    : m_mpdContainer(container), m_streamType(type), m_bitrateSwitcher(switcher), m_playerSupport(playerSupport)
{
}

void CDashStream::setUpdateIndexCB(Dashcommon::ISampleCallback* callback)
{
    DASH_LOG("set update sample index calback ");
    m_sampleCallback = callback;
}

bool CDashStream::setup(int64_t timeUs, int adaptationSetIndex, int representationIndex)
{
    // A seek or an open may well ask for that segment again.
    m_handedOut = {};
    std::shared_ptr<Period> period = m_mpdContainer->findPeriodByTimeMs(timeUs / Dashcommon::kUsPerMs);
    if (!period) {
        DASH_LOG("no period is selected");
        m_request.kind = Request::Kind::None;
        m_pCurPeriod.reset();
        m_isSetup = false;
        m_endOfStream = false;
        m_periodOwesMedia = false;
        m_placedOwesMedia = false;
        const EdgeStep step = DecideEdge(edgeFacts(false, true));
        if (step == EdgeStep::End || step == EdgeStep::Fail) stopAt(step);
        return false;
    }
    const int64_t timeInPeriodUs = std::max<int64_t>(Dashcommon::SaturatingSub(timeUs, period->startUs()), 0);
    enterPeriod(std::move(period), timeInPeriodUs, adaptationSetIndex, representationIndex);
    return true;
}

void CDashStream::enterPeriod(std::shared_ptr<Period> period, int64_t timeInPeriodUs, int adaptationSetIndex,
                              int representationIndex)
{
    if (m_pCurPeriod) m_pCurPeriod->m_bIsUsed = false;
    m_pCurPeriod = std::move(period);
    if (!m_pCurPeriod->m_id.empty() && m_mpdContainer->m_firstPeriodId.empty()) {
        m_mpdContainer->m_firstPeriodId = m_pCurPeriod->m_id;
        DASH_LOG("set 1st period id %s", m_pCurPeriod->m_id.c_str());
    }
    m_pCurPeriod->m_bIsUsed = true;
    DASH_LOG("m_pCurPeriod->m_id [%s]activated", m_pCurPeriod->m_id.c_str());

    if (m_pCurAdaptationSet) m_lastAdaptationSetId = m_pCurAdaptationSet->m_id;
    m_adaptationSetIndex = adaptationSetIndex;
    m_pCurAdaptationSet = ChooseAdaptationSet(*m_pCurPeriod, m_streamType, adaptationSetIndex);
    if (!m_pCurAdaptationSet) DASH_LOG("fatal error, no adaptationset is selected, should not happen");
    locateRepresentation(representationIndex);

    m_playing = m_pCurRepresentation;
    m_switchPending = false;
    m_request.kind = Request::Kind::None;
    m_initializationPending = true;
    m_endOfStream = false;
    m_mpdReloadCount = 0;
    m_reach = Reach::InReach;
    m_failedReachRefreshes = 0;
    m_awaitsCurrentManifest = false;
    m_periodOwesMedia = false;
    m_placedOwesMedia = false;
    m_endsInFailure = false;
    m_leftWindow = false;
    m_isSetup = true;
    seekTo(timeInPeriodUs);
    findSegment();
}

std::shared_ptr<Period> CDashStream::findNextPeriod() const
{
    if (!m_pCurPeriod || m_pCurPeriod->m_duration == kAbsentTime) return nullptr;
    const auto& periods = m_mpdContainer->m_periods;
    const auto current = std::find(periods.begin(), periods.end(), m_pCurPeriod);
    if (current == periods.end()) return nullptr;
    const auto next = std::find_if(current + 1, periods.end(), [](const auto& period) {
        return period->m_duration == kAbsentTime || period->m_duration > 0;
    });
    return next == periods.end() ? nullptr : *next;
}

bool CDashStream::advanceToNextPeriod()
{
    std::shared_ptr<Period> next = findNextPeriod();
    if (!next) {
        DASH_LOG("no period is selected");
        unset();
        return false;
    }
    const int track = m_entryChoice ? m_entryChoice(*next) : kDefaultChoice;
    enterPeriod(std::move(next), 0, track, kDefaultChoice);
    oweMediaHere();
    return true;
}

// The Period has nothing more for the stream.
void CDashStream::onReachPeriodEnd()
{
    takeStep(DecideEdge(edgeFacts(false, true)), true, false);
}

void CDashStream::forcePeriodEnd()
{
    m_request.kind = Request::Kind::None;
    // Should the stream have to wait here, no refresh must lead it back to what it has given up.
    seekTo(m_pCurPeriod->durationUs());
    onReachPeriodEnd();
}

void CDashStream::onMpdFetched()
{
    m_mpdFetchTimeMs = Dashcommon::getServerTimeMs();
    if (m_reach != Reach::InReach) m_reach = Reach::Refreshed;
}

void CDashStream::onRefreshBegun()
{
    if (m_reach == Reach::RefreshWanted) m_reach = Reach::RefreshBegun;
}

// Without this a failed refresh would leave the stream waiting for the regular ones, an hour's update period long, with
// nothing to play; the refresh floor paces the tries.
void CDashStream::onRefreshFailed()
{
    if (m_reach != Reach::RefreshBegun) return;
    // The manifest held is the best there is: the stream plays from it, and its reach is judged afresh.
    if (std::exchange(m_awaitsCurrentManifest, false)) {
        m_reach = Reach::InReach;
        return;
    }
    m_reach = ++m_failedReachRefreshes < kReachRefreshTries ? Reach::RefreshWanted : Reach::Refreshed;
}

void CDashStream::awaitCurrentManifest()
{
    const int64_t updatePeriodMs = m_mpdContainer->m_minimumUpdatePeriod;
    if (!m_mpdContainer->m_type || updatePeriodMs < 0 || !m_isSetup || m_endOfStream) return;
    if (Dashcommon::SaturatingSub(Dashcommon::getServerTimeMs(), m_mpdFetchTimeMs) <= updatePeriodMs) return;
    DASH_LOG("type[%d] placed on a manifest older than its update period, the manifest is due now",
             static_cast<int>(m_streamType));
    m_awaitsCurrentManifest = true;
    m_reach = Reach::RefreshWanted;
}

void CDashStream::followPeriod()
{
    if (!m_pCurPeriod) return;
    const auto& periods = m_mpdContainer->m_periods;
    if (std::find(periods.begin(), periods.end(), m_pCurPeriod) != periods.end()) return;

    // A merge erases every Period behind a gap, also those that the new manifest brings back unchanged.
    const auto same = std::find_if(periods.rbegin(), periods.rend(),
                                   [this](const auto& period) { return period->m_start == m_pCurPeriod->m_start; });
    if (same == periods.rend()) {
        m_pCurPeriod.reset();
        m_request.kind = Request::Kind::None;
        unset();
        return;
    }
    if (m_request.period == m_pCurPeriod) m_request.period = *same;
    m_pCurPeriod = *same;
    m_pCurAdaptationSet = ChooseAdaptationSet(*m_pCurPeriod, m_streamType, m_adaptationSetIndex);
}

void CDashStream::resume()
{
    if (m_isSetup || m_endOfStream || !m_pCurPeriod) return;
    adoptRepresentation();
    if (!findSegment()) {
        onReachPeriodEnd();
        return;
    }
    // The Period has grown. The pipeline may have begun a Period change meanwhile, which ends only with a fragment that
    // follows initialisation data.
    m_isSetup = true;
    m_periodEnd = false;
    m_initializationPending = true;
}

void CDashStream::seekTo(int64_t timeInPeriodUs)
{
    m_segmentNumIndex = kNoSegment;
    m_segmentTimeUs = timeInPeriodUs;
    m_segmentDurationUs = 0;
    m_pendingSeekTimeUs = std::max<int64_t>(timeInPeriodUs, 0);
}

// Takes the segment that holds the time or, in a gap, the one after it. The time stays pending while there is none.
void CDashStream::locateSegment(int64_t timeInPeriodUs)
{
    const int64_t periodDurationUs = m_pCurPeriod->durationUs();
    const int32_t number = m_playing->getSegmentNum(timeInPeriodUs, periodDurationUs);
    if (number == kNoSegment || !isInPeriod(timeInPeriodUs)) return;

    const int64_t durationUs = m_playing->getSegmentDurationUs(number, periodDurationUs);
    const bool isOver =
        durationUs > 0 && SaturatingAdd(m_playing->getSegmentTimeUs(number), durationUs) <= timeInPeriodUs;
    const int64_t first = int64_t{number} + (isOver || wasHandedOut(number) ? 1 : 0);
    takeSegment(first);
}

// Periods cut from one file share the segment that crosses their boundary, which the Period before has handed out:
// the same bytes at the same time. A Period that plays the same file again, as an advertisement shown twice, does so
// at a later time.
bool CDashStream::wasHandedOut(int32_t number) const
{
    if (m_handedOut.url.empty()) return false;
    const int64_t startUs = SaturatingAdd(m_pCurPeriod->startUs(), m_playing->getSegmentTimeUs(number));
    const int64_t apartUs = Dashcommon::SaturatingSub(startUs, m_handedOut.timeInMpdUs);
    if (apartUs > kBoundaryToleranceUs || apartUs < -kBoundaryToleranceUs) return false;
    SegmentInfo info;
    if (!m_playing->getMediaSegment(number, info)) return false;
    return info.m_url == m_handedOut.url && info.m_range == m_handedOut.range;
}

bool CDashStream::takeSegment(int64_t number)
{
    if (!hasSegment(number)) return false;
    const auto known = static_cast<int32_t>(number);
    m_segmentNumIndex = known;
    m_segmentTimeUs = m_playing->getSegmentTimeUs(known);
    m_segmentDurationUs = m_playing->getSegmentDurationUs(known, m_pCurPeriod->durationUs());
    m_pendingSeekTimeUs = kAbsentTime;
    return true;
}

// Brings the position up to date with the manifest. True when the Period has something to request there.
bool CDashStream::findSegment()
{
    if (!m_playing) return false;
    if (isIndexMissing()) return isInPeriod(m_segmentTimeUs);
    if (m_pendingSeekTimeUs != kAbsentTime) {
        locateSegment(m_pendingSeekTimeUs);
        if (m_pendingSeekTimeUs != kAbsentTime) return isUnaddressable();
    }
    if (hasLeftWindow()) return false;
    return takeSegment(m_segmentNumIndex) && isInPeriod(m_segmentTimeUs);
}

bool CDashStream::hasSegment(int64_t number) const
{
    if (!m_playing || number < 0 || number > INT32_MAX) return false;
    const int32_t last = m_playing->getLastSegmentNum(m_pCurPeriod->durationUs());
    return (last == kNoSegment || number <= last) && m_playing->hasSegment(static_cast<int32_t>(number));
}

bool CDashStream::hasMediaToCome() const
{
    if (!m_playing || m_endOfStream) return false;
    if (m_mpdContainer->m_type || isIndexMissing()) return true;
    const int64_t endUs = timelineEndUs();
    // Subtitles may have nothing to say.
    if (endUs == kAbsentTime) return m_streamType != StreamType::Text;
    return endUs > m_segmentTimeUs;
}

int64_t CDashStream::timelineEndUs() const
{
    const int32_t last = m_playing->getLastSegmentNum(m_pCurPeriod->durationUs());
    if (last < 0 || !m_playing->hasSegment(last)) return kAbsentTime;
    return SaturatingAdd(m_playing->getSegmentTimeUs(last),
                         m_playing->getSegmentDurationUs(last, m_pCurPeriod->durationUs()));
}

bool CDashStream::isInPeriod(int64_t timeInPeriodUs) const
{
    return m_pCurPeriod->m_duration == kAbsentTime || timeInPeriodUs < m_pCurPeriod->durationUs();
}

// The Representation names no segment at all where it ought to have one. An empty timeline is in order while it may
// still fill, and for subtitles.
bool CDashStream::isUnaddressable() const
{
    if (m_playing->isSegmentTimeLine() && (m_mpdContainer->m_type || m_streamType == StreamType::Text)) return false;
    return isInPeriod(m_pendingSeekTimeUs) &&
           m_playing->getSegmentNum(m_pendingSeekTimeUs, m_pCurPeriod->durationUs()) == kNoSegment;
}

int64_t CDashStream::getSegIndex() const
{
    DASH_LOG("cur type [%d] index is [%" PRId64 "] ", static_cast<int>(m_streamType), m_segmentNumIndex);
    return m_segmentNumIndex;
}

int64_t CDashStream::getSegmentTimeInMPDUs() const
{
    return m_pCurPeriod ? SaturatingAdd(m_pCurPeriod->startUs(), m_segmentTimeUs) : 0;
}

bool CDashStream::isWaitingForRefresh() const
{
    if (m_endOfStream || !m_mpdContainer->m_type) return false;
    return !m_isSetup || (m_playing && !isIndexMissing() && !hasSegment(m_segmentNumIndex));
}

bool CDashStream::isReachLastPeriod() const
{
    if (!m_pCurPeriod) {
        DASH_LOG("m_pCurPeriod is NULL");
        return false;
    }
    const auto& periods = m_mpdContainer->m_periods;
    const auto current = std::find(periods.begin(), periods.end(), m_pCurPeriod);
    if (current == periods.end()) {
        DASH_LOG("no current period is found");
        return false;
    }
    const auto index = static_cast<int>(current - periods.begin());
    const bool isLast = current + 1 == periods.end();
    DASH_LOG("Get current period index %d", index);
    DASH_LOG("The current period is %slast period, index %d", isLast ? "" : "not ", index);
    return isLast;
}

bool CDashStream::isContinueWithLastPeriod() const
{
    if (!m_pCurAdaptationSet) {
        DASH_LOG("m_pCurAdaptationSet is NULL!!!!!!!!!");
        return false;
    }
    return m_pCurAdaptationSet->m_isPeriodContinue && m_pCurAdaptationSet->m_id == m_lastAdaptationSetId;
}

}  // namespace dashengine
