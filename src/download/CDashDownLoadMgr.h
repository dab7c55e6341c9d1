// Decides what is downloaded next, begins it, takes its bytes, and acts on how it ended.
//
// Each stream type works on one segment at a time. A segment takes one request, or several when it is resumed after a
// failure or fetched in sample groups; each begins at the byte after the last one received. The next segment is chosen
// only when all of this one has been processed and found whole.
#pragma once

#include <cstdint>
#include <string>

#include "abr/IBandwidthPredictor.h"
#include "abr/IBitrateSwitcher.h"
#include "download/CDashDownloadUnit.h"
#include "download/CDashProcessDownloadData.h"
#include "download/CDashReportingHandler.h"
#include "download/SampleGroups.h"
#include "media/IDashBasicHelperEvent.h"
#include "mpd/model/MpdTiming.h"
#include "presentation/ISampleCallback.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashSimpleHeartBeatTimer.h"
#include "util/PassMark.h"

namespace dashengine {

class DashSettingMgr;

// In the block operations, the type that stands for all of them.
inline constexpr StreamType kAllStreams = StreamType::Unsupported;

// The first in-band event that reached the host. Its scheme and value are taken from its AdaptationSet only.
struct HistoryEmsgEvent {
    std::string schemeIdUri;
    std::string value;
    const void* adaptationSet = nullptr;
};

// Takes no lock of its own. OnPrepare and OnTransfer run under the transport's lock, all else under the data process
// manager's.
class CDashDownLoadMgr final : public IDashBasicHelperEvent, public Dashcommon::ISampleCallback, public IReportSender {
public:
    // All are borrowed.
    CDashDownLoadMgr(Dashcommon::CPlayerSupport* playerSupport, Dashcommon::ICurl* curl,
                     Dashcommon::IBandwidthPredictor* predictor, Dashcommon::IBitrateSwitcher* switcher,
                     CDashOutputManager* outputManager, CDashDataHandler* dataHandler,
                     CDashDataProcessMgr* dataProcessMgr, CDashProcessDownloadData* processDownloadData,
                     CDashReportingHandler* reportingHandler, DashSettingMgr* settingMgr);

    // Requests the manifest. How that ends shows in the engine's state.
    bool Open(const std::string& url, const std::string& extParam);
    // Forgets every download; the caller has reset the transport.
    void Close();
    bool Play();
    void enableDownload() { m_downloadEnabled = true; }
    void disableDownload() { m_downloadEnabled = false; }

    // The pipeline step, in its order. `serviceLocation` and `segmentUrl` are those of the segment processed last.
    void processComplete(int processingResult, const std::string& serviceLocation, const std::string& segmentUrl);
    int DoStreamSync();
    void probeAndDownload();
    void checkHeartbeatAndUpdateMPD();

    // Null between Close and Play.
    Segment_t* getCurrentSegment(StreamType type);
    CDashFragment* getFragment(StreamType type);
    // Nothing of the type is being downloaded, processed or checked.
    bool IsSettled(StreamType type) const;
    // The stream has more to fetch in the Period that is being downloaded.
    bool isInPeriod(StreamType type) const;

    void blockStreamSwitch(StreamType type) { switchBlocked(type) = true; }
    void unblockStreamSwitch(StreamType type) { switchBlocked(type) = false; }
    bool isStreamSwitchBlocked(StreamType type) { return switchBlocked(type); }
    // So many video requests start without a switch check.
    void setBlockVideoSwitchCount(int count) { m_blockVideoSwitchCount = count; }

    uint64_t GetStreamTime(StreamType type) const;

    // Folds in what a pass may change of the downloads, and how full their rings are.
    void AddToPassMarks(Dashcommon::PassMark& shape, Dashcommon::PassMark& levels) const;
    // A stream asked for its next request in the last pass and got none: only time may bring it.
    bool AwaitsTime() const { return m_awaitsTime; }
    // Until the next manifest refresh is due; DashSimpleHeartBeatTimer::kDisabled for none.
    int64_t MsUntilRefresh() const;
    bool isNewPeriodStart() const { return m_newPeriodStart; }
    void resetNewPeriodStart() { m_newPeriodStart = false; }

    void OnPrepare(Dashcommon::UnitObject* unit);
    int OnTransfer(Dashcommon::UnitObject* unit, int code, const unsigned char* data, unsigned size);

    void OnSubSegmentIndexLoaded(StreamType type) override;
    void OnInbandEvent(Dashcommon::emsg_info_t* message, const void* adaptationSet, uint64_t segmentStartUs) override;

    bool UpdateSampleIndexCB(StreamType type) override;
    int UpdateSegmentDuration(StreamType type, uint64_t durationUs) override;
    int UpdateSampleDuration(StreamType type) override;

    void sendReportingGet(const std::string& url, int reportingType) override;

private:
    enum class Phase {
        Free,           // the next segment may be chosen
        RequestDue,     // downloadingRange is to be requested, or is in flight
        BetweenGroups,  // the next range of the segment is to be planned
        Downloaded,     // waits to be processed and found whole
    };

    struct SegmentProgress {
        Phase phase = Phase::Free;
        uint64_t receivedBytes = 0;
        int64_t countedUs = 0;  // of its duration, already in the type's stream time
        bool noBandwidthSample = false;
        bool indexLoaded = false;

        bool inSampleGroups = false;
        uint32_t sampleIndex = 0;  // the first sample of `samples` that is not yet downloaded
        SampleEntry samples;
    };

    struct Track {
        CDashFragment unit;
        Segment_t segment;
        SegmentProgress progress;
        bool liveAvailability = true;  // false while the manifest lists no further segment
        bool newPeriod = false;
        uint64_t streamTimeUs = 0;  // how far the Period has been downloaded; 0 while unknown
        uint32_t samplesPerGroup = 1;
    };

    // The flags of a request that is no segment.
    enum RequestFlag : unsigned { kPlainGet = 0, kTiming = 1, kHead = 2, kReport = 4, kTimeout30 = 8 };

    // A finished transfer, while it is being dealt with.
    struct Completion {
        Dashcommon::UnitObject& unit;
        DownloadId id;
        Segment_t* segment;  // null for a download that is no segment
    };

    // The names by which the log tells the types apart.
    struct TypeWords {
        const char* title;
        const char* word;
        const char* downloadTag;
    };
    static const TypeWords& WordsOf(StreamType type);

    bool beginRequest(DownloadId id, const std::string& url, unsigned flags = kPlainGet);
    void failEngine(int code);

    // Scheduling
    bool& switchBlocked(StreamType type);
    bool isMidSegment(StreamType type) const;
    bool canStartDownloadNext(StreamType type);
    void downloadNext(StreamType type);
    void downloadWholeSegment(StreamType type);
    bool selectNextSegment(StreamType type, bool maySwitch);
    void checkAndSwitchRepresentation(StreamType type);
    bool downloadFragment(DownloadId id, Segment_t* segment, bool noBandwidthSample);

    // Sample groups
    void downloadTrunCase(StreamType type);
    bool beginSampleGroups(StreamType type);
    void downloadHeaderChunk(StreamType type);
    void takeSampleTable(StreamType type);
    void downloadSampleGroup(StreamType type);
    void narrowToNextRange(StreamType type, const SampleGroup& group);
    bool hasReachedSegmentEnd(const Completion& done) const;
    void countDownloadedUpTo(StreamType type, int64_t inSegmentUs);

    // Receiving
    int receiveMedia(StreamType type, const unsigned char* data, unsigned size);
    int receiveSubtitle(Dashcommon::UnitObject* unit, const unsigned char* data, unsigned size);
    void receiveDocument(Dashcommon::UnitObject* unit, DownloadId id, const unsigned char* data, unsigned size);

    // Completion
    void onTransferFinished(Dashcommon::UnitObject& unit);
    void onManifestFailed(const Completion& done);
    void onSegmentFinished(const Completion& done);
    void onDocumentFinished(const Completion& done);
    bool askedBeyondSegmentEnd(const Completion& done) const;
    void measureVideoSpeed(Dashcommon::UnitObject& unit);
    void preProcessCurlCode(Dashcommon::UnitObject* unit);
    int GetMaxRetryCount() const;
    bool isDvbLive() const;
    void onSegmentRetry(const Completion& done);
    bool stopsDvbLiveRetry(const Completion& done);
    void selectSegmentRetryUrl(const Completion& done);
    void retryDownloadSegment(const Completion& done);
    void dropSegment(StreamType type);
    void onFinalFailure(const Completion& done, int code);
    void checkSegmentIsWhole(StreamType type);
    void onInvalidSegment(const std::string& serviceLocation, const std::string& segmentUrl);

    // Success
    int OnProcessOK(const Completion& done);
    void onSegmentDownloaded(const Completion& done);
    void onMediaDownloaded(StreamType type);
    void setLiveAvailability(StreamType type, bool available);
    void switchRangeDownloadOff(StreamType type);
    void followRangeDownloadOff(StreamType type);
    void downloadFont();

    // Manifest, timing and xlinks
    int onFirstManifest();
    int onRefreshedManifest();
    int onMPDLoaded();
    int applyRefresh(bool fetched);
    int MainDataReload(bool fetched);
    bool fetchPendingXlinks();
    void afterExternalResourceLoaded();
    void armHeartbeat();
    void lookForNewSegments(bool fetched);
    void resumeAfterRefresh();
    void getUTCTimeFromRemote(bool reload);
    void onXSDateLoaded();
    void onXSDateReloaded();
    void onTimingHeadReloaded() { checkClockDrift(); }
    void alignClockWith(const std::string& dateTime);
    void checkClockDrift();
    void getXlinkFromRemote();
    void onXlinkLoaded();
    void afterXlink();
    void onOpenResourceFailed(DownloadId id);
    // Asks for a manifest refresh now; every refresh passes beginAskedRefresh.
    void reDownloadManifest();
    void beginAskedRefresh();
    int64_t msUntilRefreshAllowed() const;

    // Reports
    void report(const std::string& errorCode, const std::string& url, const std::string& ipAddress,
                const std::string& serviceLocation);
    void reportSegment(const std::string& errorCode, const Completion& done);
    void reportConnectionFailure(const Completion& done);
    void onSideDownloadFinished(const Completion& done);
    bool checkReport(const Completion& done);
    bool checkFont(const Completion& done);
    void reportFontFailure(const Completion& done);
    bool sendErrorRequest(const std::string& url, const std::string& range, const std::string& errorDetail, bool lazy);
    void sendStatusErrorRequest(const Completion& done);
    void raiseCurlDebugInfo(const Dashcommon::UnitObject* unit, const std::string& tag);

    // In-band events
    void onDashSpecificEvent(const Dashcommon::emsg_info_t& message, int64_t segmentStartMs);
    void postInbandEvent(Dashcommon::emsg_info_t& message, const void* adaptationSet);

    // Sync
    void UpdateStreamTimestamp(StreamType type, uint64_t startUs, uint64_t durationUs);
    void pauseAllUnits();
    void holdStreamsAtPeriodEnd();
    void startNewPeriodWhenDrained();
    void paceAudioAndVideo();

    Dashcommon::CPlayerSupport* const m_pPlayerSupport;
    Dashcommon::ICurl* const m_pCurl;
    Dashcommon::IBandwidthPredictor* const m_pBandwidthPredictor;
    Dashcommon::IBitrateSwitcher* const m_pBitrateSwitcher;
    CDashOutputManager* const m_pOutputManager;
    CDashDataHandler* const m_pDataHandler;
    CDashDataProcessMgr* const m_pDataProcessMgr;
    CDashProcessDownloadData* const m_pProcessDownloadData;
    CDashReportingHandler* const m_pReportingHandler;
    DashSettingMgr* const m_pSettingMgr;

    // From Play to Close.
    bool m_playing = false;
    bool m_downloadEnabled = false;
    PerType<Track> m_tracks;
    bool m_newPeriodStart = false;  // the streams have entered a Period together and await their common start time
    HistoryEmsgEvent m_historyEmsgEvent;
    unsigned m_requestKey = 0;

    // No type switches before its first media segment has arrived.
    PerType<bool> m_switchBlocked{{true, true, true}};
    bool m_allSwitchBlocked = false;
    int m_blockVideoSwitchCount = 0;

    // The mean download speed of video segments in bit/s, which seeds the switcher.
    int64_t m_initBW = 0;
    int64_t m_initBWSum = 0;
    int m_completelyUnitNum = 0;
    unsigned m_completionsTaken = 0;
    bool m_awaitsTime = false;
    // The place of the xlink fetched last, which its answer is for.
    std::string m_xlinkPlace;

    std::string m_mpdUrl;          // as opened; refreshes do not follow its redirect
    std::string m_mpdText;         // the manifest fetched last
    bool m_mpdTextMerged = false;  // and merged whole: only then is the same text again a refresh that changes nothing
    Dashcommon::DashSimpleHeartBeatTimer m_mpdHeartBeatTimer;
    Dashcommon::DashSimpleHeartBeatTimer m_overdueRefreshTimer;
    bool m_refreshAsked = false;                 // and not begun yet, because the last began too short a time ago
    int64_t m_lastRefreshBeganMs = kAbsentTime;  // by the wall clock
    int64_t m_oldServerTime = 0;                 // seconds, noted before the clock is fetched again
    bool m_dvbLiveReloadDone = false;
};

}  // namespace dashengine
