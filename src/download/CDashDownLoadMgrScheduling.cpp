// When each stream type starts its next request, and on which Representation.
#include <algorithm>

#include "download/CDashDataProcessMgr.h"
#include "download/CDashDownLoadMgr.h"
#include "download/SegmentLimits.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;

namespace dashengine {

using EUnitState = CDashDownloadUnit::EUnitState;

void CDashDownLoadMgr::probeAndDownload()
{
    m_awaitsTime = false;
    for (StreamType type : kAudioVideoText) {
        if (!m_downloadEnabled) return;
        if (!m_tracks[type].liveAvailability || !m_pDataHandler->Contains(type) || !canStartDownloadNext(type))
            continue;

        // An in-band message can end a stream in the middle of a segment, which is still fetched to its end.
        if (!isMidSegment(type) && m_pDataHandler->isEndOfStream(type)) continue;
        downloadNext(type);
        m_awaitsTime |= !m_pProcessDownloadData->IsInFlight(FragmentIdOf(type));
    }
}

void CDashDownLoadMgr::AddToPassMarks(PassMark& shape, PassMark& levels) const
{
    shape.Add(m_downloadEnabled, m_newPeriodStart, m_completionsTaken);
    for (const Track& track : m_tracks) {
        shape.Add(track.unit.GetUnitState(), track.unit.IsPaused(), track.progress.phase, track.progress.sampleIndex,
                  track.liveAvailability, track.newPeriod, track.streamTimeUs);
        levels.Add(track.progress.receivedBytes);
    }
    m_pProcessDownloadData->AddToPassMarks(shape, levels);
}

// While a refresh is in flight no other may begin, and its completion wakes the engine.
int64_t CDashDownLoadMgr::MsUntilRefresh() const
{
    constexpr int64_t kNone = DashSimpleHeartBeatTimer::kDisabled;
    if (!m_pDataProcessMgr->IsPlaying() || !m_pDataHandler->isLive() ||
        m_pProcessDownloadData->IsInFlight(ID_MPD_RELOAD))
        return kNone;
    int64_t dueMs = m_refreshAsked ? 0 : kNone;
    for (const DashSimpleHeartBeatTimer* timer : {&m_mpdHeartBeatTimer, &m_overdueRefreshTimer}) {
        const int64_t timerMs = timer->msUntilHeartBeat();
        if (timerMs != kNone) dueMs = dueMs == kNone ? timerMs : std::min(dueMs, timerMs);
    }
    return dueMs == kNone ? kNone : std::max(dueMs, msUntilRefreshAllowed());
}

bool CDashDownLoadMgr::isMidSegment(StreamType type) const
{
    const Phase phase = m_tracks[type].progress.phase;
    return phase == Phase::RequestDue || phase == Phase::BetweenGroups;
}

bool CDashDownLoadMgr::canStartDownloadNext(StreamType type)
{
    const Track& track = m_tracks[type];
    const SegmentProgress& progress = track.progress;
    const bool busy = track.unit.GetUnitState() == EUnitState::Downloading;
    const bool inFlight = m_pProcessDownloadData->IsInFlight(FragmentIdOf(type));

    // The Period change waits for a segment that has been begun, so it must not hold that segment back.
    const bool paused = track.unit.IsPaused() && (!isMidSegment(type) || isInPeriod(type));

    bool pending = progress.phase == Phase::Downloaded || !m_pProcessDownloadData->IsDrained(type);
    if (progress.phase == Phase::BetweenGroups && progress.sampleIndex == 0) {
        DASH_LOG("%s moof/sidx downlaoding , no check buffer", WordsOf(type).downloadTag);
        pending = false;
    }
    if (!busy && !paused && !pending && !inFlight) return true;

    if (type == StreamType::Text) {
        DASH_LOG("[Text Download]wait[%d] [%d] [%d] [%d] ", busy, paused, pending, inFlight);
    } else {
        DASH_LOG("%s wait%s[%d] [%d] [%d] [%s]", WordsOf(type).downloadTag, type == StreamType::Video ? " " : "", busy,
                 paused, pending, inFlight ? "true" : "false");
    }
    return false;
}

void CDashDownLoadMgr::downloadNext(StreamType type)
{
    Track& track = m_tracks[type];
    const TypeWords& words = WordsOf(type);
    if (track.progress.phase == Phase::RequestDue) {
        downloadFragment(FragmentIdOf(type), &track.segment, track.progress.noBandwidthSample);
    } else if (isMidSegment(type) || (type != StreamType::Text && m_pDataHandler->IsTrunDownloadEnabled(type))) {
        DASH_LOG("%scan start to download next %s sample", words.downloadTag, words.word);
        downloadTrunCase(type);
    } else {
        DASH_LOG("can start to download next %s fragment", words.word);
        downloadWholeSegment(type);
    }
}

void CDashDownLoadMgr::downloadWholeSegment(StreamType type)
{
    if (!selectNextSegment(type, /*maySwitch=*/type != StreamType::Text)) return;
    Segment_t& segment = m_tracks[type].segment;
    if (segment.segmentType != segment_type_t::Media) {
        DASH_LOG("block %s stream switch", WordsOf(type).word);
        blockStreamSwitch(type);
    }
    downloadFragment(FragmentIdOf(type), &segment, /*noBandwidthSample=*/false);
}

bool CDashDownLoadMgr::selectNextSegment(StreamType type, bool maySwitch)
{
    Track& track = m_tracks[type];
    if (track.newPeriod) {
        DASH_LOG("[DASH TIME]%s stream new period start, set state to be INITIALIZATIONPEDNING ", WordsOf(type).title);
        m_pDataHandler->setStreamState(type, STREAM_STATE_INITIAL);
        if (type != StreamType::Text) m_pDataProcessMgr->UpdateSwitcherStreams(type);
        track.newPeriod = false;
    }
    if (maySwitch && type == StreamType::Video && m_blockVideoSwitchCount > 0) {
        --m_blockVideoSwitchCount;
    } else if (maySwitch) {
        checkAndSwitchRepresentation(type);
    }

    if (!m_pDataHandler->selectFragment(&track.segment, type)) return false;
    track.segment.streamType = type;
    track.progress = {};

    if (type == StreamType::Video && m_pReportingHandler->isDVBReporting() && !m_pReportingHandler->isDVBS00Reported())
        report(kDvbBecameReportingPlayer, "", "", BaseURLType::getChosenServiceLocation(track.segment.baseUrls));
    return true;
}

bool CDashDownLoadMgr::downloadFragment(DownloadId id, Segment_t* segment, bool noBandwidthSample)
{
    Track& track = m_tracks[StreamTypeOf(id)];
    track.progress.phase = Phase::RequestDue;
    track.progress.noBandwidthSample = noBandwidthSample;
    const bool timing = m_pDataHandler->isLive() && !m_pDataHandler->checkIfTimeAligned();

    const CurlItemLock untilFiled(*m_pCurl);
    UnitObject* unit = nullptr;
    const int code = m_pCurl->BeginDownload2(m_requestKey, segment->segmenturl, segment->downloadingRange,
                                             /*conditional=*/false, unit, noBandwidthSample, UserDataOf(id), timing,
                                             /*head=*/false, /*debug=*/false, "");
    if (code != kErrNone) {
        // Only a lack of slots passes; a later pass then begins the same request.
        track.unit.SetUnitState(EUnitState::Idle);
        if (m_pCurl->HasFreeSlot()) failEngine(code);
        return false;
    }
    // The bound is the segment's, so a retry may bring only what the attempts before it left.
    const uint64_t limit = SegmentBodyLimit(*segment);
    const uint64_t received = track.progress.receivedBytes;
    m_pCurl->LimitBody(unit, limit > received ? limit - received : 0);
    m_pProcessDownloadData->Item(id).set(unit, segment);
    track.unit.SetUnitState(EUnitState::Downloading);
    return true;
}

bool& CDashDownLoadMgr::switchBlocked(StreamType type)
{
    bool* blocked = m_switchBlocked.Find(type);
    return blocked ? *blocked : m_allSwitchBlocked;
}

void CDashDownLoadMgr::checkAndSwitchRepresentation(StreamType type)
{
    if (isStreamSwitchBlocked(type) || isStreamSwitchBlocked(kAllStreams)) {
        DASH_LOG("stream[%d] switch blocked", static_cast<int>(type));
        return;
    }
    const uint32_t bufferMs = m_pOutputManager->GetBufferDuration();
    const auto queuedMs = SaturateCast<uint32_t>(SaturatingAdd(bufferMs, m_pOutputManager->GetmultiQueueDuration()));
    m_pSettingMgr->setEngineBufferMs(bufferMs);

    const int64_t nowMs = has_getTime();
    if (m_pBitrateSwitcher->NeedBitrateSelectionUpdate(nowMs))
        m_pBitrateSwitcher->UpdateBitrateSelection(nowMs, bufferMs, m_pBandwidthPredictor->GetCurrentBandwidth(),
                                                   m_pDataProcessMgr->IsSleep());
    DASH_LOG("Debug:m_initBW [%" PRId64 "]", m_initBW);
    m_pBitrateSwitcher->SetInitBW(m_initBW);

    // Locked from the decision to the switch, so that a bitrate which the host pins meanwhile is not overwritten.
    const MpdView locked = m_pDataHandler->viewMpd();
    const int current = m_pDataHandler->GetCurrentStreamIndex(type);
    if (current < 0) return;
    const int next =
        m_pBitrateSwitcher->ProcessAdaptiveSeg(current, queuedMs, m_pBandwidthPredictor->GetCurrentBandwidth(), type);
    DASH_LOG(" newstream:%d curstream:%d", next, current);
    if (next == kNoStreamIndex || next == current) return;

    DASH_LOG(" before change representation call removeRepresentationEventInfo");
    m_pDataHandler->removeRepresentationEventInfo(type);
    m_pDataHandler->SetCurrentStreamIndex(next, type);
}

}  // namespace dashengine
