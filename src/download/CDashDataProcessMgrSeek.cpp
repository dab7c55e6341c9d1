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
    for (StreamType type : kAudioVideoText) m_owesMedia[type] = m_dataHandler->hasMediaToCome(type);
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

void CDashDataProcessMgr::chooseTracks(int64_t targetMs, TrackRequest request)
{
    if (request.trackIndex != TrackRequest::kNone)
        m_dataHandler->updateTrack(static_cast<StreamType>(request.type), request.trackIndex, request.repIndex);

    const MpdView mpd = m_dataHandler->viewMpd();
    const std::shared_ptr<const Period> period = mpd->findPeriodByTimeMs(targetMs);
    if (!period) DASH_LOG("Could not find matched period according to targetTimeMs %" PRId64, targetMs);

    const Preferences preferred = preferences();
    const bool firstPlay = !std::exchange(m_trackPreferenceApplied, true);
    const bool described = CheckAndApplyAudioDescription(period.get(), request);

    Preselections preselections;
    if (firstPlay && !described && !request.Names(StreamType::Audio))
        applyAudioPreference(period.get(), targetMs, preferred.audioLang, request, preselections);

    if (!preferred.IsHbbTvApp()) return;
    if (!std::exchange(m_preselectionInfoPosted, true))
        m_dataHandler->postPreselectionInfo(preselections.infos.release(), preselections.count);

    // An audio rule that chose has written the track index, which then also counts as a choice of subtitles.
    if (firstPlay && !request.Names(StreamType::Text) && !preferred.subtitleMainLang.empty() &&
        !preferred.subtitleSubLang.empty() &&
        ApplyPreferredSubtitleLang(period.get(), targetMs, preferred.subtitleMainLang, preferred.subtitleSubLang,
                                   request))
        m_dataHandler->updateTrack(StreamType::Text, request.trackIndex, request.repIndex);
}

// The accessibility setting wins over every other choice of audio, the host's own too.
bool CDashDataProcessMgr::CheckAndApplyAudioDescription(const Period* period, const TrackRequest& request)
{
    if (!HasPeriod(period)) return false;
    const bool wanted = m_settingMgr->Get<bool>({"accessibility", "audio_description"});
    DASH_LOG("audio_description[%s]", wanted ? "enable" : "disable");
    if (!wanted) return false;

    const std::optional<int> track = FindAudioDescription(*period);
    if (!track) {
        DASH_LOG("Could not found appropriate adaptationset contain Audio description");
        return false;
    }
    DASH_LOG("AudioDescription adaptionset id  \"%d\" i", *track);
    m_dataHandler->updateTrack(StreamType::Audio, *track, request.repIndex);
    return true;
}

// By preselection where the Period has any, else by language; failing that, by selection priority.
void CDashDataProcessMgr::applyAudioPreference(const Period* period, int64_t targetMs, const std::string& language,
                                               TrackRequest& request, Preselections& preselections)
{
    bool chosen = false;
    _PreselectionInfos* infos = nullptr;
    if (!language.empty() && MpdContainer::getPreselectionData(period, infos, preselections.count)) {
        preselections.infos.reset(infos);
        chosen = ApplyPreselectionInfo(period, targetMs, language, infos, preselections.count, request);
    } else if (!language.empty()) {
        DASH_LOG("Fail to get valid preselection info!");
        preselections.count = 0;
        chosen = ApplyPreferredAudioLang(period, targetMs, language, request);
    }
    if (chosen || ApplySelectPriorForAdaptSet(period, targetMs, StreamType::Audio, request))
        m_dataHandler->updateTrack(StreamType::Audio, request.trackIndex, request.repIndex);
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
