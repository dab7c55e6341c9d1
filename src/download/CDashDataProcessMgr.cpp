// The pipeline's life cycle, its state machine, and the calls that it passes on.
#include "download/CDashDataProcessMgr.h"

#include <algorithm>

#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/DashCalcUtil.h"
#include "util/DashDatetime.h"
#include "util/DashLog.h"

using namespace Dashcommon;

namespace dashengine {

// Wires the borrowed collaborators together and builds the two owned stages. Processing has to
// exist first, because the download stage is handed a raw pointer to it. The data handler is given
// this object as its source of track preferences before either stage is built.
void CDashDataProcessMgr::Init(CPlayerSupport* playerSupport, ICurl* curl, CDashDataHandler* dataHandler,
                               IBandwidthPredictor* predictor, IBitrateSwitcher* switcher,
                               CDashOutputManager* outputMgr, CDashReportingHandler* reportingHandler,
                               DashSettingMgr* settingMgr)
{
    m_playerSupport = playerSupport;
    m_curl = curl;
    m_dataHandler = dataHandler;
    m_predictor = predictor;
    m_switcher = switcher;
    m_outputMgr = outputMgr;
    m_settingMgr = settingMgr;
    dataHandler->setTrackPreferences(this);
    m_processDownloadData = std::make_unique<CDashProcessDownloadData>(curl, dataHandler, this, outputMgr);
    m_downloadMgr = std::make_unique<CDashDownLoadMgr>(playerSupport, curl, predictor, switcher, outputMgr, dataHandler,
                                                       this, m_processDownloadData.get(), reportingHandler, settingMgr);
}

// The download stage goes first because it holds a pointer to the processing stage. Resetting an
// empty pointer does nothing, so the destructor can call this again after an explicit Quit.
// m_state stays as it was; only the last error tells of the abort.
void CDashDataProcessMgr::Quit()
{
    m_lastError = kErrAborted;
    m_downloadMgr.reset();
    m_processDownloadData.reset();
}

// Waits for a running step to give up the process lock; the gap between the two log lines shows
// how long that took. m_state is not changed here.
void CDashDataProcessMgr::ReleaseResource()
{
    DASH_LOG("Quickly release the curl resource ");
    const LockGuard guard(m_processLock);
    DASH_LOG("Quickly release the curl resource locked");
    stopPipeline();
}

void CDashDataProcessMgr::stopPipeline()
{
    // From here IsStreamFinished is false for every stream again, so an end code from the stopped
    // playback cannot pass for one of the next.
    for (std::atomic<int>& end : m_streamEnd) end = kErrNone;
    m_curl->Reset();
    m_downloadMgr->Close();
    m_dataHandler->reset();
    m_outputMgr->ClearOutputBuffer(kAllStreams, /*all=*/true);
}

// Unlike ReleaseResource, this keeps the data handler, the output buffers and the stream end
// codes. It ends in STATE_INIT, where IsOpen is false and so Sleep and Wake refuse.
void CDashDataProcessMgr::Close()
{
    const LockGuard guard(m_processLock);
    m_curl->Reset();
    m_downloadMgr->Close();
    m_state = STATE_INIT;
}

// The old error is cleared before the lock is taken, so that part does not wait for a running
// step. If the download stage refuses, m_state is left alone and the caller gets false.
bool CDashDataProcessMgr::Play()
{
    setState(STATE_STOP, kErrNone);
    const LockGuard guard(m_processLock);
    const bool playing = m_downloadMgr->Play();
    if (playing) m_state = STATE_PLAY;
    return playing;
}

bool CDashDataProcessMgr::IsOpen() const
{
    // Read once, so that both tests judge the same value. With two reads, a change from
    // STATE_OPENING to STATE_INIT in between would pass both tests and report an open engine.
    const EngineState state = m_state;
    return state != STATE_INIT && state != STATE_OPENING;
}

bool CDashDataProcessMgr::IsPlaying() const
{
    // One read again: if the state went from STATE_SLEEP to STATE_PLAY between two reads, neither
    // comparison would match and a playing engine would answer false.
    const EngineState state = m_state;
    return state == STATE_PLAY || state == STATE_SLEEP;
}

// In this order, so that whoever sees the state also sees its error.
void CDashDataProcessMgr::setState(EngineState state, int lastError)
{
    m_lastError = lastError;
    m_state = state;
}

// Takes effect only while opening, so an open that has already failed or been closed is not turned
// into STATE_STOP.
void CDashDataProcessMgr::StateOpen()
{
    if (!IsOpening()) return;
    m_presentationLoaded = true;
    setState(STATE_STOP, kErrNone);
}

void CDashDataProcessMgr::StateError(int code)
{
    DASH_LOG("StateError ENTER%d", code);
    if (!IsOpening()) DASH_LOG("StateError %d", code);
    // The host is told the cause, not what failed in its wake.
    if (!IsError()) setState(STATE_ERROR, code);
    DASH_LOG("StateError %d END", code);
}

void CDashDataProcessMgr::StateStop()
{
    if (!IsError()) setState(STATE_STOP, kErrNone);
}

// The state changes only after the processing stage has accepted the pause. When the engine is not
// open or is in error, Pause is not even called.
bool CDashDataProcessMgr::Sleep(const IArrayBuffer* ring)
{
    if (!IsOpen() || IsError() || !m_processDownloadData->Pause(ring)) return false;
    m_state = STATE_SLEEP;
    return true;
}

bool CDashDataProcessMgr::Wake(const IArrayBuffer* ring)
{
    if (!IsOpen() || IsError() || !m_processDownloadData->Resume(ring)) return false;
    m_state = STATE_PLAY;
    return true;
}

void CDashDataProcessMgr::PrintCurrentState() const
{
    // Indexed by the value of EngineState, so the order must match the enum and a new state needs
    // its name here.
    static constexpr const char* kStateNames[] = {"INIT", "ERROR", "OPENING", "STOP", "PLAY", "SLEEP"};
    DASH_LOG("CDashDataProcessMgr::printCurrentState ");
    DASH_LOG("CDashDataProcessMgr  state : STATE_%s ", kStateNames[m_state]);
    DASH_LOG("m_lastError : %d ", GetLastError());
    DASH_LOG("m_resumePlayTime : %d ", 0);
}

// With a nonzero m_type the duration is the time since the availability start and grows with the
// server clock: 1000 s now and a start at 940 s give 60000 ms. Otherwise it is the last value
// given to SetDurationInfo.
bool CDashDataProcessMgr::GetDuration(int64_t* ms) const
{
    const MpdView mpd = m_dataHandler->viewMpd();
    *ms = mpd->m_type ? SaturatingMul(getServerTimeSec() - mpd->getAvailabilityStartTimeSec(), kMsPerSecond)
                      : m_duration.load();
    return true;
}

// The longer of video and audio counts, and text is left out. 4500000 µs of video and 3900000 µs
// of audio give 4500 ms.
bool CDashDataProcessMgr::GetDownloadBufferDuration(int64_t* ms) const
{
    *ms = std::max(m_dataHandler->getSegmentTimeInMPDUs(StreamType::Video),
                   m_dataHandler->getSegmentTimeInMPDUs(StreamType::Audio)) /
          kUsPerMs;
    return true;
}

bool CDashDataProcessMgr::GetMaxSegmentDuration(uint32_t* ms) const
{
    m_dataHandler->getMaxSegmentDuration(ms);
    return true;
}

bool CDashDataProcessMgr::GetMaxPlayoutRate(double* rate) const
{
    m_dataHandler->getMaxPlayoutRate(rate);
    return true;
}

bool CDashDataProcessMgr::GetTimeShiftBufferDepth(int64_t* ms) const
{
    *ms = m_dataHandler->getTimeShiftBufferDepth();
    DASH_LOG("GetTimeShiftBufferDepth %" PRId64, *ms);
    return true;
}

void CDashDataProcessMgr::SetDurationInfo(int64_t ms)
{
    m_duration = ms;
    DASH_LOG("Update Current Duration, %" PRId64, ms);
}

int CDashDataProcessMgr::SetInitialBitrates(uint32_t bitrate)
{
    // The switcher hears of a refresh or a new Period after the stream, and its index must be one of the stream's list.
    const MpdView locked = m_dataHandler->viewMpd();
    // Refreshed even when no bitrate matches afterwards; in that case only the stream's current
    // index is left untouched.
    UpdateSwitcherStreams(StreamType::Video);
    const int index = m_switcher->GetMatchedVideoStreamIndex(static_cast<int>(bitrate));
    if (index == kNoStreamIndex) return kErrNoMatchingBitrate;
    if (index != m_dataHandler->GetCurrentStreamIndex(StreamType::Video))
        m_dataHandler->SetCurrentStreamIndex(index, StreamType::Video);
    return kErrNone;
}

int CDashDataProcessMgr::SetBitrates(uint32_t bitrate)
{
    // No switch decision may come between the choice and the end of switching.
    const MpdView locked = m_dataHandler->viewMpd();
    // A failure returns before the estimate, the switching flag or the remembered pin is touched,
    // so adaptation goes on as before.
    if (const int code = SetInitialBitrates(bitrate)) return code;
    m_predictor->SetCurrentBandwidth(SaturateCast<int>(bitrate));
    m_switcher->SetEnableSwitch(false);
    rememberPinnedBitrate(bitrate);
    return kErrNone;
}

bool CDashDataProcessMgr::SetAdaptiveBitrates()
{
    // The pin is forgotten first, so that no old pin is left once switching is on.
    rememberPinnedBitrate(std::nullopt);
    m_switcher->SetEnableSwitch(true);
    return true;
}

void CDashDataProcessMgr::rememberPinnedBitrate(const std::optional<uint32_t>& bitrate)
{
    const LockGuard guard(m_preferenceLock);
    m_preferences.pinnedBitrate = bitrate;
}

// Null is passed on but not remembered, so a limit stored earlier stays and is applied again at
// the next UpdateSwitcherStreams.
int CDashDataProcessMgr::SetVariantLimit(const _VariantData* limit)
{
    if (limit) rememberVariantLimit(*limit);
    return m_switcher->DashSetVariantInfo(limit);
}

void CDashDataProcessMgr::rememberVariantLimit(const std::optional<_VariantData>& limit)
{
    const LockGuard guard(m_preferenceLock);
    m_preferences.variantLimit = limit;
}

void CDashDataProcessMgr::UpdateSwitcherStreams(StreamType type)
{
    std::vector<bs_streaminfo_t> infos;
    m_dataHandler->getStreamInfos(infos, type);
    m_switcher->SetStreamInfos(infos, type);

    // The limit must be applied anew to each fresh video list. preferences() returns a copy, so
    // m_preferenceLock is already free when the switcher is called.
    const std::optional<_VariantData> limit = preferences().variantLimit;
    if (limit && type == StreamType::Video) m_switcher->DashSetVariantInfo(&*limit);
}

// The member pointer selects which text preference to replace. The value must not be null, since a
// std::string cannot be assigned from a null pointer.
bool CDashDataProcessMgr::setPreference(std::string Preferences::*field, const char* value)
{
    const LockGuard guard(m_preferenceLock);
    m_preferences.*field = value;
    return true;
}

CDashDataProcessMgr::Preferences CDashDataProcessMgr::preferences() const
{
    const LockGuard guard(m_preferenceLock);
    return m_preferences;
}

int CDashDataProcessMgr::OnPrepare(UnitObject* unit)
{
    m_downloadMgr->OnPrepare(unit);
    return kErrNone;
}

int CDashDataProcessMgr::OnTransfer(UnitObject* unit, int code, const unsigned char* data, unsigned size)
{
    const int result = m_downloadMgr->OnTransfer(unit, code, data, size);
    // The next step has something new only for bytes that were refused (a transfer to pause) or that found their ring
    // empty: processing has taken all before them and rests. A document waits for its completion.
    const StreamType type = StreamTypeOf(DownloadIdOf(*unit));
    // Size() is read after the bytes went in, so a size no larger than this delivery means that
    // the ring was empty before. 1000 bytes into an empty ring ring the doorbell; on top of 200
    // waiting bytes the ring holds 1200 and they do not.
    if (result != kErrNone || (IsAudioVideoOrText(type) && m_processDownloadData->InputOf(type).ring.Size() <= size))
        Nudge();
    return result;
}

void CDashDataProcessMgr::OnRedirect(UnitObject* unit, const std::string& url)
{
    m_processDownloadData->OnRedirect(unit, url);
}

void CDashDataProcessMgr::onTiming(long long serverDate)
{
    m_dataHandler->alignLocalWithServerTime(serverDate);
}

}  // namespace dashengine
