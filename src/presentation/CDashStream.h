// Where one stream type stands in the presentation: its Period, AdaptationSet, Representation and next segment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "abr/IBitrateSwitcher.h"
#include "mpd/model/MpdContainer.h"
#include "presentation/ISampleCallback.h"
#include "presentation/StreamEdge.h"
#include "util/DashTypes.h"

namespace Dashcommon {
class CPlayerSupport;
}

namespace dashengine {

// In place of a track or Representation index: the stream chooses.
inline constexpr int kDefaultChoice = -1;

using RepresentationList = std::vector<std::shared_ptr<Representation>>;

// It has no lock: the data handler's guards every call.
//
// The current Representation is the one last chosen, which the host is told about. The playing one is the one that
// the position counts in and the requests go to. They differ from a switch or a refresh until the next request, so
// that neither disturbs a download in flight.
class CDashStream {
public:
    CDashStream(MpdContainer* container, StreamType type, Dashcommon::IBitrateSwitcher* switcher,
                Dashcommon::CPlayerSupport* playerSupport);

    void setUpdateIndexCB(Dashcommon::ISampleCallback* callback);
    // The set that the stream takes in a Period that it enters at the end of the one before: a track index, or
    // kDefaultChoice for the main or first.
    using EntryChoice = std::function<int(const Period& period)>;
    void setEntryChoice(EntryChoice choice) { m_entryChoice = std::move(choice); }

    // Positioning

    // False when no Period holds the time, which is on the MPD timeline. A Period without anything of the stream's
    // type is entered all the same, and ends at the first request.
    bool setup(int64_t timeUs, int adaptationSetIndex, int representationIndex);
    bool checkIfSetup() const { return m_isSetup; }
    void unset() { m_isSetup = false; }
    bool advanceToNextPeriod();
    void onReachPeriodEnd();
    // Gives up what is left of the Period.
    void forcePeriodEnd();

    // Refreshes

    // The manifest has just been fetched and applied, or came back unchanged; one that was not applied is a failed
    // refresh.
    void onMpdFetched();
    // After a merge. A stream whose Period is gone is left without one.
    void followPeriod();
    void onRepresentationTainted();
    // A stream that was unset at its Period's end goes on, if the manifest now says where.
    void resume();

    // Representations

    void setStreamIndex(int index);
    int getStreamIndex() const { return m_streamIndex; }
    void getStreamInfos(std::vector<Dashcommon::bs_streaminfo_t>& out) const;
    const RepresentationList& getSortedRepresentations() const { return m_sortedRepresentations; }
    const Period* getCurPeriod() const { return m_pCurPeriod.get(); }
    const AdaptationSet* getCurAdaptationSet() const { return m_pCurAdaptationSet.get(); }
    Representation* getCurRepresentation() const { return m_pCurRepresentation.get(); }
    const Representation* getMaxResolutionRepresentation() const;
    uint32_t getCurRepresentationBandwidth() const;
    bool getinbandEventStreamsInfo(std::vector<EventStreamType>& out) const;
    bool isLowLatency() const;
    static bool compareRepresentationBandwidth(const Representation* first, const Representation* second);
    static RepresentationList sortedByBandwidth(RepresentationList representations);

    // Requests

    // Takes up a switch. False when there is nothing to request; the stream has then ended its Period, or waits.
    bool prepareRequest();
    // After a prepareRequest that answered true. Each becomes the request that the next completion is for.
    void getIndex(SegmentInfo& info);
    bool getInitialization(SegmentInfo& info);
    void getMediaSegment(SegmentInfo& info);
    void getStreamParSar(std::string& par, std::string& sar) const;

    void addSubSegments(std::vector<SubSegment>& subSegments);
    void onInitFragmentDownloadDone();
    void onMediaFragmentDownloadDone(bool& advanced, bool sampleGroups, bool afterReload);
    // After a merge that brought no new manifest, only an answered link: a waiting stream looks again, and nothing
    // counts towards the end of its timeline.
    void onXlinkMerged(bool& advanced);

    // Whose bytes are being downloaded or processed; the stream itself may have moved on. Null before any request.
    const AdaptationSet* getRequestAdaptationSet() const { return m_request.adaptationSet.get(); }
    bool isSegmentWithdrawn() const;

    // The position

    int64_t getSegIndex() const;
    // Until the segment is known, these answer the time at which it is looked for.
    int64_t getSegmentTimeUs() const { return m_segmentTimeUs; }
    int64_t getSegmentTimeInMPDUs() const;
    bool isSingleSegmentBaseType() const { return m_playing && m_playing->isSingleSegmentBase(); }
    bool sidxLoaded() const { return m_playing && m_playing->sidxLoaded(); }
    bool isIndexMissing() const { return isSingleSegmentBaseType() && !sidxLoaded(); }
    bool isWaitingForRefresh() const;
    // The timeline offers nothing near where the position and the clock call for, or the manifest is older than a live
    // edge placed on it may be, and no refresh has been begun since.
    bool isRefreshWanted() const { return m_reach == Reach::RefreshWanted; }
    void onRefreshBegun();
    // A failed refresh is asked for again, a few times, before the stream counts it as having left it beyond reach.
    void onRefreshFailed();
    // Placed at the live edge of a manifest fetched longer than an update period ago, whose timeline may be gone from
    // the server: the stream asks for a refresh at once and requests nothing until it is in. A refresh that brings
    // another manifest places it again (the data handler's rejoin); one that brings the same or fails leaves it here.
    void awaitCurrentManifest();
    bool awaitsCurrentManifest() const { return m_awaitsCurrentManifest; }
    bool isReachLastPeriod() const;
    bool isContinueWithLastPeriod() const;

    // Media of the stream lies at or after its position, or may: an end that is not known yet, as of an index still
    // to be read or of a live timeline, counts as media to come. False once the Representation ends before it.
    bool hasMediaToCome() const;
    // Entered in play, as the next Period, and none of the media due there has come: as after a seek, running out now
    // means that the manifest offers none.
    bool owesPeriodMedia() const { return m_periodOwesMedia; }
    // Placed anew in play, where a seek's media is not owed: entering a Period, rejoining a restarted timeline.
    void oweMediaHere() { m_periodOwesMedia = hasMediaToCome(); }
    // Placed by an open or a seek: running out before any of the media after the place means that the manifest offers
    // none.
    void owePlacedMedia() { m_placedOwesMedia = hasMediaToCome(); }
    bool isEndOfStream() const { return m_endOfStream; }
    // Whether the end tells the host that the manifest offers none of what is due, rather than that it has had all.
    bool endsInFailure() const { return m_endOfStream && m_endsInFailure; }
    // Whether the end tells the host that what is due has left the server.
    bool hasLeftTheWindow() const { return m_endOfStream && m_leftWindow; }
    // The presentation's end has come: an end, or a failure where media was owed.
    void endAtPresentationEnd();
    // After the stream was placed anew: the end that it had reached stands, as the host may have been told of it.
    void keepEnd(bool failed)
    {
        m_endOfStream = true;
        m_endsInFailure = failed;
    }
    bool isInitializationPending() const { return m_initializationPending; }
    void setInitializationPending(bool pending) { m_initializationPending = pending; }
    bool isPeriodChange() const { return m_periodChange; }
    void resetPeriodChangeStatus() { m_periodChange = false; }
    bool isPeriodEnd() const { return m_periodEnd; }
    void setPeriodEnd() { m_periodEnd = true; }
    void resetPeriodEndStatus() { m_periodEnd = false; }
    Dashcommon::StreamState getStreamState() const { return m_streamState; }
    void setStreamState(Dashcommon::StreamState state) { m_streamState = state; }

private:
    // Which bytes a media request asks for, and when they play.
    struct MediaSegment {
        std::string url;
        std::string range;
        int64_t timeInMpdUs = 0;
    };

    struct Request {
        enum class Kind { None, Index, Initialization, Media };

        Kind kind = Kind::None;  // None again once it is complete, or the stream was positioned anew
        std::shared_ptr<const Period> period;
        std::shared_ptr<const AdaptationSet> adaptationSet;
        std::shared_ptr<Representation> representation;
        int64_t timeUs = 0;  // within the Period
        int64_t durationUs = 0;
        MediaSegment segment = {};
    };

    // Segment boundaries of two Representations, or of a timeline and its Period, may differ by an audio frame or so
    // and still be meant as the same.
    static constexpr int64_t kBoundaryToleranceUs = 100'000;

    void enterPeriod(std::shared_ptr<Period> period, int64_t timeInPeriodUs, int adaptationSetIndex,
                     int representationIndex);
    std::shared_ptr<Period> findNextPeriod() const;

    void seekTo(int64_t timeInPeriodUs);
    void locateSegment(int64_t timeInPeriodUs);
    bool wasHandedOut(int32_t number) const;
    bool takeSegment(int64_t number);
    bool findSegment();
    bool hasSegment(int64_t number) const;
    bool isInPeriod(int64_t timeInPeriodUs) const;
    bool isUnaddressable() const;

    void locateRepresentation(int representationIndex);
    void announceVariants() const;
    void listRepresentations();
    void setCurRepresentation(int index);
    int defaultRepresentation() const;
    int findRepresentation(const std::string& id) const;
    void makeCurrent(int index);
    void adoptRepresentation();

    void beginRequest(Request::Kind kind, SegmentInfo& info);
    bool reportDownload(bool sampleGroups);
    void stepPastSegment();
    void lookAgain(bool& advanced, bool afterReload);
    bool moveOn(bool afterReload);
    bool passLastSegment(bool afterReload);
    bool takeStep(EdgeStep step, bool periodOver, bool afterReload);
    EdgeFacts edgeFacts(bool afterReload, bool periodOver) const;
    bool isLiveTimeline() const;
    bool hasLeftWindow();
    bool isFinalManifest() const;
    Following following() const;
    bool isPastPresentationEnd(Following next) const;
    bool isAtOrAfterEnd(int64_t timeMs) const;  // on the MPD timeline
    bool isSilent(bool afterReload, const EdgeFacts& facts) const;
    bool isNextPeriodAwaited() const;
    bool mayTimelineGrow() const;
    bool isOutOfReach();
    bool isBeyondTimelineReach() const;
    bool isLastListedPeriod() const;
    int64_t timelineEndUs() const;  // in the Period; absent where the Representation lists no segment
    bool wasFetchedAfter(int64_t timeMs) const;
    void stopAt(EdgeStep step);

    MpdContainer* m_mpdContainer;
    StreamType m_streamType;
    Dashcommon::IBitrateSwitcher* m_bitrateSwitcher;
    Dashcommon::CPlayerSupport* m_playerSupport;
    Dashcommon::ISampleCallback* m_sampleCallback = nullptr;
    EntryChoice m_entryChoice;

    std::shared_ptr<Period> m_pCurPeriod;  // kept while the stream is unset at its end
    std::shared_ptr<AdaptationSet> m_pCurAdaptationSet;
    int m_adaptationSetIndex = kDefaultChoice;  // as it was asked for
    uint32_t m_lastAdaptationSetId = 0;

    RepresentationList m_sortedRepresentations;
    int m_streamIndex = Dashcommon::kNoStreamIndex;
    std::shared_ptr<Representation> m_pCurRepresentation;
    std::shared_ptr<Representation> m_playing;
    bool m_switchPending = false;
    // They outlast a Period that has nothing for the stream.
    std::string m_curRepresentationId;
    uint32_t m_curBandwidth = UINT32_MAX;

    // The next segment to fetch. Its number may lie one past the last known; times are within the Period.
    int64_t m_segmentNumIndex = kNoSegment;
    int64_t m_segmentTimeUs = kAbsentTime;
    int64_t m_segmentDurationUs = 0;
    int64_t m_pendingSeekTimeUs = kAbsentTime;  // stands in for the number until an index or a refresh gives one
    // The last media segment downloaded whole since the open or seek, which outlasts a change of Period.
    MediaSegment m_handedOut;
    Request m_request;

    int64_t m_mpdFetchTimeMs = 0;  // by the server's clock
    int m_mpdReloadCount = 0;      // refreshes that brought no segment
    enum class Reach { InReach, RefreshWanted, RefreshBegun, Refreshed };
    Reach m_reach = Reach::InReach;
    int m_failedReachRefreshes = 0;

    Dashcommon::StreamState m_streamState = Dashcommon::STREAM_STATE_INITIAL;
    bool m_isSetup = false;
    bool m_endOfStream = false;
    bool m_initializationPending = true;
    bool m_periodChange = false;
    bool m_periodEnd = false;
    bool m_periodOwesMedia = false;
    bool m_placedOwesMedia = false;
    bool m_endsInFailure = false;
    bool m_leftWindow = false;
    bool m_awaitsCurrentManifest = false;
};

}  // namespace dashengine
