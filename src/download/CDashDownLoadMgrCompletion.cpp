// What follows from each finished transfer: success, another attempt, another BaseURL, or giving up.
#include "download/CDashDataProcessMgr.h"
#include "download/CDashDownLoadMgr.h"
#include "download/RetryPolicy.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashPlatform.h"
#include "util/DashSettingMgr.h"
#include "util/DashUrlUtil.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

using EUnitState = CDashDownloadUnit::EUnitState;

// The hosts that rejoin a live stream themselves; the second wants to be told where.
constexpr int kClientRejoinsAtEdge = 1;
constexpr int kClientRejoinsAtPosition = 2;

}  // namespace

void CDashDownLoadMgr::processComplete(int processingResult, const std::string& serviceLocation,
                                       const std::string& segmentUrl)
{
    if (processingResult == kProcessInvalidBox) onInvalidSegment(serviceLocation, segmentUrl);

    int code = kErrNone;
    long serverDate = 0;
    while (UnitObject* unit = m_pCurl->GetCompleted(code, serverDate)) {
        ++m_completionsTaken;
        onTransferFinished(*unit);
        m_pCurl->EndDownload(unit);
        // A failure may have paused the thread, and a waiting seek or close gets its turn before the next one does.
        if (code != kErrNone) break;
    }
    for (StreamType type : kAudioVideoText) checkSegmentIsWhole(type);
}

void CDashDownLoadMgr::onTransferFinished(UnitObject& unit)
{
    const DownloadId id = DownloadIdOf(unit);
    CDashProcessDownloadData::download_item_t& item = m_pProcessDownloadData->Item(id);
    const bool followed = item.unit == &unit;
    const Completion done{unit, id, item.segment};
    if (followed) item.clear();

    if (id == ID_ERROR_REPORT) {
        raiseCurlDebugInfo(&unit, unit.debugTag);
    } else if (!followed) {
        DASH_LOG("fatal error, unit dismatch, check WHY ");
    } else if (IsSideDownload(id)) {
        onSideDownloadFinished(done);
    } else if (done.segment) {
        onSegmentFinished(done);
    } else {
        onDocumentFinished(done);
    }
}

void CDashDownLoadMgr::onDocumentFinished(const Completion& done)
{
    UnitObject& unit = done.unit;
    if (done.id == ID_MPD) {
        DASH_LOG("ID_MPD code[%d],httpstatus[%d]", unit.code.load(), unit.httpStatus);
        if (unit.code != kErrNone) return onManifestFailed(done);
    }
    reportConnectionFailure(done);
    const bool partOfOpen = done.id == ID_TIMING_HEAD || done.id == ID_TIMING_XSDATE || done.id == ID_XLINK;
    if (unit.code != kErrNone && partOfOpen) return onOpenResourceFailed(done.id);
    if (unit.code != kErrNone && done.id == ID_MPD_RELOAD) m_pDataHandler->onRefreshFailed();

    // A document is not asked for again at once: its next regular request is the retry.
    preProcessCurlCode(&unit);
    const int code = unit.code == kErrNone ? OnProcessOK(done) : unit.code.load();
    if (code != kErrNone && code != kErrRetry) onFinalFailure(done, code);
}

void CDashDownLoadMgr::onManifestFailed(const Completion& done)
{
    DASH_LOG("MPD fail to download , should end downlaoding ");
    failEngine(done.unit.httpStatus == kHttpNoResponse ? kErrMpdDownloadNoStatus : kErrMpdDownloadWithStatus);
    sendErrorRequest(done.unit.url, "", "MPD fail to download ", /*lazy=*/true);
}

void CDashDownLoadMgr::onSegmentFinished(const Completion& done)
{
    UnitObject& unit = done.unit;
    const Segment_t& segment = *done.segment;
    const StreamType type = segment.streamType;
    SegmentProgress& progress = m_tracks[type].progress;
    const bool isMedia = segment.segmentType == segment_type_t::Media;
    DASH_LOG("complete Q pop out segmentUrl[%s], segmentRange[%s], downloadingRange[%s], unit->code[%d]",
             MaskSecrets(segment.segmenturl).c_str(), segment.segmentRange.c_str(), segment.downloadingRange.c_str(),
             unit.code.load());

    progress.receivedBytes += m_pCurl->GetPos(&unit);
    if (isMedia && type == StreamType::Video) measureVideoSpeed(unit);
    if (progress.indexLoaded) {
        DASH_LOG(" cancel completed %p", static_cast<void*>(&unit));
        return dropSegment(type);
    }
    // We may ask for a live segment before the refresh that says there is none.
    if (unit.code != kErrNone && progress.receivedBytes == 0 && m_pDataHandler->isSegmentWithdrawn(type))
        return dropSegment(type);

    if (askedBeyondSegmentEnd(done)) unit.code = kErrNone;

    reportConnectionFailure(done);
    preProcessCurlCode(&unit);

    if (unit.code == kErrRetry) return onSegmentRetry(done);
    if (unit.code != kErrNone) return onFinalFailure(done, unit.code);
    OnProcessOK(done);
}

// A sample group, or the resumption of a body that was cut after its last byte, may find nothing left to fetch.
bool CDashDownLoadMgr::askedBeyondSegmentEnd(const Completion& done) const
{
    if (done.unit.code != kErrRetry || done.unit.httpStatus != kHttpRangeNotSatisfiable) return false;
    DASH_LOG("[Dash Download]Requested Range Not Satisfiable!!!!!!!!!!!!!!");

    const SegmentProgress& progress = m_tracks[done.segment->streamType].progress;
    if (progress.receivedBytes == 0) return false;
    if (!progress.inSampleGroups)
        return ParseByteRange(done.segment->downloadingRange).first == done.unit.resourceLength;
    DASH_LOG("%s", done.id == ID_FRAGMENT_VIDEO ? "[Video Download] unblock video stream switch, segment end"
                                                : "[Audio Download]unblock audio stream switch");
    return true;
}

void CDashDownLoadMgr::measureVideoSpeed(UnitObject& unit)
{
    unit.endTime = has_getTime();
    const int64_t elapsedMs = unit.endTime - unit.startTime;
    DASH_LOG("Debug:the unit url: %s,entime is %" PRId64 ", entime - begintime is %" PRId64,
             MaskSecrets(unit.url).c_str(), unit.endTime, elapsedMs);
    // The announced length of a body that did not arrive is no measure of speed.
    if (elapsedMs <= 0 || unit.code != kErrNone) return;

    unit.speed = SaturateCast<unsigned>(RescaleUnsigned(unit.received, 8 * kMsPerSecond, elapsedMs));
    m_initBWSum += unit.speed;
    m_initBW = m_initBWSum / ++m_completelyUnitNum;
    DASH_LOG("speed [%u] m_initBWSum [%" PRId64 "] m_completelyUnitNum [%d] m_initBW [%" PRId64 "]", unit.speed,
             m_initBWSum, m_completelyUnitNum, m_initBW);
}

void CDashDownLoadMgr::preProcessCurlCode(UnitObject* unit)
{
    if (unit->code == kErrNone) return;
    const RetryDecision decision =
        DecideRetry(unit->code, unit->httpStatus, unit->retry, GetMaxRetryCount(), isDvbLive());
    unit->code = decision.code;
    has_sleep_ms(decision.pauseMs);
}

int CDashDownLoadMgr::GetMaxRetryCount() const
{
    const int count = m_pSettingMgr->Get<int32_t>({"streaming", "MaxDownloadRetryCount"});
    DASH_LOG("Debug:MaxRetryCount[%d]", count);
    return count;
}

bool CDashDownLoadMgr::isDvbLive() const
{
    return m_pDataHandler->isLive() && m_pDataHandler->isDVBdash();
}

void CDashDownLoadMgr::onSegmentRetry(const Completion& done)
{
    if (!m_pDataProcessMgr->IsPlaying()) return;
    Segment_t& segment = *done.segment;
    const StreamType type = segment.streamType;
    const Track& track = m_tracks[type];

    const ByteRange asked = ParseByteRange(segment.downloadingRange);
    const int64_t next = SaturatingAdd(asked.first, SaturateCast<int64_t>(m_pCurl->GetPos(&done.unit)));
    segment.downloadingRange = buildRangeStringWithStartAndEnd(next, asked.last);

    if (BaseURLType::ifAlternativeBaseURLExsits(segment.baseUrls)) selectSegmentRetryUrl(done);
    if (stopsDvbLiveRetry(done)) return;
    if (done.unit.httpStatus == kHttpNotFound && segment.segmenturl.empty()) {
        DASH_LOG("dvb dash live http status 404, return error err_404_error");
        return failEngine(kErrHttp404);
    }

    if (type == StreamType::Text) DASH_LOG("not supported track type");
    if (track.streamTimeUs != 0 && track.progress.receivedBytes == 0 &&
        m_pDataHandler->checkAndForceEndOtherPeriod(static_cast<int>(done.unit.retry), type, track.streamTimeUs)) {
        DASH_LOG("force end invalid segment url");
        return dropSegment(type);
    }
    retryDownloadSegment(done);
}

bool CDashDownLoadMgr::stopsDvbLiveRetry(const Completion& done)
{
    if (!isDvbLive()) return false;
    const int status = done.unit.httpStatus;

    if (!m_dvbLiveReloadDone && SuggestsStaleManifest(status)) {
        reDownloadManifest();
        disableDownload();
        m_dvbLiveReloadDone = true;
        DASH_LOG("dvb dash live http status [%d]", status);
        // The new manifest chooses the segment afresh, unless some of it has already been passed on.
        Track& track = m_tracks[done.segment->streamType];
        track.unit.SetUnitState(EUnitState::Stopped);
        if (track.progress.receivedBytes == 0) dropSegment(done.segment->streamType);
        return true;
    }
    if (status == kHttpInternalError && !done.segment->isRetry) {
        DASH_LOG("dvb dash live http status 500, return error err_500_error");
        failEngine(kErrHttp500);
        return true;
    }
    return false;
}

void CDashDownLoadMgr::selectSegmentRetryUrl(const Completion& done)
{
    Segment_t& segment = *done.segment;
    std::vector<BaseURLType> baseUrls = segment.baseUrls;
    BaseURLType::blacklistChosenBaseURL(baseUrls);
    const std::string base = BaseURLType::selectBaseURL(baseUrls).m_url;
    const std::string url = base.empty() ? "" : UrlResolve(base, segment.refUrl);

    // With nowhere else to go, only "not found" is final; any other failure is retried where it happened.
    if (url.empty() && done.unit.httpStatus != kHttpNotFound) return;

    reportSegment(kDvbChangedBaseUrl, done);
    segment.baseUrls = std::move(baseUrls);
    segment.segmenturl = url;
    segment.isRetry = true;
    DASH_LOG("new segmentUrl [%s]", MaskSecrets(url).c_str());
}

void CDashDownLoadMgr::retryDownloadSegment(const Completion& done)
{
    const Segment_t& segment = *done.segment;
    DASH_LOG("retryDownloadSegment count[%u], segmentUrl[%s], segmentRange[%s], downloadingRange[%s]", done.unit.retry,
             MaskSecrets(segment.segmenturl).c_str(), segment.segmentRange.c_str(), segment.downloadingRange.c_str());
    const bool smallAudio = done.id == ID_FRAGMENT_AUDIO && m_pDataHandler->IsTrunDownloadEnabled(StreamType::Audio);
    downloadFragment(done.id, done.segment, smallAudio);
}

void CDashDownLoadMgr::dropSegment(StreamType type)
{
    m_tracks[type].unit.SetUnitState(EUnitState::Stopped);
    m_tracks[type].progress = {};
}

void CDashDownLoadMgr::onFinalFailure(const Completion& done, int code)
{
    // One debug request for the failure: a second would replace the first in its download slot.
    if (done.segment && IsReportedSegmentStatus(done.unit.httpStatus))
        reportSegment(std::to_string(done.unit.httpStatus), done);
    const int clientId = m_pDataHandler->GetClientId();
    DASH_LOG("Error  ProcessComplete unexpected state %d, %d, clientId[%d] id[%d]", m_pDataProcessMgr->IsError(),
             m_pDataProcessMgr->IsStop(), clientId, done.id);
    sendStatusErrorRequest(done);

    // Downloading stays on: the error state starts nothing, and the host's next seek begins afresh.
    if (done.id == ID_MPD || !m_pDataHandler->isLive() || m_pDataHandler->isDVBdash())
        return m_pDataProcessMgr->StateError(code);

    if (clientId == kClientRejoinsAtEdge || clientId == kClientRejoinsAtPosition) {
        // For these hosts alone: another one's next seek is no rejoin, and must not be moved by the delay.
        m_pDataHandler->setReopenFlag();
        DASH_LOG("live stream lost, client %d has to rejoin the live edge", clientId);
        const int64_t positionMs =
            clientId == kClientRejoinsAtEdge ? kAbsentTime : m_pDataHandler->getTimeWithWallclock();
        m_pPlayerSupport->OnEvent(EVENT_LIVE_TIME_UPDATE, clientId, positionMs, nullptr);
    } else if (done.segment) {
        m_pDataProcessMgr->StateError(code);
    }
}

// Only when processing has seen a segment's last byte can it be told whether that was the end of a fragment.
void CDashDownLoadMgr::checkSegmentIsWhole(StreamType type)
{
    Track& track = m_tracks[type];
    if (track.progress.phase != Phase::Downloaded || !m_pProcessDownloadData->IsDrained(type)) return;

    const Segment_t& segment = track.segment;
    // An index that was found has dropped its segment by now.
    const bool lacksIndex =
        segment.segmentType == segment_type_t::Index || segment.segmentType == segment_type_t::IndexWithoutRange;
    const bool lacksMedia = track.progress.receivedBytes == 0 && type != StreamType::Text;
    if (lacksIndex || lacksMedia || m_pDataHandler->AwaitsBytes(type))
        onInvalidSegment(BaseURLType::getChosenServiceLocation(segment.baseUrls), segment.segmenturl);
    track.progress = {};
}

void CDashDownLoadMgr::onInvalidSegment(const std::string& serviceLocation, const std::string& segmentUrl)
{
    const ReportingEvent event{kReportTypeError, kDvbCorruptMedia, segmentUrl, m_pCurl->get_dest_ip(), serviceLocation};
    if (!m_pReportingHandler->isReported(event)) m_pReportingHandler->reportingAnEvent(event);
    failEngine(kProcessInvalidBox);
}

}  // namespace dashengine
