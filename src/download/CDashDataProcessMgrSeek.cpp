// Every play, seek and speed change: stop the pipeline, choose the tracks, position the streams, start again.
#include <utility>

#include "download/CDashDataProcessMgr.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"

using namespace Dashcommon;

namespace dashengine {
namespace {

constexpr float kNormalSpeed = 1.0f;
constexpr int kLowestRepresentation = 0;
constexpr StreamType kSwitchedTypes[] = {StreamType::Video, StreamType::Audio};

}  // namespace

bool CDashDataProcessMgr::Preferences::IsHbbTvApp() const
{
    return ContainsText(appId, "org.zorvik.hbbtv");
}

int CDashDataProcessMgr::seekAndPlay(float speed, int64_t targetMs, int trackType, int trackIndex, int repIndex)
{
    const LockGuard guard(m_processLock);
    DASH_LOG("Original seekAndPlay targetTime[%" PRId64 "] trackType[%d], TrackIndex[%d], RepresentationIndex[%d]",
             targetMs, trackType, trackIndex, repIndex);
    if (!m_presentationLoaded) return kErrFail;

    m_downloadMgr->disableDownload();
    stopPipeline();

    chooseTracks(targetMs, {trackType, trackIndex, repIndex});
    targetMs = applyStartAnchor(targetMs);
    m_dataHandler->beginAnew();
    m_dataHandler->setTime(targetMs);
    m_dataHandler->owePlacedMedia();
    m_dataHandler->CheckAndSetUpLowLatency();

    rememberVariantLimit(std::nullopt);
    for (StreamType type : kSwitchedTypes) UpdateSwitcherStreams(type);
    applySpeed(speed);
    m_dataHandler->UpdatePlaceHolderBitrate();

    if (!Play()) {
        StateError(kErrFail);
        return kErrFail;
    }
    publishFinishedStreams();
    m_outputMgr->EnableOutput(true);
    return kErrNone;
}

TrackPreferences CDashDataProcessMgr::trackPreferences() const
{
    const Preferences preferred = preferences();
    TrackPreferences wished;
    wished.audioDescription = m_settingMgr->Get<bool>({"accessibility", "audio_description"});
    wished.audioLang = preferred.audioLang;
    wished.subtitleMainLang = preferred.subtitleMainLang;
    wished.subtitleSubLang = preferred.subtitleSubLang;
    wished.isHbbTvApp = preferred.IsHbbTvApp();
    return wished;
}

// What the rules choose holds in the Period that they chose in; what the host names, in the Period where the seek
// lands. Each other Period that a stream enters chooses again.
void CDashDataProcessMgr::chooseTracks(int64_t targetMs, TrackRequest request)
{
    if (request.trackIndex != TrackRequest::kNone)
        m_dataHandler->updateTrack(static_cast<StreamType>(request.type), request.trackIndex, request.repIndex);

    const MpdView mpd = m_dataHandler->viewMpd();
    const std::shared_ptr<const Period> period = mpd->findPeriodByTimeMs(targetMs);
    if (!period) DASH_LOG("Could not find matched period according to targetTimeMs %" PRId64, targetMs);

    // The languages count at the open; a later seek keeps what it chose there.
    TrackPreferences preferred = trackPreferences();
    const bool firstPlay = !std::exchange(m_trackPreferenceApplied, true);
    if (!firstPlay) preferred.audioLang = preferred.subtitleMainLang = preferred.subtitleSubLang = "";

    Preselections preselections;
    const PreferredTracks chosen = ChooseTracks(period.get(), targetMs, preferred, firstPlay, request, preselections);
    const std::optional<int64_t> chosenIn = period ? std::optional(period->m_start) : std::nullopt;
    if (chosen.audio)
        m_dataHandler->updateTrack(StreamType::Audio, chosen.audio->trackIndex, chosen.audio->repIndex, chosenIn);

    if (preferred.isHbbTvApp && !std::exchange(m_preselectionInfoPosted, true))
        m_dataHandler->postPreselectionInfo(preselections.infos.release(), preselections.count);
    if (chosen.text)
        m_dataHandler->updateTrack(StreamType::Text, chosen.text->trackIndex, chosen.text->repIndex, chosenIn);
}

// The anchors of the open text replace the target of the first play.
int64_t CDashDataProcessMgr::applyStartAnchor(int64_t targetMs)
{
    int64_t timeLineStartMs = kAbsentTime;
    m_dataHandler->GetTimeLineStartTime(&timeLineStartMs);
    if (timeLineStartMs != kAbsentTime || (m_mpdAnchorPeriodID.empty() && m_mpdAnchorTime == kAbsentTime))
        return targetMs;

    const int64_t anchorMs = m_dataHandler->getTimeFromMPDAnchor(m_mpdAnchorPeriodID, m_mpdAnchorTime);
    m_mpdAnchorPeriodID.clear();
    m_mpdAnchorTime = kAbsentTime;
    m_dataHandler->setResumeFlag();
    DASH_LOG("The anchor time is : %" PRId64, anchorMs);
    m_playerSupport->OnEvent(EVENT_ANCHOR_TIME, 0, anchorMs, nullptr);
    return anchorMs;
}

void CDashDataProcessMgr::applySpeed(float speed)
{
    if (speed != kNormalSpeed) {
        DASH_LOG("trick mode, block all streams switch logic, set all streams to lowest bitrate ");
        for (StreamType type : kSwitchedTypes) m_dataHandler->SetCurrentStreamIndex(kLowestRepresentation, type);
        m_downloadMgr->blockStreamSwitch(kAllStreams);
        return;
    }
    m_downloadMgr->unblockStreamSwitch(kAllStreams);
    // A trick speed may have put the lowest in place of the host's pin, which no switch would undo.
    if (const std::optional<uint32_t> pinned = preferences().pinnedBitrate) SetInitialBitrates(*pinned);
    if (m_switcher->IfStartBitrateSet()) {
        m_downloadMgr->setBlockVideoSwitchCount(1);
        m_switcher->ClearStartBitrate();
    }
}

}  // namespace dashengine
