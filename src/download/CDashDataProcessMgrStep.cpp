// One step of the pipeline, which the engine thread runs in every pass.
#include <algorithm>

#include "download/CDashDataProcessMgr.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

void CDashDataProcessMgr::doProcess()
{
    const LockGuard guard(m_processLock);
    // What happens from here on rings again and cuts the rest after this step short.
    m_doorbell.Clear();
    m_roomMadeBeforeStep = m_roomMade;
    const PassMarks before = passMarks();
    int result = kProcessOk;
    std::string serviceLocation;
    std::string segmentUrl;

    // In every state: this is also how an open gets on, and how the reports of an error are collected.
    m_processDownloadData->checkPauseStatus();
    if (m_wakeRequested.exchange(false)) Wake(nullptr);

    for (StreamType type : kVideoAudioText)
        if (m_dataHandler->isEndOfStream(type)) m_processDownloadData->setCompleteFlag(type);
    for (StreamType type : kVideoAudioText) {
        if (!canFeed(type)) continue;
        Segment_t& segment = *m_downloadMgr->getCurrentSegment(type);
        const int fed = feed(segment);
        // A damaged box is told of with its own segment, whatever the types after it answer.
        if (result == kProcessInvalidBox) continue;
        result = fed;
        serviceLocation = BaseURLType::getChosenServiceLocation(segment.baseUrls);
        segmentUrl = segment.segmenturl;
    }
    openStartTimeGate();
    if (result == kProcessOk && m_dataHandler->getSystemType() == system_type_t::IsoBmff)
        m_processDownloadData->CheckProcessCompleteMP4();

    m_downloadMgr->processComplete(result, serviceLocation, segmentUrl);
    m_downloadMgr->DoStreamSync();
    m_downloadMgr->probeAndDownload();
    m_downloadMgr->checkHeartbeatAndUpdateMPD();
    publishFinishedStreams();
    planRest(before);
}

bool CDashDataProcessMgr::canFeed(StreamType type) const
{
    return hasInputToFeed(type) && m_dataHandler->getStreamState(type) != STREAM_STATE_MOOFPARSED;
}

bool CDashDataProcessMgr::hasInputToFeed(StreamType type) const
{
    return m_downloadMgr->getCurrentSegment(type) && !m_processDownloadData->IsDrained(type);
}

// One call per type and pass: what the input holds and the output takes, as far as the next fragment's sample table.
int CDashDataProcessMgr::feed(Segment_t& segment)
{
    const StreamType type = segment.streamType;
    DASH_LOG("new segment url processinput [%s] [%s]", MaskSecrets(segment.segmenturl).c_str(),
             segment.downloadingRange.c_str());
    const int result = m_processDownloadData->ProcessInput(&segment);
    if (result != kProcessSampleTableReady) return result;

    if (!m_dataHandler->IsInited(type)) m_dataHandler->SetMoofEndFlag(type, true);
    if (m_dataHandler->getStreamState(type) == STREAM_STATE_MOOFWAITING) {
        DASH_LOG("[DASH TIME] setStreamState to be STREAM_STATE_MOOFPARSED for stream type %d", static_cast<int>(type));
        m_dataHandler->setStreamState(type, STREAM_STATE_MOOFPARSED);
    }
    return result;
}

// Subtitles have no say in the common time, and a live manifest may list none for a long while.
bool CDashDataProcessMgr::isAwaitedAtGate(StreamType type) const
{
    if (!m_downloadMgr->IsSettled(type)) return true;
    return m_downloadMgr->isInPeriod(type) && !(type == StreamType::Text && m_dataHandler->isWaitingForRefresh(type));
}

// After a seek and in a new Period, each stream waits at its first fragment until all have a common start time.
void CDashDataProcessMgr::openStartTimeGate()
{
    if (m_dataHandler->getStreamState() >= STREAM_STATE_SETFRAGTIME) return;

    bool anyWaits = false;
    for (StreamType type : kVideoAudioText) {
        if (!m_dataHandler->Contains(type)) continue;
        const StreamState state = m_dataHandler->getStreamState(type);
        if (state < STREAM_STATE_MOOFPARSED && isAwaitedAtGate(type)) return;
        anyWaits |= state == STREAM_STATE_MOOFPARSED;
    }
    if (!anyWaits) return;

    DASH_LOG("[DASH TIME] Start to get and set m_fragStartTime & m_segmentStartTime");
    uint64_t fragStartTimeNs = 0;
    uint64_t segmentStartTimeNs = 0;
    m_dataHandler->getFragTime(&fragStartTimeNs, &segmentStartTimeNs, m_downloadMgr->isNewPeriodStart());
    m_dataHandler->setFragTime(fragStartTimeNs, segmentStartTimeNs);
    m_downloadMgr->resetNewPeriodStart();
}

// The host's pull reads these in place of the pipeline's own state, whose lock it must never wait for. Each stream
// has decided, where it stopped, whether its end is a regular one or tells the host that the manifest offers none of
// what is due; the host hears of it once nothing of the stream is left in the pipeline.
void CDashDataProcessMgr::publishFinishedStreams()
{
    // A live manifest without any stream may still get some.
    const bool awaitsStreams =
        m_dataHandler->isLive() && std::none_of(kAudioVideoText.begin(), kAudioVideoText.end(),
                                                [this](StreamType type) { return m_dataHandler->Contains(type); });
    for (StreamType type : kAudioVideoText) {
        const bool finished = !awaitsStreams && m_dataHandler->isEndOfStream(type) && m_downloadMgr->IsSettled(type);
        if (!finished) {
            m_streamEnd[type] = kErrNone;
            continue;
        }
        // The host may have been told already, and a later refresh does not change what it was told.
        if (m_streamEnd[type] != kErrNone) continue;
        if (m_dataHandler->hasLeftTheWindow(type)) {
            m_streamEnd[type] = kErrHttp404;
        } else {
            m_streamEnd[type] = m_dataHandler->endsInFailure(type) ? kErrMpdParseFail : kErrEndOfStream;
        }
    }
}

}  // namespace dashengine
