// Hands each successful download to whoever needs it.
#include "download/CDashDataProcessMgr.h"
#include "download/CDashDownLoadMgr.h"
#include "download/RetryPolicy.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

// Answers kErrMpdParseFail for a manifest that cannot be applied.
int CDashDownLoadMgr::OnProcessOK(const Completion& done)
{
    if (m_pDataProcessMgr->IsStop() || m_pDataProcessMgr->IsError()) return kErrNone;

    switch (done.id) {
    case ID_MPD:
        return onFirstManifest();
    case ID_MPD_RELOAD:
        return onRefreshedManifest();
    case ID_FRAGMENT_VIDEO:
    case ID_FRAGMENT_AUDIO:
    case ID_FRAGMENT_TEXT:
        onSegmentDownloaded(done);
        break;
    case ID_TIMING_HEAD:
        // Its Date header has set the clock on the way.
        DASH_LOG("ID_TIMING_HEAD loaded");
        afterExternalResourceLoaded();
        break;
    case ID_TIMING_HEAD_RELOAD:
        DASH_LOG("ID_TIMING_HEAD_RELOAD loaded");
        onTimingHeadReloaded();
        break;
    case ID_TIMING_XSDATE:
        DASH_LOG("ID_TIMING_XSDATE loaded");
        onXSDateLoaded();
        break;
    case ID_TIMING_XSDATE_RELOAD:
        DASH_LOG("ID_TIMING_XSDATE_RELOAD loaded");
        onXSDateReloaded();
        break;
    case ID_XLINK:
        DASH_LOG("ID_XLINK loaded");
        onXlinkLoaded();
        break;
    case ID_DVB_FONT:
        DASH_LOG("ID_DVB_FONT loaded");
        break;
    default:
        DASH_LOG("Error  ProcessComplete unknown ID: %d", done.id);
    }
    return kErrNone;
}

void CDashDownLoadMgr::onSegmentDownloaded(const Completion& done)
{
    const Segment_t& segment = *done.segment;
    const StreamType type = segment.streamType;
    Track& track = m_tracks[type];
    if (segment.isRetry) m_pDataHandler->updateBaseURLs(segment.baseUrls);

    track.unit.SetUnitState(CDashDownloadUnit::EUnitState::Finished);
    track.progress.phase = hasReachedSegmentEnd(done) ? Phase::Downloaded : Phase::BetweenGroups;

    if (segment.segmentType == segment_type_t::Initialization) {
        m_pDataHandler->onInitFragmentDownloadDone(type);
        if (type == StreamType::Text) downloadFont();
    } else if (segment.segmentType == segment_type_t::Media) {
        if (track.progress.inSampleGroups && done.unit.httpStatus == kHttpOk) switchRangeDownloadOff(type);
        onMediaDownloaded(type);
        followRangeDownloadOff(type);
    }
}

void CDashDownLoadMgr::onMediaDownloaded(StreamType type)
{
    // Out of sample-group mode the stream would take this for the end of the segment.
    if (isMidSegment(type) && !m_pDataHandler->IsTrunDownloadEnabled(type)) return;

    const TypeWords& words = WordsOf(type);
    DASH_LOG("unblock %s stream switch", words.word);
    unblockStreamSwitch(type);

    bool advanced = true;
    m_pDataHandler->onMediaFragmentDownloadDone(type, advanced, /*afterReload=*/false);
    if (type == StreamType::Video) DASH_LOG("Debug:useoutContent[%d]", advanced);
    if (!advanced) setLiveAvailability(type, false);
}

void CDashDownLoadMgr::setLiveAvailability(StreamType type, bool available)
{
    m_tracks[type].liveAvailability = available;
    DASH_LOG("Debug:m_live%sAvalibility = %s", type == StreamType::Text ? "Text" : WordsOf(type).title,
             available ? "true" : "false");
}

void CDashDownLoadMgr::switchRangeDownloadOff(StreamType type)
{
    if (m_pDataHandler->IsRangeDownloadOff(type)) return;
    DASH_LOG("ID_FRAGMENT_%s disable range download for trun case", StreamTypeName(type));
    m_pDataHandler->SetRangeDownloadOff(type);
}

// When one of audio and video has given up on ranges, the other follows at the end of its segment.
void CDashDownLoadMgr::followRangeDownloadOff(StreamType type)
{
    const StreamType other = type == StreamType::Video ? StreamType::Audio : StreamType::Video;
    if (m_pDataHandler->IsRangeDownloadOff(other) && m_pDataHandler->GetSampleEndFlag(type))
        switchRangeDownloadOff(type);
}

// The font is only checked and reported on; the host fetches its own copy.
void CDashDownLoadMgr::downloadFont()
{
    const std::string url = m_pDataHandler->checkAndGetFrontInfo("url");
    if (url == kNoFontInfo) {
        DASH_LOG("no donwload font fond");
        return;
    }
    beginRequest(ID_DVB_FONT, url, kTiming);
}

}  // namespace dashengine
