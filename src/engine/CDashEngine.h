// The object behind one id of the public interface. It owns one of each component, wires them, and runs the engine
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dashengine/DashApi.h"
#include "download/CDashDataProcessMgr.h"
#include "download/CDashReportingHandler.h"
#include "engine/DumpFiles.h"
#include "media/CDashOutputManager.h"
#include "presentation/CDashDataHandler.h"
#include "util/CDashCodecInfo.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashLog.h"
#include "util/DashSettingMgr.h"
#include "util/DashThread.h"

namespace dashengine {

// How many throughput samples an estimate looks at: the less is buffered, the faster it has to follow.
int PredictorSampleCount(uint32_t maxSegmentMs, int32_t bufferedMs, unsigned pollingIntervalMs);

// Between Init and Quit any thread may call any operation. The engine lock keeps a seek and a pull apart and is never
// taken by the engine thread, nor by a query, so that an event callback may ask whatever it likes.
//
// Times are milliseconds. A query that answers false has written nothing; most do so until the engine is open.
class CDashEngine {
public:
    struct Deleter {
        void operator()(CDashEngine* engine) const { Destroy(engine); }
    };
    using Ptr = std::unique_ptr<CDashEngine, Deleter>;

    static constexpr int kStillOpening = 1;

    static Ptr Create(int id) { return Ptr(new CDashEngine(id)); }
    static void Destroy(CDashEngine* engine) { delete engine; }

    // False when a thread cannot be started.
    bool Init();
    bool ReleaseResource();
    void Quit();

    // A call may have given the engine thread something to do.
    void Nudge() { m_dataProcessMgr.Nudge(); }

    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

    // Open, play and pull

    // 0 or kErrFail.
    int BeginOpen(const char* url);
    // 0, kStillOpening or an engine error code.
    int EndOpen() const;
    // The next seek is the first after an open; the open named a start position.
    bool SetOpenMode(bool on) { return SetWhenOpen(m_openMode, on); }
    bool SetResumeMode(bool on) { return SetWhenOpen(m_resumeMode, on); }
    // 0 or kErrFail.
    int SeekAndPlay(float speed, int64_t timeMs, int trackType, int trackIndex, int repIndex);
    // 0, kErrEndOfStream or the engine's error code.
    int GetData(unsigned size, char* buffer, unsigned* outSize, const int* streamType);
    // They stop and restart the pull, and answer whether that changed anything.
    bool Pause();
    bool Resume();

    // On the calling thread: inside an event callback of this engine.
    bool IsInsideCallback() const { return m_playerSupport.IsCallingBack(); }

    bool IsOpen() const { return m_dataProcessMgr.IsOpen(); }
    bool IsOpenning() const { return m_dataProcessMgr.IsOpening(); }
    bool IsStop() const { return m_dataProcessMgr.IsStop(); }
    bool IsError() const { return m_dataProcessMgr.IsError(); }
    bool IsPause() const { return !m_outputMgr.IsOutputEnabled(); }
    bool IsPlay() const { return m_dataProcessMgr.IsPlaying() && !IsPause(); }
    int GetLastError() const { return m_dataProcessMgr.GetLastError(); }
    int GetPlaySpeed() const { return m_dataProcessMgr.GetPlaySpeed(); }

    // The presentation and its clock

    bool GetDuration(int64_t* ms) const { return m_dataProcessMgr.GetDuration(ms); }
    // While opening, from the manifest as far as it has been read; false while that does not tell.
    bool GetManifestDuration(int64_t* ms) const;
    bool GetDownloadBufferDuration(uint32_t* ms) const;
    bool GetMaxSegmentDuration(uint32_t* ms) const { return IsOpen() && m_dataProcessMgr.GetMaxSegmentDuration(ms); }
    bool GetMaxPlayoutRate(double* rate) const { return IsOpen() && m_dataProcessMgr.GetMaxPlayoutRate(rate); }
    bool GetTimeShiftBufferDepth(int64_t* ms) const { return IsOpen() && m_dataProcessMgr.GetTimeShiftBufferDepth(ms); }
    bool GetIsLiveStream(uint32_t* live) const;
    bool GetMediaPresentationDuration(int64_t* ms) const;
    bool GetTimeLineStartTime(int64_t* ms) const;
    int GetStartDate(DashStartDateInfo* info) const { return IsOpen() ? m_dataHandler.GetStartDate(info) : kErrFail; }
    bool GetLiveDuration(int64_t* startMs, int64_t* endMs) const;
    bool GetIsValidLiveSegment(uint32_t* valid) const;
    bool GetAvailabilityStartTime(int64_t* ms) const;
    bool GetStartPosition(int64_t* ms) const;
    bool GetL1ServerTime(int64_t* us) const;
    bool GetMpdJsonInfo(char** json) const;
    bool GetPrftInfo(_PrftInfos** info) const { return IsOpen() && m_dataHandler.GetPrftInfo(info); }

    // Streams and tracks

    bool GetStreamsInfo(bool* video, bool* audio, bool* subtitle);
    bool IsSubtitleOnly(bool* only) const;
    bool GetStreamAttribute(_StreamAttributes** list, StreamType type) const;
    bool GetStreamAttributeEx(_StreamAttributes** list, StreamType type) const;
    bool GetStreamAttributeAll(_StreamInfos** list, StreamType type) const;
    bool GetExSubtitlePath(char** url) const;
    bool GetAvailableStreamInfo(DashStreamInfo* infos, uint32_t max, uint32_t* count) const;
    bool GetNumAudioTrack(uint32_t* count) const { return IsOpen() && m_dataProcessMgr.GetNumAudioTrack(count); }
    bool GetAudioLanguageCode(uint32_t index, std::string& language) const;

    // Bitrates

    // `*current` is all ones without a video stream.
    bool GetAdaptiveBitrates(unsigned long* bitrates, uint32_t max, uint32_t* count, uint32_t* current) const;
    int GetCurrentBandwidth() const { return m_bwPredictor->GetCurrentBandwidth(); }
    int SetInitialBitrates(uint32_t bitrate);
    void SetBitrates(uint32_t bitrate);
    void SetAdaptiveBitrates();
    int DashSetVariantInfo(const _VariantData* limit);
    // Pins the video to a Representation by its index.
    bool SetCurrentStream(int index);
    void SetEnableSwitch(bool enable) { m_bitrateSwitcher->SetEnableSwitch(enable); }
    bool GetEnableSwitch() const { return m_bitrateSwitcher->GetEnableSwitch(); }

    // Configuration

    void SetOnEventCallbackEx(void* callback, void* userData);
    void SetOnDRMErrorCallbackEx(void* callback, void* userData);
    void SetCertificatePath(const char* folder) { m_curl->SetCertificatepath(folder); }
    void SetCertificateInfo(const char* file) { m_curl->SetCertificateInfo(file); }
    void SetAudioSupportedcodec(const char* mediaType) { m_codecInfo.SetAudioSupportedcodec(mediaType); }
    void SetVideoSupportedCodec(const char* mediaType, int maxWidth, int maxHeight);
    void EnableCodecFilter();
    void DisableCodecFilter();
    void DashSetPreferredLanguage(const char* code) { m_dataProcessMgr.setPreferredLang(code); }
    void DashSetPreferredSubtitleMainLanguage(const char* code) { m_dataProcessMgr.setPreferredSubtitleMainLang(code); }
    void DashSetPreferredSubtitleSubLanguage(const char* code) { m_dataProcessMgr.setPreferredSubtitleSubLang(code); }
    void DashSetAppId(const char* appId);
    bool UpdateSetting(const std::string& json);
    static constexpr char kUnknownSetting[] = "empty";
    std::string GetSetting(const std::string& key) const;

    // Without effect

    bool SetAudioTrack(uint32_t index) { return m_dataProcessMgr.SetAudioTrack(index); }
    bool SetAudioChannelConfig(const std::string& config) { return m_dataProcessMgr.SetAudioChannelConfig(config); }
    bool SetAudioChannelConfig(uint32_t config) { return m_dataProcessMgr.SetAudioChannelConfig(config); }
    bool GetAudioTrackInfo(DashAudioTrackInfo* /*infos*/, uint32_t /*max*/, uint32_t* /*count*/) const { return true; }
    bool ClrEngineBuffer() { return true; }
    void SetUserAgent(const std::string& /*userAgent*/) {}
    void GetUserAgent(std::string& /*userAgent*/) const {}

private:
    explicit CDashEngine(int id);
    ~CDashEngine() { Quit(); }

    static bool ProcessThread(void* engine);
    void feedBitrateRules();

    bool SetWhenOpen(std::atomic<bool>& mode, bool on);
    bool enableOutput(bool enable);
    int64_t seekTarget(int64_t timeMs);

    // In the order of their making. Quit has ended both threads and the downloads before any of them is destroyed.
    const int m_id;
    DashSettingMgr m_settingMgr;
    CDashCodecInfo m_codecInfo;
    Dashcommon::CPlayerSupport m_playerSupport;
    std::unique_ptr<Dashcommon::ICurl> m_curl;
    std::unique_ptr<Dashcommon::IBitrateSwitcher> m_bitrateSwitcher;
    std::unique_ptr<Dashcommon::IBandwidthPredictor> m_bwPredictor;
    CDashDataProcessMgr m_dataProcessMgr;
    CDashDataHandler m_dataHandler;
    CDashReportingHandler m_reportingHandler;
    CDashOutputManager m_outputMgr;

    Dashcommon::QuietPassLog m_passLog;  // the engine thread's
    Dashcommon::Thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_threadDied{false};

    std::atomic<int64_t> m_liveStartMs{kAbsentTime};  // the start of the live window at the first play
    std::atomic<bool> m_resumeMode{false};
    std::atomic<bool> m_openMode{false};

    Dashcommon::RecursiveMutex m_lock;
    DumpFiles m_dumpFiles;
};

}  // namespace dashengine
