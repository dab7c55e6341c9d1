// The data handler's life, and the flags and states that the stages of the pipeline share through it.
#include "presentation/CDashDataHandler.h"

#include <algorithm>
#include <utility>

#include "media/CDashMp4Processor.h"
#include "util/DashLog.h"

namespace dashengine {

using Dashcommon::LockGuard;
using Dashcommon::StreamState;

namespace {

// Segments of pictures larger than this are big enough to be worth fetching in groups of samples.
constexpr uint32_t kFullHdWidth = 1920;
// 1080 lines rounded up to whole 16-line macroblocks give 68 * 16 = 1088, so a Full HD stream that
// declares its coded height still does not count as larger than Full HD.
constexpr uint32_t kFullHdCodedHeight = 1088;

// The names are positional: they must stand in the order in which PerType indexes the stream
// types, or the log lines name the wrong stream.
constexpr PerType<const char*> kStreamNames{{"video", "audio", "subtitle"}};

bool IsVideoOrAudio(StreamType type)
{
    return type == StreamType::Video || type == StreamType::Audio;
}

}  // namespace

// Both are defined here because the header only forward-declares CDashMp4Processor, and the
// unique_ptr members need the complete type to destroy one.
CDashDataHandler::CDashDataHandler() = default;
CDashDataHandler::~CDashDataHandler() = default;

void CDashDataHandler::Init(Dashcommon::IBitrateSwitcher* switcher, CDashOutputManager* outputMgr,
                            Dashcommon::CPlayerSupport* playerSupport, CDashCodecInfo* codecInfo,
                            DashSettingMgr* settings)
{
    m_bitrateSwitcher = switcher;
    m_outputMgr = outputMgr;
    m_playerSupport = playerSupport;
    m_codecInfo = codecInfo;
    m_settingMgr = settings;
    // An empty manifest still gives each type a stream and a processor, which matters because
    // stream() dereferences its pointer unchecked. Init therefore has to come before the other
    // operations.
    startPresentation({});
}

// The processors are made anew as well, since each writes initialisation data only once in its life.
void CDashDataHandler::startPresentation(MpdContainer container)
{
    LockGuard guard(m_lock);
    m_mpdContainer = std::move(container);
    for (StreamType type : kVideoAudioText) {
        // This destroys the stream of the earlier presentation along with its track choices and
        // download flags, so a CDashStream pointer obtained before this point dangles.
        m_tracks[type] = Track();
        m_tracks[type].stream =
            std::make_unique<CDashStream>(&m_mpdContainer, type, m_bitrateSwitcher, m_playerSupport);
        // The callback belongs to the handler and outlasts a presentation, so each new stream has
        // to be given it again.
        if (m_sampleCallback) stream(type).setUpdateIndexCB(m_sampleCallback);
        stream(type).setEntryChoice([this, type](const Period& period) { return preferredTrack(period, type); });
        m_processors[type] = std::make_unique<CDashMp4Processor>(this, m_playerSupport);
        m_processors[type]->SetDRMInfo(m_drmType);
    }
    m_hasValidTrack = false;
    m_liveToVodMode = false;
    m_exSubtitlePath.clear();
    m_lastPostedPeriodStartMs.reset();
    m_liveContentAvailableTimer.stop();
    m_systemType = Dashcommon::system_type_t{};
    m_timeLineStartTime = kAbsentTime;
    m_openFlag = m_resumeFlag = m_reopenFlag = false;
    m_selfInitSegment = m_cmafBrand = false;
}

void CDashDataHandler::setUpdateIndexCB(Dashcommon::ISampleCallback* callback)
{
    // Streams made later get the callback from startPresentation, those that exist now from the
    // loop below.
    LockGuard guard(m_lock);
    DASH_LOG("updatesampleindex callback is setted");
    m_sampleCallback = callback;
    for (Track& track : m_tracks) track.stream->setUpdateIndexCB(callback);
}

void CDashDataHandler::reset()
{
    ResetStream();
    LockGuard guard(m_lock);
    // Only these two flags are cleared; segmentEnd and rangeDownloadOff keep their values across a
    // seek.
    for (Track& track : m_tracks) {
        track.sampleEnd = false;
        track.moofEnd = false;
    }
}

void CDashDataHandler::beginAnew()
{
    LockGuard guard(m_lock);
    resetDisconBox(true, true, true);
    for (Track& track : m_tracks) {
        track.stream->resetPeriodChangeStatus();
        track.stream->resetPeriodEndStatus();
    }
    // The loop above touches all three streams, but this call sets the state of contained ones
    // only. It takes the lock a second time, which works because the lock is recursive.
    setStreamState(Dashcommon::STREAM_STATE_INITIAL);
}

CDashStream* CDashDataHandler::getStreamByType(StreamType type) const
{
    if (const Track* track = m_tracks.Find(type)) return track->stream.get();
    DASH_LOG("invalid stream type");
    return nullptr;
}

// The lock covers only the lookup. A caller that goes on to use the stream needs lockStream around
// that use too.
CDashStream* CDashDataHandler::getStreamByTypeMT(StreamType type) const
{
    LockGuard guard(m_lock);
    return getStreamByType(type);
}

// The member pointer lets one function serve all four flags. For text the call does nothing, and
// getFlag then answers false.
void CDashDataHandler::setFlag(StreamType type, bool Track::*flag, bool value)
{
    LockGuard guard(m_lock);
    if (IsVideoOrAudio(type)) m_tracks[type].*flag = value;
}

bool CDashDataHandler::getFlag(StreamType type, bool Track::*flag) const
{
    LockGuard guard(m_lock);
    return IsVideoOrAudio(type) && m_tracks[type].*flag;
}

bool CDashDataHandler::IsTrunDownloadEnabled(StreamType type) const
{
    // The view keeps the lock to the end of the function, and the calls below lock again. Both
    // comparisons are strict: 1920x1088 is not large, 3840x2160 is.
    const MpdView mpd = viewMpd();
    const bool isLarge = mpd->getMaxVideoWidth() > kFullHdWidth || mpd->getMaxVideoHeight() > kFullHdCodedHeight;
    return isLarge && !mpd->isSingleSegmentType() && !IsCmafDownloadEnabled() && !IsRangeDownloadOff(type);
}

bool CDashDataHandler::IsCmafDownloadEnabled() const
{
    return m_cmafBrand && !viewMpd()->isSingleSegmentType();
}

void CDashDataHandler::setStreamState(StreamState state)
{
    LockGuard guard(m_lock);
    for (StreamType type : kAudioVideoText) {
        if (!Contains(type)) continue;
        DASH_LOG("[DASH TIME] set %s stream state to be %d", kStreamNames[type], state);
        stream(type).setStreamState(state);
    }
}

void CDashDataHandler::setStreamState(StreamType type, StreamState state)
{
    LockGuard guard(m_lock);
    if (CDashStream* found = getStreamByType(type)) found->setStreamState(state);
}

StreamState CDashDataHandler::getStreamState() const
{
    LockGuard guard(m_lock);
    // A type that is not contained gets STREAM_STATE_NO_STREAM, which must compare above the real
    // states so that it cannot win the minimum. It is the answer only when no type is contained.
    PerType<StreamState> states;
    for (StreamType type : kVideoAudioText) {
        states[type] = Contains(type) ? stream(type).getStreamState() : Dashcommon::STREAM_STATE_NO_STREAM;
    }
    const StreamState least = *std::min_element(states.begin(), states.end());
    DASH_LOG("[DASH TIME]state_video %d state_audio %d state_text %d -> %d", states[StreamType::Video],
             states[StreamType::Audio], states[StreamType::Text], least);
    return least;
}

StreamState CDashDataHandler::getStreamState(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    if (!found) {
        DASH_LOG("[DASH TIME] Error: stream is NULL for type %d!!!", static_cast<int>(type));
        return Dashcommon::STREAM_STATE_INITIAL;
    }
    DASH_LOG("[DASH TIME] getStreamState return %d for stream type %d", found->getStreamState(),
             static_cast<int>(type));
    return found->getStreamState();
}

StreamState CDashDataHandler::StateOf(StreamType type) const
{
    LockGuard guard(m_lock);
    const CDashStream* found = getStreamByType(type);
    return found ? found->getStreamState() : Dashcommon::STREAM_STATE_INITIAL;
}

void CDashDataHandler::setFragTime(uint64_t fragTimeNs, uint64_t segmentTimeNs)
{
    LockGuard guard(m_lock);
    for (StreamType type : kVideoAudioText) {
        if (!Contains(type)) continue;
        // The processor gets its times before the state changes, and both happen under one lock,
        // so a thread that reads the state through the handler cannot see STREAM_STATE_SETFRAGTIME
        // too early.
        m_processors[type]->SetFragTime(fragTimeNs, segmentTimeNs);
        DASH_LOG("setStreamState to be STREAM_STATE_SETFRAGTIME for %s stream", kStreamNames[type]);
        stream(type).setStreamState(Dashcommon::STREAM_STATE_SETFRAGTIME);
    }
}

}  // namespace dashengine
