// Finishing an open (manifest, server clock, xlinks) and keeping a live manifest current.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "download/CDashDataProcessMgr.h"
#include "download/CDashDownLoadMgr.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr int64_t kMaxClockDriftSec = 5;

// Without a heartbeat, refreshes are asked for by messages in segments, and those cannot come while we wait for one.
constexpr int64_t kOverdueRefreshMs = 10000;

// A whole audience shares the origin: however often a manifest, a message or a failure asks, refreshes begin no
// closer together than this.
constexpr int64_t kRefreshFloorMs = 500;

// The server's time in an xs:date or ISO answer, or a direct value.
std::optional<int64_t> ServerSecondsIn(const std::string& dateTime)
{
    DASH_LOG("xsdate [%s]", dateTime.c_str());
    const int64_t serverMs = has_parseIsoDatetimeString(dateTime);
    if (serverMs > 0) return serverMs / kMsPerSecond;
    DASH_LOG("invalid xsdate response");
    return std::nullopt;
}

}  // namespace

int CDashDownLoadMgr::onFirstManifest()
{
    DASH_LOG("ID_MPD download completed");
    const int code = onMPDLoaded();
    if (m_pDataHandler->isLive()) armHeartbeat();
    m_mpdText = m_pProcessDownloadData->Document(ID_MPD)->GetString();
    m_mpdTextMerged = true;
    return code;
}

int CDashDownLoadMgr::onMPDLoaded()
{
    DASH_LOG("ENTER");
    const bool parsed =
        m_pDataHandler->loadMPD(m_pDataHandler->getMpdBaseUrl(), m_pProcessDownloadData->Document(ID_MPD));
    if (parsed) {
        if (m_pDataHandler->checkIfUTCTimingContained()) getUTCTimeFromRemote(/*reload=*/false);
        getXlinkFromRemote();
        afterExternalResourceLoaded();
    }
    const int code = parsed ? kErrNone : kErrMpdParseFail;
    DASH_LOG("END [%d]", code);
    return code;
}

void CDashDownLoadMgr::afterExternalResourceLoaded()
{
    for (DownloadId id : {ID_TIMING_HEAD, ID_TIMING_XSDATE, ID_XLINK})
        if (m_pProcessDownloadData->IsInFlight(id)) return;

    DASH_LOG("everything is loaded, state open");
    if (!m_pDataHandler->mpdPostProcess() && m_pDataProcessMgr->IsOpening()) return failEngine(kErrMpdParseFail);

    std::vector<MpdMetricsType> metrics;
    m_pDataHandler->getMpdMetrics(metrics);
    m_pDataProcessMgr->SetDurationInfo(m_pDataHandler->getTotalDuration());
    // A refresh may put another Period first. A type that only that one has would never be positioned, nor end.
    if (m_pDataProcessMgr->IsOpening()) {
        m_pDataHandler->getStreamGlobalInfo();
        if (m_pDataHandler->leavesNothingToPlay()) return failEngine(kErrMpdParseFail);
    }
    m_pProcessDownloadData->DynamicMemoryIfNeed();
    m_pReportingHandler->init(metrics, this);
    m_pDataProcessMgr->StateOpen();
}

// The open goes on without it: by the local clock, or without the linked element. So does a refresh.
void CDashDownLoadMgr::onOpenResourceFailed(DownloadId id)
{
    if (id == ID_XLINK) {
        DASH_LOG("ID_XLINK not found");
        m_pDataHandler->forceEraseTheFailLink(m_xlinkPlace);
        return afterXlink();
    }
    if (!m_pDataProcessMgr->IsOpening()) return;
    DASH_LOG("afterExternalResourceLoaded");
    afterExternalResourceLoaded();
}

// Requests the first pending xlink that can be requested; one that cannot is given up at once. A link that gets no
// answer fails by the transport's time-out, so a remote Period is waited for no longer than that.
void CDashDownLoadMgr::getXlinkFromRemote()
{
    while (m_pDataHandler->checkIfXlinkContained()) {
        std::string url;
        m_pDataHandler->getXlinkURL(url, &m_xlinkPlace);
        DASH_LOG("url [%s]", MaskSecrets(url).c_str());
        if (beginRequest(ID_XLINK, url)) return;
        m_pDataHandler->forceEraseTheFailLink(m_xlinkPlace);
    }
}

void CDashDownLoadMgr::onXlinkLoaded()
{
    m_pDataHandler->loadXlink(m_pProcessDownloadData->Document(ID_XLINK)->GetString(), m_xlinkPlace);
    afterXlink();
}

// The open fetches its xlinks one after the other before it completes. While a live presentation plays, each answer
// merges the latest text again, which also begins the fetch of the next link.
void CDashDownLoadMgr::afterXlink()
{
    if (m_pDataProcessMgr->IsOpening()) {
        getXlinkFromRemote();
        return afterExternalResourceLoaded();
    }
    if (!m_pDataHandler->isLive()) return;
    DASH_LOG("an xlink of the refresh is in");
    applyRefresh(/*fetched=*/false);
    lookForNewSegments(/*fetched=*/false);
}

void CDashDownLoadMgr::getUTCTimeFromRemote(bool reload)
{
    EUTCTimingType type = EUTCTimingType::NotSupported;
    std::string value;
    m_pDataHandler->getUTCTimingInfo(type, value);
    DASH_LOG("type [%d] url [%s]", static_cast<int>(type), MaskSecrets(value).c_str());

    bool requested = false;
    if (type == EUTCTimingType::HttpHead) {
        requested = beginRequest(reload ? ID_TIMING_HEAD_RELOAD : ID_TIMING_HEAD, value, kTiming | kHead);
    } else if (type == EUTCTimingType::HttpXsDate || type == EUTCTimingType::HttpIso) {
        requested = beginRequest(reload ? ID_TIMING_XSDATE_RELOAD : ID_TIMING_XSDATE, value);
    } else if (type == EUTCTimingType::Direct && !reload) {
        // The value stays that of the first manifest, so later it would only turn the clock back.
        alignClockWith(value);
    }
    if (reload && !requested) checkClockDrift();
}

void CDashDownLoadMgr::onXSDateLoaded()
{
    alignClockWith(m_pProcessDownloadData->Document(ID_TIMING_XSDATE)->GetString());
    afterExternalResourceLoaded();
}

void CDashDownLoadMgr::onXSDateReloaded()
{
    if (const std::optional<int64_t> serverSec =
            ServerSecondsIn(m_pProcessDownloadData->Document(ID_TIMING_XSDATE_RELOAD)->GetString())) {
        DASH_LOG("before update [%" PRId64 "]", g_timeGapWithServerSec.load());
        m_pDataHandler->alignLocalWithServerTime(*serverSec);
        DASH_LOG("after update [%" PRId64 "]", g_timeGapWithServerSec.load());
    }
    checkClockDrift();
}

void CDashDownLoadMgr::alignClockWith(const std::string& dateTime)
{
    if (const std::optional<int64_t> serverSec = ServerSecondsIn(dateTime))
        m_pDataHandler->alignLocalWithServerTime(*serverSec);
}

// After a jump the position is worthless, and downloading stays off until the host seeks or the next check.
void CDashDownLoadMgr::checkClockDrift()
{
    const int64_t serverTime = getServerTimeSec();
    DASH_LOG("newServerTime %" PRId64, serverTime);
    if (std::llabs(serverTime - m_oldServerTime) <= kMaxClockDriftSec) return enableDownload();

    DASH_LOG("live case, server time updated");
    m_pPlayerSupport->OnEvent(EVENT_LIVE_TIME_UPDATE, 0, kAbsentTime, nullptr);
}

void CDashDownLoadMgr::armHeartbeat()
{
    int64_t intervalMs = m_pDataHandler->getMpdUpdatePeriod();
    DASH_LOG("setInterval is %" PRId64, intervalMs);
    // Beats that the floor would hold back would only wake the engine for nothing.
    if (intervalMs != DashSimpleHeartBeatTimer::kDisabled) intervalMs = std::max(intervalMs, kRefreshFloorMs);
    if (!m_pDataHandler->ifDashSpecificEventContained()) m_mpdHeartBeatTimer.setHeartBeatInterval(intervalMs);
}

void CDashDownLoadMgr::checkHeartbeatAndUpdateMPD()
{
    if (!m_pDataProcessMgr->IsPlaying() || !m_pDataHandler->isLive()) return;

    const bool overdue =
        !m_mpdHeartBeatTimer.checkIfEnabled() && (!m_downloadEnabled || m_pDataHandler->isWaitingForRefresh());
    m_overdueRefreshTimer.setHeartBeatInterval(overdue ? kOverdueRefreshMs : DashSimpleHeartBeatTimer::kDisabled);
    if (m_mpdHeartBeatTimer.checkIfHeartBeatOccurred() || m_overdueRefreshTimer.checkIfHeartBeatOccurred() ||
        m_pDataHandler->isRefreshWanted())
        reDownloadManifest();
    else
        beginAskedRefresh();
}

void CDashDownLoadMgr::reDownloadManifest()
{
    m_refreshAsked = true;
    beginAskedRefresh();
}

// Every refresh begins here. The one in flight answers whoever asks meanwhile; one asked for too soon after the last
// waits for the floor.
void CDashDownLoadMgr::beginAskedRefresh()
{
    if (!m_refreshAsked) return;
    if (m_pProcessDownloadData->IsInFlight(ID_MPD_RELOAD)) {
        m_refreshAsked = false;
        return;
    }
    if (msUntilRefreshAllowed() > 0) return;
    m_refreshAsked = false;
    m_lastRefreshBeganMs = has_getTime();
    DASH_LOG("Downloading live metadata");
    if (beginRequest(ID_MPD_RELOAD, m_mpdUrl)) m_pDataHandler->onRefreshBegun();
}

// A clock set back counts as the floor passed, which it would otherwise hold refreshes back for as long.
int64_t CDashDownLoadMgr::msUntilRefreshAllowed() const
{
    if (m_lastRefreshBeganMs == kAbsentTime) return 0;
    const int64_t sinceMs = has_getTime() - m_lastRefreshBeganMs;
    return sinceMs < 0 ? 0 : std::max<int64_t>(kRefreshFloorMs - sinceMs, 0);
}

int CDashDownLoadMgr::onRefreshedManifest()
{
    DASH_LOG("ID_MPD_RELOAD download completed");
    std::string text = m_pProcessDownloadData->Document(ID_MPD_RELOAD)->GetString();
    int code = kErrNone;
    if (text == m_mpdText && m_mpdTextMerged) {
        DASH_LOG("MPD reload as the same with previous one");
        m_pDataHandler->onRefreshUnchanged();
        resumeAfterRefresh();
        // A seek may have cut the fetch of a link that the text waits for; the text itself was merged before.
        if (fetchPendingXlinks()) applyRefresh(/*fetched=*/false);
    } else {
        m_mpdText = std::move(text);
        code = applyRefresh(/*fetched=*/true);
    }
    armHeartbeat();
    lookForNewSegments(/*fetched=*/true);
    return code;
}

int CDashDownLoadMgr::applyRefresh(bool fetched)
{
    const int code = MainDataReload(fetched);
    if (code != kErrNone) {
        DASH_LOG("mpd reload failed");
        // Merging again for an answer is no refresh: it spends none of a stream's tries.
        if (!fetched) return code;
        m_pDataHandler->onRefreshFailed();
        m_pPlayerSupport->OnEvent(EVENT_MPD_RELOAD_FAILED, 0, kAbsentTime, nullptr);
    }
    return code;
}

// Merges m_mpdText at once, a remote Period still to come holding its place, and fetches the links it waits for.
// `fetched` is false when the text is merged again for an answer.
int CDashDownLoadMgr::MainDataReload(bool fetched)
{
    DASH_LOG("onMPDLoaded  ENTER");
    PerType<bool> tainted;
    bool utcTimingChanged = false;
    bool typeChanged = false;
    const auto merge = [&](bool isNew) {
        return m_pDataHandler->reloadMPD(m_pDataHandler->getMpdBaseUrl(), m_mpdText, &tainted[StreamType::Video],
                                         &tainted[StreamType::Audio], &tainted[StreamType::Text], &utcTimingChanged,
                                         &typeChanged, isNew);
    };
    const bool merged = merge(fetched);
    m_mpdTextMerged = merged;
    // Links given up at once are merged again; should that fail, the refresh itself was still applied, and the same
    // text is merged whole again when it next comes.
    if (merged && fetchPendingXlinks() && !merge(/*isNew=*/false)) {
        DASH_LOG("merging the links given up failed");
        m_mpdTextMerged = false;
    }
    if (merged) {
        // That work tells the streams of a fetched manifest, which a merge for an answer is not.
        if (fetched && !m_pDataHandler->checkIfUTCTimingContained()) {
            DASH_LOG("not init sucess before , do init work");
            afterExternalResourceLoaded();
        } else {
            // The refresh may have brought the duration, or the first playable stream.
            m_pDataProcessMgr->SetDurationInfo(m_pDataHandler->getTotalDuration());
            m_pProcessDownloadData->DynamicMemoryIfNeed();
        }
        if (typeChanged) m_pPlayerSupport->OnEvent(EVENT_MPD_TYPE_CHANGED, m_pDataHandler->isLive(), 0, nullptr);
        for (StreamType type : {StreamType::Video, StreamType::Audio})
            if (tainted[type]) m_pDataProcessMgr->UpdateSwitcherStreams(type);
        resumeAfterRefresh();
    }
    const int code = merged ? kErrNone : kErrMpdParseFail;
    DASH_LOG("onMPDLoaded   [%d] EXIT", code);
    return code;
}

// One link is fetched at a time, and a new request would take the place of the running one. True when no link is in
// flight afterwards because those pending were given up, so that the text is to be merged again without them.
bool CDashDownLoadMgr::fetchPendingXlinks()
{
    if (m_pProcessDownloadData->IsInFlight(ID_XLINK) || !m_pDataHandler->checkIfXlinkContained()) return false;
    getXlinkFromRemote();
    return !m_pProcessDownloadData->IsInFlight(ID_XLINK);
}

// Downloading is off after a failure that a wrong clock may have caused, so the clock is checked first. Once the
// presentation has turned static the clock has no say, and no later refresh would repeat a check that failed.
void CDashDownLoadMgr::resumeAfterRefresh()
{
    if (m_downloadEnabled || !m_pDataHandler->isLive() || !m_pDataHandler->checkIfUTCTimingContained())
        return enableDownload();
    // A new request would replace the running one, and a clock slower than the refreshes would never be heard.
    for (DownloadId id : {ID_TIMING_HEAD_RELOAD, ID_TIMING_XSDATE_RELOAD})
        if (m_pProcessDownloadData->IsInFlight(id)) return;

    m_oldServerTime = getServerTimeSec();
    DASH_LOG("m_oldServerTime %" PRId64, m_oldServerTime);
    getUTCTimeFromRemote(/*reload=*/true);
}

// Also after the refresh that turns the presentation static, which brings its last segments. Only a fetched manifest
// counts as a refresh.
void CDashDownLoadMgr::lookForNewSegments(bool fetched)
{
    for (StreamType type : kAudioVideoText) {
        if (!m_pDataHandler->Contains(type)) continue;
        bool advanced = true;
        if (fetched) {
            m_pDataHandler->onMediaFragmentDownloadDone(type, advanced, /*afterReload=*/true);
        } else {
            m_pDataHandler->onXlinkMerged(type, advanced);
        }
        if (!m_tracks[type].liveAvailability) setLiveAvailability(type, advanced);
    }
}

}  // namespace dashengine
