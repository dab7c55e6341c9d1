// The presentation as one engine plays it: the manifest and, for video, audio and text, a position in it and an MP4
// processor. It is the pipeline's only way to either.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "abr/IBitrateSwitcher.h"
#include "dashengine/DashApi.h"
#include "media/IMp4ProcessorHost.h"
#include "media/SampleEntry.h"
#include "mpd/model/MpdContainer.h"
#include "presentation/CDashStream.h"
#include "presentation/ISampleCallback.h"
#include "presentation/TrackChoice.h"
#include "util/DashArrayBuffer.h"
#include "util/DashCodes.h"
#include "util/DashLinearBuffer.h"
#include "util/DashMutex.h"
#include "util/DashSimpleHeartBeatTimer.h"
#include "util/DashTypes.h"

namespace dashengine {

class CDashCodecInfo;
class CDashMp4Processor;
class CDashOutputManager;
class DashSettingMgr;

// The answers of checkPeriodEndStatus, about the contained streams.
enum class PeriodEndStatus { None = 0, Some = 1, All = 2 };

// What checkAndGetFrontInfo answers when there is no such font attribute.
inline constexpr char kNoFontInfo[] = "empty";

// The manifest, with the data handler locked for as long as the view lives.
class MpdView {
public:
    MpdView(Dashcommon::RecursiveMutex& lock, const MpdContainer& container) : m_guard(lock), m_container(container) {}

    const MpdContainer& operator*() const { return m_container; }
    const MpdContainer* operator->() const { return &m_container; }

private:
    Dashcommon::LockGuard<Dashcommon::RecursiveMutex> m_guard;
    const MpdContainer& m_container;
};

// After Init any thread may call any operation, except that those marked [processors] drive the MP4 processors and
// need the data process manager's lock. Events are raised with the handler's recursive lock held. A stream type other
// than video, audio and text changes nothing and gets the empty answer.
//
// Positions are on the MPD timeline, whose 0 is availabilityStartTime for a live presentation.
class CDashDataHandler final : public IMp4ProcessorHost {
public:
    CDashDataHandler();
    ~CDashDataHandler();
    CDashDataHandler(const CDashDataHandler&) = delete;
    CDashDataHandler& operator=(const CDashDataHandler&) = delete;

    // All that the handler is given, here and in the three setters, is borrowed. Only `codecInfo` may be null.
    void Init(Dashcommon::IBitrateSwitcher* switcher, CDashOutputManager* outputMgr,
              Dashcommon::CPlayerSupport* playerSupport, CDashCodecInfo* codecInfo, DashSettingMgr* settings);
    void SetDashHelper(IDashBasicHelperEvent* helper) { m_helper = helper; }
    void setUpdateIndexCB(Dashcommon::ISampleCallback* callback);
    // Read at each Period that a stream enters with no choice made for it.
    void setTrackPreferences(const ITrackPreferences* preferences) { m_trackPreferences = preferences; }

    // Before a seek: forgets the sample-end and moof-end flags and the held bytes. [processors]
    void reset();
    // Before the streams take a new place on the timeline, at a seek and at the rejoin of a live edge: the processors
    // forget the common start times, the streams their Period change and end, and each waits at the start-time gate
    // again. [processors]
    void beginAnew();

    // The manifest

    // Starts a clean presentation: of an earlier one only the server clock and what the open text set (URL, client id,
    // DRM type, start time) are kept. [processors]
    bool loadMPD(const std::string& mpdUrl, const Dashcommon::IArrayBuffer* buffer);
    // False when the manifest leaves its timing open.
    bool mpdPostProcess();
    // A refresh that fails changes nothing. The flags are only ever set. [processors]
    // One that links to what has not been fetched yet is merged all the same, each remote Period still to come holding
    // its place; its xlinks are left pending, for the caller to fetch and then to merge the same text again, with
    // `fetched` false: that merge is no new manifest, so the streams' reckoning of refreshes leaves it out.
    bool reloadMPD(const std::string& mpdUrl, const std::string& text, bool* videoTainted, bool* audioTainted,
                   bool* textTainted, bool* utcTimingChanged, bool* typeChanged, bool fetched = true);
    void updateTotalDuration(int64_t durationMs);
    void updateBaseURLs(const std::vector<BaseURLType>& states);

    // These two never take the handler's lock.
    void updateMpdBaseUrl(const std::string& url);
    std::string getMpdBaseUrl() const;

    // About the first UTCTiming of a supported scheme and the first pending xlink. URLs come absolute; the outputs
    // stay untouched when there is no such element.
    bool checkIfUTCTimingContained() const;
    void getUTCTimingInfo(EUTCTimingType& type, std::string& value) const;
    bool checkIfXlinkContained() const;
    // `place` tells the first pending xlink from others of the same URL; the answer is given for it, since a refresh
    // may change what is pending while it is fetched. Without a place the answer is for the first pending xlink.
    void getXlinkURL(std::string& url, std::string* place = nullptr) const;
    void loadXlink(const std::string& text, const std::string& place = {});
    void forceEraseTheFailLink(const std::string& place = {});

    MpdView viewMpd() const { return {m_lock, m_mpdContainer}; }
    bool isLive() const { return viewMpd()->m_type; }
    bool isDVBdash() const;
    // Milliseconds, or kAbsentTime.
    int64_t getTotalDuration() const { return viewMpd()->m_mediaPresentationDuration; }
    int64_t getTimeShiftBufferDepth() const { return viewMpd()->m_timeShiftBufferDepth; }
    int64_t getMpdUpdatePeriod() const { return viewMpd()->m_minimumUpdatePeriod; }
    uint32_t getMaxBandwidth(StreamType type) const { return viewMpd()->getMaxBandwidth(type); }
    void getMaxPlayoutRate(double* out) const { viewMpd()->getMaxPlayoutRate(out); }
    void getMaxSegmentDuration(uint32_t* outMs) const { viewMpd()->getMaxSegmentDuration(outMs); }
    void getMpdMetrics(std::vector<MpdMetricsType>& out) const { out = viewMpd()->m_metrics; }

    // What the presentation is made of, as getStreamGlobalInfo found it in the first Period

    bool getStreamGlobalInfo();
    // No stream to play, and none to wait for: a live first Period that lists no set yet may still get some.
    bool leavesNothingToPlay() const;
    bool Contains(StreamType type) const;
    bool checkIfContainVideo() const { return Contains(StreamType::Video); }
    bool checkIfContainAudio() const { return Contains(StreamType::Audio); }
    bool checkIfContainText() const { return Contains(StreamType::Text); }
    bool isAudioSeparated() const { return Contains(StreamType::Audio); }
    bool hasSubtitle() const { return Contains(StreamType::Text); }
    bool isVideoOnly() const { return containsOnly(StreamType::Video); }
    bool isAudioOnly() const { return containsOnly(StreamType::Audio); }
    bool isSubtitleOnly() const { return containsOnly(StreamType::Text); }
    bool HasSingleStream() const { return isVideoOnly() || isAudioOnly() || isSubtitleOnly(); }
    Dashcommon::system_type_t getSystemType() const { return m_systemType; }
    void SetExSubtitlePath(const std::string& path);
    bool GetExSubtitlePath(char** out) const;

    // Tracks and Representations. Lists and records pass to the host; Representation indices ascend by bandwidth.

    // Any other type than video, audio and text lists nothing: NULL.
    int GetStreamAttribute(_StreamAttributes** list, StreamType type) const;
    int GetStreamAttributeEx(_StreamAttributes** list, StreamType type) const;
    int GetStreamAttributeAll(_StreamInfos** list, StreamType type) const;
    int GetAvailableStreamInfo(DashStreamInfo* /*infos*/, uint32_t /*max*/, uint32_t* /*count*/) const
    {
        return kErrNone;
    }
    bool GetPrftInfo(_PrftInfos** out) const;

    void getStreamInfos(std::vector<Dashcommon::bs_streaminfo_t>& out, StreamType type) const;
    uint32_t GetStreamBitrate(uint32_t index, StreamType type) const;
    uint32_t GetStreamCount(StreamType type) const;
    int GetCurrentStreamIndex(StreamType type) const;
    // Shows in the queries at once, and in the requests from the next selectFragment on.
    void SetCurrentStreamIndex(int index, StreamType type);
    bool UpdatePlaceHolderBitrate();

    // For the Period that starts at `periodStartMs`, or else the one where the next positioning lands; any other Period
    // takes the host's preferences as the stream enters it. kDefaultChoice leaves either index to the stream.
    // [processors]
    void updateTrack(StreamType type, int trackIndex, int repIndex,
                     std::optional<int64_t> periodStartMs = std::nullopt);
    void UpdateSubtitleTrack(int /*index*/) {}
    void AVPaserSwitch(StreamType /*type*/) {}

    // Positioning and the server's clock

    // kAbsentTime is the start of an on-demand presentation and the edge of a live one. Always true. [processors]
    bool setTime(int64_t targetMs);
    void setTimeWithWallclock(int64_t wallClockMs);  // [processors]
    // Where setTimeWithWallclock(kAbsentTime) would put the streams. It uses up the reopen flag just the same.
    int64_t getTimeWithWallclock();
    int64_t getTimeFromMPDAnchor(const std::string& periodId, int64_t offsetMs) const;
    int64_t getSegmentTimeInMPDUs(StreamType type) const;

    void setTimeLineStartTime(int64_t startMs) { m_timeLineStartTime = startMs; }
    int64_t getTimeLineStartTime();
    void GetTimeLineStartTime(int64_t* outMs) const;
    int GetStartDate(DashStartDateInfo* record) const;

    // The next positioning is the first after an open; the open named a start; the next one rejoins the live edge.
    void setOpenFlag() { m_openFlag = true; }
    void setResumeFlag() { m_resumeFlag = true; }
    void setReopenFlag() { m_reopenFlag = true; }
    void SetAppStartTime(int64_t seconds);
    int64_t GetAppStartTime() const;
    void SetClientId(int id);
    int GetClientId() const { return m_clientId; }

    // These three never take the handler's lock.
    void alignLocalWithServerTime(int64_t serverSec);
    bool checkIfTimeAligned() const { return m_timeAligned; }
    int64_t getL1ServerTime() const;

    // Requests. A completion, like a loaded index, belongs to the request of its type that was selected last.

    // False when nothing is to be fetched now. True with an empty URL when a segment is due that cannot be addressed.
    // A stream that finds nothing more in its Period ends that Period here, as after its last segment.
    bool selectFragment(Segment_t* segment, StreamType type);
    static void copySegmentInfo(Segment_t* segment, const SegmentInfo& info);
    void onInitFragmentDownloadDone(StreamType type);
    // `advanced` turns false while a live timeline has no further segment. With `afterReload` the stream only looks
    // again, and counts the refresh towards giving up; make that call for every contained type after every refresh,
    // changed or not, since a stream can also start out waiting. It does nothing to one that is not waiting.
    void onMediaFragmentDownloadDone(StreamType type, bool& advanced, bool afterReload);
    // The same, after the answer of an xlink has been merged: that is no refresh, and counts for nothing.
    void onXlinkMerged(StreamType type, bool& advanced);

    int64_t GetSegIndex(StreamType type) const;
    // Despite its name: the initialisation segment is still to be fetched.
    bool IsInited(StreamType type) const { return askStream(type, &CDashStream::isInitializationPending); }
    // The Representation being fetched is an indexed file whose index has not been read.
    bool isIndexMissing(StreamType type) const { return askStream(type, &CDashStream::isIndexMissing); }
    // The segment selected last has lost its Representation, or lies past the end of its Period or the presentation.
    bool isSegmentWithdrawn(StreamType type) const { return askStream(type, &CDashStream::isSegmentWithdrawn); }
    // The stream, or any contained one, is unset or past its last known segment, and has not ended.
    bool isWaitingForRefresh(StreamType type) const;
    bool isWaitingForRefresh() const;
    // Some stream needs the manifest refreshed now, not at the next update: its timeline is far from where it stands.
    bool isRefreshWanted() const;
    void onRefreshBegun() { tellEveryStream(&CDashStream::onRefreshBegun); }
    // A refresh that could not be applied, as one that was refused, leaves every stream on the manifest it had.
    void onRefreshFailed() { tellEveryStream(&CDashStream::onRefreshFailed); }
    void onRefreshUnchanged() { tellEveryStream(&CDashStream::onMpdFetched); }
    // True as well for a type that the presentation lacks.
    bool isEndOfStream(StreamType type) const;
    // An ended stream that tells the host that the manifest offers none of what is due, rather than that it has had
    // all. Each stream decides that where it stops (`DecideEdge`).
    bool endsInFailure(StreamType type) const;
    bool hasLeftTheWindow(StreamType type) const;
    // After an open or a seek has placed the streams.
    void owePlacedMedia();
    // The presentation's end has come, as an in-band message tells.
    void setEndOfStream(StreamType type);

    // Period changes. A stream at its Period's end already stands in the next one, has ended, or waits for a refresh;
    // it crosses no further boundary before resetPeriodEndStatus. An ended stream stays at its Period's end.

    PeriodEndStatus checkPeriodEndStatus() const;
    bool isPeriodEnd(StreamType type) const;
    void resetPeriodEndStatus();
    bool isContinueWithLastPeriod(StreamType type) const
    {
        return askStream(type, &CDashStream::isContinueWithLastPeriod);
    }
    // Gives up a segment that keeps failing right at its Period's end. On true no completion is due for it.
    bool checkAndForceEndOtherPeriod(int retryCount, StreamType type, uint64_t streamTimeUs);

    // Sample-group downloads. The flags exist for video and audio only.

    bool IsTrunDownloadEnabled(StreamType type) const;
    bool IsCmafDownloadEnabled() const;
    bool isCmafBrand() const { return m_cmafBrand; }
    void SetRangeDownloadOff(StreamType type) { setFlag(type, &Track::rangeDownloadOff, true); }
    bool IsRangeDownloadOff(StreamType type) const { return getFlag(type, &Track::rangeDownloadOff); }
    void SetSampleEndFlag(StreamType type, bool value) { setFlag(type, &Track::sampleEnd, value); }
    bool GetSampleEndFlag(StreamType type) const { return getFlag(type, &Track::sampleEnd); }
    void SetSegmentEndFlag(StreamType type, bool value) { setFlag(type, &Track::segmentEnd, value); }
    bool GetSegmentEndFlag(StreamType type) const { return getFlag(type, &Track::segmentEnd); }
    void SetMoofEndFlag(StreamType type, bool value) { setFlag(type, &Track::moofEnd, value); }
    bool GetMoofEndFlag(StreamType type) const { return getFlag(type, &Track::moofEnd); }

    // How far the streams have come towards their common start time. The forms without a type set every contained
    // stream and answer for the least advanced one.

    void setStreamState(Dashcommon::StreamState state);
    void setStreamState(StreamType type, Dashcommon::StreamState state);
    Dashcommon::StreamState getStreamState() const;
    Dashcommon::StreamState getStreamState(StreamType type) const;
    // The same without the log line, for the engine's own bookkeeping between the pass's steps.
    Dashcommon::StreamState StateOf(StreamType type) const;

    // The MP4 processors, whose operations of the same names say more. All of these are [processors].

    // MP4Process of the processor of the segment's streamType.
    int DataHandleProcess(Segment_t* segment, Dashcommon::ByteRing* input, Dashcommon::IOutputBuffer* output);
    bool AwaitsBytes(StreamType type) const;
    bool HasPendingOutput(StreamType type) const;
    uint64_t GetSegmentPosition(StreamType type) const;
    bool GetCurTrunInfo(StreamType type, SampleEntry** out);
    bool IsTimesyncOk() const;
    // The common start times, from those of the video and audio streams that have parsed a fragment.
    void getFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs, bool periodStart) const;
    void setFragTime(uint64_t fragTimeNs, uint64_t segmentTimeNs);
    void GetPrivFragTime(uint64_t* fragTimeNs, uint64_t* segmentTimeNs, StreamType type) const;
    void resetDisconBox(bool video, bool audio, bool text);
    void ResetStream();
    void SetDRMInfo(const std::string& drmType);
    void setSubtitleIndex(int index);
    void SetTime(Dashcommon::system_type_t systemType, uint64_t timeUs, bool flag);
    void SetBaseTime(uint64_t timeUs);

    // Events

    // Call it before SetCurrentStreamIndex: it withdraws the in-band event streams of the current Representation.
    void removeRepresentationEventInfo(StreamType type);
    bool ifDashSpecificEventContained();
    void getAllEventInfo(std::vector<EventStreamType>& mpdStreams, std::vector<EventStreamType>& inbandStreams);
    bool loadScte35(_ADInfo* out, const std::string& message, bool isBase64) const;
    // The "mimeType", "url" or "fontFamily" of the font that the text stream's AdaptationSet, or the given one, names.
    std::string checkAndGetFrontInfo(const std::string& key) const;
    static std::string checkAndGetFrontInfo(const AdaptationSet* set, const std::string& key);
    bool CheckAndSetUpLowLatency();
    // Takes over `infos`, an array from malloc or null, also when the host has no callback.
    void postPreselectionInfo(_PreselectionInfos* infos, uint32_t count);

    // IMp4ProcessorHost

    IDashBasicHelperEvent* GetDashHelper() override { return m_helper; }
    bool isMultiPeriod() override { return false; }
    void SetCmafFlag(bool isCmaf) override { m_cmafBrand = isCmaf; }
    bool IsSegmentSelfInit() override { return m_selfInitSegment; }
    bool contentEncryptOrNot() override { return viewMpd()->contentEncryptOrNot(); }
    std::vector<ContentProtection_t> getContentProtections() override { return viewMpd()->getContentProtections(); }
    const void* GetCurrentAdaptationSet(StreamType type) override;
    PictureSize GetMaxVideoResolution() override;
    void SetProducerReferenceTime(StreamType type, int64_t wallClockTimeMs, uint64_t presentationTime) override;
    void AddSubsegmentData(Segment_t* segment, std::vector<SubSegment>& subSegments) override;
    bool CanCreateNewOutSegment(StreamType type) override;
    int CreateNewOutSegment(Segment_t* segment) override;
    void OnNewOutputData(Segment_t* segment, size_t bytes) override;
    uint64_t GetOutputPosition(StreamType type) override;

    // A stream is for use under the handler's lock, and lives until the next loadMPD.

    void lockStream() const { m_lock.Lock(); }
    void unlockStream() const { m_lock.Unlock(); }
    CDashStream* getStreamByType(StreamType type) const;
    CDashStream* getStreamByTypeMT(StreamType type) const;

private:
    struct Track {
        std::unique_ptr<CDashStream> stream;
        bool contained = false;
        int trackIndex = kDefaultChoice;
        int repIndex = kDefaultChoice;
        std::optional<int64_t> choicePeriodStartMs;  // none until the positioning after the choice
        bool rangeDownloadOff = false;
        bool sampleEnd = false;   // every sample group of the current fragment has been requested
        bool segmentEnd = false;  // the current media segment has been downloaded to its end
        bool moofEnd = false;     // the current fragment's sample table is ready
    };

    void startPresentation(MpdContainer container);
    bool containsOnly(StreamType type) const;
    void setFlag(StreamType type, bool Track::*flag, bool value);
    bool getFlag(StreamType type, bool Track::*flag) const;
    bool askStream(StreamType type, bool (CDashStream::*question)() const) const;
    void tellEveryStream(void (CDashStream::*news)());
    void takeIndex(StreamType type, std::vector<SubSegment>& subSegments);
    bool parseManifest(MpdContainer& container, const std::string& mpdUrl, const std::string& text) const;

    // The rest are called with m_lock held.
    CDashStream& stream(StreamType type) const { return *m_tracks[type].stream; }

    const Period* listedPeriod(const CDashStream& of) const;

    bool announceMrsUrl(const std::string& mrsUrl);
    XlinkAnswers knownXlinkAnswers(const MpdContainer& newer) const;
    bool isRestartedBy(const MpdContainer& newer) const;
    bool announceRefresh(bool typeChanged);
    void continueAfterRefresh(const PerType<bool>& tainted, bool rejoin);
    void rejoinLiveEdge();
    int64_t earliestPlayedPeriodStartMs() const;
    int64_t earliestNeededMs() const;

    void setUpStreams(int64_t timeMs, int64_t baseOffsetUs);
    std::pair<int, int> choiceIn(const Period* period, StreamType type);
    int preferredTrack(const Period& period, StreamType type) const;
    int64_t liveStartMs(int64_t wallClockMs);
    int64_t msSinceAvailabilityStart() const;
    void takeTimeLineStartFromStreams();
    int64_t containedTimeUs(StreamType type) const;
    void giveProcessorsStreamTimes();

    bool isReadyToSelect(StreamType type);
    bool isLiveContentAvailable();
    bool selectInitialization(Segment_t& segment, StreamType type);
    bool selectMedia(Segment_t& segment, StreamType type);
    bool isPublished(const Segment_t& segment) const;

    void postPeriodEventsOnEntry(const Period& period);
    void postMpdEventStreamInfo();
    void postProperties();
    void postInBandEventStreamInfo(StreamType type);
    std::vector<EventStreamType> hostInbandEventStreams(StreamType type) const;
    bool OnTEMIEvent();
    void CheckAndInfoCSS_CII();
    void checkIfAllVideoFilteredOut();

    // Set by Init.
    Dashcommon::IBitrateSwitcher* m_bitrateSwitcher = nullptr;
    CDashOutputManager* m_outputMgr = nullptr;
    Dashcommon::CPlayerSupport* m_playerSupport = nullptr;
    CDashCodecInfo* m_codecInfo = nullptr;
    DashSettingMgr* m_settingMgr = nullptr;
    const ITrackPreferences* m_trackPreferences = nullptr;

    // Guarded by the data process manager's lock.
    PerType<std::unique_ptr<CDashMp4Processor>> m_processors;
    std::string m_drmType;

    mutable Dashcommon::RecursiveMutex m_lock;
    MpdContainer m_mpdContainer;
    PerType<Track> m_tracks;
    Dashcommon::ISampleCallback* m_sampleCallback = nullptr;
    bool m_hasValidTrack = false;
    bool m_liveToVodMode = false;
    std::string m_exSubtitlePath;
    std::optional<int64_t> m_lastPostedPeriodStartMs;  // a start tells Periods apart; an id may be missing
    Dashcommon::DashSimpleHeartBeatTimer m_liveContentAvailableTimer;

    // A redirect writes the URL under the transport's lock, so it has a lock inside which no other is taken.
    mutable Dashcommon::Mutex m_urlLock;
    std::string m_mpdBaseUrl;

    std::atomic<IDashBasicHelperEvent*> m_helper{nullptr};
    std::atomic<Dashcommon::system_type_t> m_systemType{};
    std::atomic<int64_t> m_timeLineStartTime{kAbsentTime};  // ms
    std::atomic<int64_t> m_appStartTime{0};                 // seconds
    std::atomic<int> m_clientId{0};
    std::atomic<bool> m_openFlag{false};
    std::atomic<bool> m_resumeFlag{false};
    std::atomic<bool> m_reopenFlag{false};
    std::atomic<bool> m_timeAligned{false};
    std::atomic<bool> m_selfInitSegment{false};
    std::atomic<bool> m_cmafBrand{false};
};

}  // namespace dashengine
