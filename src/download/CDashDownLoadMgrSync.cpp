// Keeps the audio and video downloads in step, and takes all streams into a new Period together. A type is held back
// by pausing its unit; a transfer that already runs goes on.
#include "download/CDashDownLoadMgr.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr uint64_t kSyncThresholdUs = 50000;

const char* StreamTimeName(StreamType type)
{
    static constexpr PerType<const char*> kNames{
        {"m_iVideoStreamTimeUS", "m_iAudioStreamTimeUS", "m_iSubStreamTimeUS"}};
    return kNames[type];
}

}  // namespace

void CDashDownLoadMgr::UpdateStreamTimestamp(StreamType type, uint64_t startUs, uint64_t durationUs)
{
    uint64_t& timeUs = m_tracks[type].streamTimeUs;
    const char* tag = WordsOf(type).downloadTag;
    // A gap in one stream's timeline, left uncounted, would hold the other back by as much from then on.
    if (timeUs == 0 || timeUs < startUs) {
        timeUs = startUs;
        DASH_LOG("%s Set %s to be%" PRIu64, tag, StreamTimeName(type), timeUs);
    }
    timeUs += durationUs;
    DASH_LOG("%s duration is %" PRIu64 " update %s to be%" PRIu64, tag, durationUs, StreamTimeName(type), timeUs);
}

uint64_t CDashDownLoadMgr::GetStreamTime(StreamType type) const
{
    const Track* track = m_tracks.Find(type);
    if (!track) DASH_LOG("invalid  type");
    return track ? track->streamTimeUs : 0;
}

int CDashDownLoadMgr::DoStreamSync()
{
    DASH_LOG("audiotime[%" PRIu64 "] videotime[%" PRIu64 "]", GetStreamTime(StreamType::Audio),
             GetStreamTime(StreamType::Video));
    switch (m_pDataHandler->checkPeriodEndStatus()) {
    case PeriodEndStatus::Some:
        holdStreamsAtPeriodEnd();
        break;
    case PeriodEndStatus::All:
        startNewPeriodWhenDrained();
        break;
    case PeriodEndStatus::None:
        // A refresh can take a stream that was held at its Period's end back into the Period.
        for (Track& track : m_tracks) track.unit.SetPaused(false);
        if (m_pDataHandler->HasSingleStream()) {
            DASH_LOG("one stream case, no need do sync just return");
        } else {
            paceAudioAndVideo();
        }
    }
    return kErrNone;
}

bool CDashDownLoadMgr::isInPeriod(StreamType type) const
{
    return !m_pDataHandler->isEndOfStream(type) && !m_pDataHandler->isPeriodEnd(type);
}

void CDashDownLoadMgr::pauseAllUnits()
{
    for (Track& track : m_tracks) track.unit.SetPaused(true);
}

void CDashDownLoadMgr::holdStreamsAtPeriodEnd()
{
    const bool paced = isInPeriod(StreamType::Video) && isInPeriod(StreamType::Audio);
    pauseAllUnits();
    for (StreamType type : kVideoAudioText) {
        if (!isInPeriod(type) || (paced && type != StreamType::Text)) continue;
        const char* word = WordsOf(type).word;
        DASH_LOG("[DASH TIME] %s stream period is not end, set %s stream paused to be false", word, word);
        m_tracks[type].unit.SetPaused(false);
    }
    if (paced) paceAudioAndVideo();
}

void CDashDownLoadMgr::startNewPeriodWhenDrained()
{
    const bool video = IsSettled(StreamType::Video);
    const bool audio = IsSettled(StreamType::Audio);
    const bool text = IsSettled(StreamType::Text);
    DASH_LOG(
        "[DASH TIME] all stream period end, canStartVideoNewPeriod %d canStartAudioNewPeriod %d "
        "canStartSubtitleNewPeriod %d",
        video, audio, text);
    if (!video || !audio || !text) {
        DASH_LOG("[DASH TIME] some stream can not start new period, set paused to be true");
        return pauseAllUnits();
    }
    DASH_LOG("[DASH TIME] all stream can start new period, set paused to be false");
    m_pDataHandler->resetPeriodEndStatus();

    PerType<bool> discontinuous;
    for (StreamType type : kVideoAudioText) {
        const bool contained = m_pDataHandler->Contains(type);
        // A stream that stands a whole Period ahead of the others still waits.
        m_tracks[type].unit.SetPaused(m_pDataHandler->isPeriodEnd(type));
        m_tracks[type].newPeriod = contained;
        m_tracks[type].streamTimeUs = 0;
        discontinuous[type] = !contained || !m_pDataHandler->isContinueWithLastPeriod(type);
    }
    m_newPeriodStart = true;
    m_pDataHandler->resetDisconBox(discontinuous[StreamType::Video], discontinuous[StreamType::Audio],
                                   discontinuous[StreamType::Text]);
}

void CDashDownLoadMgr::paceAudioAndVideo()
{
    // A stream that has ended, or that itself waits at the start-time gate, cannot catch up.
    const auto isBehind = [this](StreamType type, StreamType other) {
        return GetStreamTime(type) + kSyncThresholdUs < GetStreamTime(other) &&
               !m_pProcessDownloadData->InputOf(type).complete;
    };
    const bool pauseAudio = isBehind(StreamType::Video, StreamType::Audio);
    const bool pauseVideo = isBehind(StreamType::Audio, StreamType::Video);
    DASH_LOG("%s", pauseAudio ? "pause audio" : pauseVideo ? "pause video" : "download both stream");
    m_tracks[StreamType::Audio].unit.SetPaused(pauseAudio);
    m_tracks[StreamType::Video].unit.SetPaused(pauseVideo);
}

}  // namespace dashengine
