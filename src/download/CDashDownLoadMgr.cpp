// The download manager's life cycle, and what its other files share.
#include "download/CDashDownLoadMgr.h"

#include "download/CDashDataProcessMgr.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

CDashDownLoadMgr::CDashDownLoadMgr(CPlayerSupport* playerSupport, ICurl* curl, IBandwidthPredictor* predictor,
                                   IBitrateSwitcher* switcher, CDashOutputManager* outputManager,
                                   CDashDataHandler* dataHandler, CDashDataProcessMgr* dataProcessMgr,
                                   CDashProcessDownloadData* processDownloadData,
                                   CDashReportingHandler* reportingHandler, DashSettingMgr* settingMgr)
    : m_pPlayerSupport(playerSupport),
      m_pCurl(curl),
      m_pBandwidthPredictor(predictor),
      m_pBitrateSwitcher(switcher),
      m_pOutputManager(outputManager),
      m_pDataHandler(dataHandler),
      m_pDataProcessMgr(dataProcessMgr),
      m_pProcessDownloadData(processDownloadData),
      m_pReportingHandler(reportingHandler),
      m_pSettingMgr(settingMgr)
{
    m_pDataHandler->SetDashHelper(this);
    m_pDataHandler->setUpdateIndexCB(this);
}

bool CDashDownLoadMgr::Open(const std::string& url, const std::string& extParam)
{
    if (!extParam.empty()) DASH_LOG("ERROR! Unknown Ext Param");
    m_pProcessDownloadData->ClearComplete();
    m_requestKey = m_pCurl->GetRequestKey();
    m_mpdUrl = url;
    m_mpdHeartBeatTimer.stop();
    m_refreshAsked = false;
    m_pReportingHandler->setMpdUrl(url);
    m_pCurl->SetOpenedUrl(url);

    // Asking again would not help, which is how a failure with a status is treated.
    if (!beginRequest(ID_MPD, url, kTiming | kTimeout30)) failEngine(kErrMpdDownloadWithStatus);
    return true;
}

void CDashDownLoadMgr::Close()
{
    m_pProcessDownloadData->Clear();
    m_playing = false;
    m_downloadEnabled = false;
    m_tracks = {};
    m_newPeriodStart = false;
    m_historyEmsgEvent = {};
}

bool CDashDownLoadMgr::Play()
{
    DASH_LOG("Play ENTER");
    m_pProcessDownloadData->ClearComplete();
    m_tracks = {};
    m_playing = true;
    m_requestKey = m_pCurl->GetRequestKey();
    enableDownload();
    DASH_LOG(" Play END");
    return true;
}

Segment_t* CDashDownLoadMgr::getCurrentSegment(StreamType type)
{
    Track* track = m_tracks.Find(type);
    if (!track) DASH_LOG("wrong type");
    return track && m_playing ? &track->segment : nullptr;
}

CDashFragment* CDashDownLoadMgr::getFragment(StreamType type)
{
    Track* track = m_tracks.Find(type);
    if (!track) DASH_LOG("wrong type");
    return track ? &track->unit : nullptr;
}

bool CDashDownLoadMgr::IsSettled(StreamType type) const
{
    return m_tracks[type].progress.phase == Phase::Free && m_pProcessDownloadData->IsDrained(type);
}

const CDashDownLoadMgr::TypeWords& CDashDownLoadMgr::WordsOf(StreamType type)
{
    static constexpr PerType<TypeWords> kWords{{{
        {"Video", "video", "[Video Download]"},
        {"Audio", "audio", "[Audio Download]"},
        {"Subtitle", "text", "[Subtitle Download]"},
    }}};
    return kWords[type];
}

bool CDashDownLoadMgr::beginRequest(DownloadId id, const std::string& url, unsigned flags)
{
    const CurlItemLock untilFiled(*m_pCurl);
    UnitObject* unit = nullptr;
    if (m_pCurl->BeginDownload(m_requestKey, url, /*conditional=*/false, unit, /*noBandwidthSample=*/true,
                               UserDataOf(id), flags & kTiming, flags & kHead, flags & kReport,
                               flags & kTimeout30) != kErrNone)
        return false;
    m_pProcessDownloadData->Item(id).set(unit, nullptr);
    return true;
}

void CDashDownLoadMgr::failEngine(int code)
{
    m_pDataProcessMgr->StateError(code);
    disableDownload();
}

}  // namespace dashengine
