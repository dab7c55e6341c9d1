// The pipeline between the engine object and the download and processing stages: the engine's state, the step that
// the engine thread runs, open and seek, and the transport's callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "download/CDashDownLoadMgr.h"
#include "download/CDashProcessDownloadData.h"
#include "download/OpenText.h"
#include "media/IOutputSource.h"
#include "net/ICurl.h"
#include "presentation/TrackChoice.h"
#include "util/DashDoorbell.h"
#include "util/DashMutex.h"
#include "util/HostMemory.h"
#include "util/PassMark.h"

namespace dashengine {

enum EngineState : int {
    STATE_INIT = 0,
    STATE_ERROR = 1,
    STATE_OPENING = 2,
    STATE_STOP = 3,  // the manifest is loaded and nothing plays yet, or every stream has finished
    STATE_PLAY = 4,
    STATE_SLEEP = 5,  // the output is full and the transfers are paused
};

// The process lock is held through each step, open, seek and release, and a step may sleep under it before a retry.
// The state tests, queries and setters never take it, so any thread may call them at any time, as may an event
// callback.
class CDashDataProcessMgr final : public Dashcommon::ICurlCB, public IOutputSource, public ITrackPreferences {
public:
    ~CDashDataProcessMgr() override { Quit(); }

    // All are borrowed.
    void Init(Dashcommon::CPlayerSupport* playerSupport, Dashcommon::ICurl* curl, CDashDataHandler* dataHandler,
              Dashcommon::IBandwidthPredictor* predictor, Dashcommon::IBitrateSwitcher* switcher,
              CDashOutputManager* outputMgr, CDashReportingHandler* reportingHandler, DashSettingMgr* settingMgr);
    Dashcommon::ICurlCB* GetCurlCB() { return this; }
    // The engine's and the transport's threads have ended.
    void Quit();

    // False when the text is refused. Otherwise the open ends in STATE_STOP or STATE_ERROR.
    bool Open(const std::string& url);
    // 0 or kErrFail.
    int seekAndPlay(float speed, int64_t targetMs, int trackType, int trackIndex, int repIndex);
    bool Play();
    void doProcess();
    // After each step, on the engine thread: paces the passes while anything moves, and otherwise waits for a call,
    // a pull, a transfer's bytes or end, or the next deadline.
    void RestAfterPass();
    // The last step changed something.
    bool StepChanged() const { return m_stepChanged; }
    // Something may have changed that the next step could act on.
    void Nudge() { m_doorbell.Ring(); }
    void ReleaseResource();
    void Close();

    bool IsOpening() const { return m_state == STATE_OPENING; }
    bool IsOpen() const;  // also in STATE_ERROR
    bool IsPlay() const { return m_state == STATE_PLAY; }
    bool IsStop() const { return m_state == STATE_STOP; }
    bool IsSleep() const { return m_state == STATE_SLEEP; }
    bool IsError() const { return m_state == STATE_ERROR; }
    bool IsPlaying() const;  // STATE_PLAY or STATE_SLEEP
    int GetLastError() const { return m_lastError; }
    void PrintCurrentState() const;

    // These need the process lock. Only an open or a seek leaves STATE_ERROR.
    void StateOpen();
    void StateError(int code);
    void StateStop();
    bool Sleep(const Dashcommon::IArrayBuffer* ring);
    bool Wake(const Dashcommon::IArrayBuffer* ring);
    void SetComplete() { m_processDownloadData->SetComplete(); }
    bool IsComplete() const { return m_processDownloadData->IsComplete(); }

    void LockProcess() { m_processLock.Lock(); }
    void UnlockProcess() { m_processLock.Unlock(); }

    // Times are milliseconds. The queries always answer true.
    bool GetDuration(int64_t* ms) const;
    bool GetDownloadBufferDuration(int64_t* ms) const;
    bool GetMaxSegmentDuration(uint32_t* ms) const;
    bool GetMaxPlayoutRate(double* rate) const;
    bool GetTimeShiftBufferDepth(int64_t* ms) const;
    int GetPlaySpeed() const { return 1; }
    void SetDurationInfo(int64_t ms);

    // 0, or kErrNoMatchingBitrate and no change.
    int SetInitialBitrates(uint32_t bitrate);
    int SetBitrates(uint32_t bitrate);
    bool SetAdaptiveBitrates();
    // It lasts until the next seek. 0, or kErrFail for null.
    int SetVariantLimit(const _VariantData* limit);
    // Gives the switcher the Representations that the stream now has, as far as that limit allows.
    void UpdateSwitcherStreams(StreamType type);

    // The languages count at the open, for the Period where it lands, and in each other Period that a stream enters.
    bool setPreferredLang(const char* language) { return setPreference(&Preferences::audioLang, language); }
    bool setPreferredSubtitleMainLang(const char* language)
    {
        return setPreference(&Preferences::subtitleMainLang, language);
    }
    bool setPreferredSubtitleSubLang(const char* language)
    {
        return setPreference(&Preferences::subtitleSubLang, language);
    }
    bool setAppId(const char* appId) { return setPreference(&Preferences::appId, appId); }
    TrackPreferences trackPreferences() const override;

    // Without effect: tracks are chosen through seekAndPlay.
    bool SetVideoStreamInitFlag(bool /*flag*/) { return true; }
    bool GetNumAudioTrack(uint32_t* /*count*/) const { return true; }
    bool GetAudioTrackInfo(uint32_t /*index*/, std::string& /*language*/) const { return true; }
    bool SetAudioTrack(uint32_t /*index*/) { return true; }
    bool SetAudioChannelConfig(const std::string& /*config*/) { return false; }
    bool SetAudioChannelConfig(uint32_t /*config*/) { return false; }

    int OnPrepare(Dashcommon::UnitObject* unit) override;
    int OnTransfer(Dashcommon::UnitObject* unit, int code, const unsigned char* data, unsigned size) override;
    void OnRedirect(Dashcommon::UnitObject* unit, const std::string& url) override;
    void onTiming(long long serverDate) override;
    void OnCompletionQueued() override { Nudge(); }

    int StreamEnd(StreamType type) override { return m_streamEnd[type]; }
    bool IsStreamFinished(StreamType type) const { return m_streamEnd[type] != kErrNone; }
    // A pull nudges the engine thread only where it waits for the host: where a wake would let a transfer go on, or
    // with processing stopped at a full output that now has room worth a refill. Anything less would buy a pass for
    // each pull, and race the host for the buffer.
    void RequestWake() override
    {
        m_wakeRequested = true;
        if (m_wakeMayResume) Nudge();
    }
    // Counted before the flag is read: a pull that comes between the processor finding the output full and marking
    // it so is seen by the pass's rest plan instead (`roomMadeWhileStopped`).
    void OnRoomMade(StreamType type) override;

private:
    struct Preferences {
        bool IsHbbTvApp() const;

        std::string audioLang;
        std::string subtitleMainLang;
        std::string subtitleSubLang;
        std::string appId;
        std::optional<_VariantData> variantLimit;
        // The video bitrate that DashSetBitrates fixed, until adaptation is allowed again.
        std::optional<uint32_t> pinnedBitrate;
    };

    bool setPreference(std::string Preferences::*field, const char* value);
    void rememberVariantLimit(const std::optional<_VariantData>& limit);
    void rememberPinnedBitrate(const std::optional<uint32_t>& bitrate);
    Preferences preferences() const;
    void setState(EngineState state, int lastError);
    void stopPipeline();

    bool ResolveURL(const PreparedOpenText& prepared);
    void applyOptions(const OpenOptions& options);

    void chooseTracks(int64_t targetMs, TrackRequest request);
    int64_t applyStartAnchor(int64_t targetMs);
    void applySpeed(float speed);

    bool canFeed(StreamType type) const;
    int feed(Segment_t& segment);
    bool isAwaitedAtGate(StreamType type) const;
    void openStartTimeGate();
    void publishFinishedStreams();
    struct PassMarks {
        Dashcommon::PassMark shape;   // states, flags, transfers, positions
        Dashcommon::PassMark levels;  // how full the rings and the output buffers are
    };
    PassMarks passMarks() const;
    bool isBlocked(StreamType type) const;
    bool hasInputToFeed(StreamType type) const;
    bool isRefillDue(StreamType type) const;
    bool roomMadeWhileStopped() const;
    void planRest(const PassMarks& before);

    Dashcommon::CPlayerSupport* m_playerSupport = nullptr;
    Dashcommon::ICurl* m_curl = nullptr;
    CDashDataHandler* m_dataHandler = nullptr;
    Dashcommon::IBandwidthPredictor* m_predictor = nullptr;
    Dashcommon::IBitrateSwitcher* m_switcher = nullptr;
    CDashOutputManager* m_outputMgr = nullptr;
    DashSettingMgr* m_settingMgr = nullptr;

    std::unique_ptr<CDashProcessDownloadData> m_processDownloadData;
    std::unique_ptr<CDashDownLoadMgr> m_downloadMgr;

    std::atomic<EngineState> m_state{STATE_INIT};
    std::atomic<int> m_lastError{kErrNone};
    std::atomic<int64_t> m_duration{0};
    PerType<std::atomic<int>> m_streamEnd;  // what StreamEnd answers
    std::atomic<bool> m_wakeRequested{false};
    // After the last step: a wake would let a transfer go on. The rings only drain in a step, so until the next one
    // a pull's request could do nothing else.
    std::atomic<bool> m_wakeMayResume{false};
    std::atomic<uint64_t> m_roomMade{0};  // pulls that took bytes

    // Engine thread only.
    Dashcommon::Doorbell m_doorbell;
    int64_t m_restMs = 0;  // after this pass; 0 paces it as one that moved something
    bool m_stepChanged = true;
    uint64_t m_roomMadeBeforeStep = 0;

    Dashcommon::RecursiveMutex m_processLock;
    bool m_presentationLoaded = false;
    std::string m_mpdAnchorPeriodID;
    int64_t m_mpdAnchorTime = kAbsentTime;
    bool m_trackPreferenceApplied = false;
    bool m_preselectionInfoPosted = false;

    mutable Dashcommon::Mutex m_preferenceLock;  // no other lock is taken inside it
    Preferences m_preferences;
};

}  // namespace dashengine
