// The root of a parsed manifest. It has no lock: its owner's lock guards every call.
//
// Periods, AdaptationSets and Representations are shared and point only downwards, so whatever a stream holds stays
// valid when a refresh or a splice takes it out of the tree. Times are milliseconds unless their name says otherwise.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mpd/model/MpdExternalXlink.h"
#include "mpd/model/MpdPeriod.h"
#include "mpd/model/MpdServiceDescription.h"

struct _PreselectionInfos;

// What each xlink answered, by the place of its link (`MpdContainer::placeOf`): the fetched document, or nothing when
// the fetch failed.
using XlinkAnswers = std::map<std::string, std::optional<std::string>>;

class MpdContainer {
public:
    // Derives Period starts and durations, drops Periods that cannot be played, classifies the AdaptationSets and
    // raises the maxima. False when a static manifest leaves its timing open. May run any number of times.
    bool postProcess();
    void postProcessAdaptationSet(AdaptationSet& set, const std::string& previousPeriodId);
    static void checkMimeType(const std::string& mimeType, Dashcommon::system_type_t& systemType,
                              StreamType& streamType, const std::string& codecs);
    static bool checkMainRole(const std::vector<MpdDescriptorType>& roles);
    static bool checkAudioDescription(const std::vector<MpdDescriptorType>& accessibilities);
    static bool checkPeriodContinue(const std::vector<MPDPropertyType>& properties,
                                    const std::string& previousPeriodId);
    // Lets go of every Representation; Periods and sets stay.
    void cleanup();

    // Merges a refreshed, post-processed manifest, moving out of `newer` what is new. Always true; the flags are only
    // ever set. A stream of a tainted type must look at its Representation again: it was replaced in its set, or it is
    // marked m_removed. When its whole Period was erased, the set it holds is empty as well.
    bool updateWithNewMpd(MpdContainer& newer, bool* videoTainted, bool* audioTainted, bool* subtitleTainted,
                          bool* utcTimingChanged, bool* typeChanged);
    // A live packager that restarts publishes a new timeline from another availability start, more than a jitter away:
    // the times and numbers of the old one now stand for other media. The merge then keeps none of the old Periods.
    bool isRestartedBy(const MpdContainer& newer) const;
    // Of the Periods that have slid out of the manifest and start before the time, frees all but the latest hundred and
    // the very first, which tells what the presentation is made of. A channel would otherwise grow without end.
    void forgetOldPeriodsBefore(int64_t startMs);
    // Frees the timeline segments that end before the time, in ms from the presentation's start. A Period that stays
    // for weeks would otherwise hold every segment it ever had. Kept segments keep their numbers.
    void forgetSegmentsBefore(int64_t timeMs);
    // Spreads the outcome of a failover to every Representation.
    void updateBaseURLs(const std::vector<BaseURLType>& states);

    // Both consume the first pending xlink: one splices its fetched document in, the other gives it up. Either
    // answer is kept in m_xlinkAnswers.
    void loadXlink(const std::string& document);
    void forceEraseTheFailLink();
    // The same for the pending link at `place`, wherever it stands in the list; an answer for a link that is no longer
    // pending is dropped. The element of a link that holds its place is left for the next merge to fill in.
    void takeXlinkAnswer(const std::string& place, const std::optional<std::string>& answer);
    // Consumes the pending xlinks with the answers known for their places. The others stay pending, and their
    // elements hold their places: a remote Period as a Period without sets that awaits its link (m_awaitsLink).
    // A live manifest repeats its links at every refresh, and each is to be fetched only once.
    void resolveKnownXlinks(const XlinkAnswers& known);
    // Where the element that the link refers to stands: its href with the start and id of its Period, and the set's
    // id. Links that share an href are told apart by it, as when a packager puts every break under one.
    std::string placeOf(const ExternalXlink& xlink) const;
    // A remote Period that holds its place while its own link has not answered yet.
    bool awaitsItsLink(const Period& period) const;

    uint32_t getMaxBandwidth(StreamType type) const;
    uint32_t getMaxVideoHeight() const { return m_maxVideoHeight; }
    uint32_t getMaxVideoWidth() const { return m_maxVideoWidth; }
    bool isSingleSegmentType() const { return m_isSingleSegmentType; }
    bool contentEncryptOrNot() const { return m_contentEncrypt; }
    std::vector<ContentProtection_t> getContentProtections() const;
    // Over the audio and video Representations.
    void getMaxSegmentDuration(uint32_t* outMs) const;
    void getMaxPlayoutRate(double* out) const;

    int64_t getAvailabilityStartTimeSec() const;
    bool checkIfEndTimeHasCome(int64_t nowMs) const;
    // How far to stay behind the live edge; `latencyMs` is getInitMaxLatency().
    int64_t getPDMs(int64_t latencyMs) const;
    int64_t getTimeFromMPDAnchor(const std::string& periodId, int64_t offsetMs) const;
    // Null when every Period ends at or before `timeMs`.
    std::shared_ptr<Period> findPeriodByTimeMs(int64_t timeMs) const;
    // Of the first Period that the latest manifest still lists; kAbsentTime when there is none.
    int64_t getFirstPeriodStartMs() const;

    // These append to their lists. The first hands out only the event streams of Periods in use.
    void getMpdEventStreamsInfo(std::vector<EventStreamType>& out);
    void getAllEventInfo(std::vector<EventStreamType>& mpdEvents, std::vector<EventStreamType>& inbandEvents);
    void getMpdPropertiesInfo(std::vector<MPDPropertyType>& out) const;
    // On true, `out` is an array from malloc that passes to the caller.
    static bool getPreselectionData(const Period* period, _PreselectionInfos*& out, uint32_t& count);

    int64_t getTargetLatency(const ProducerReferenceTime& prft) const;
    int64_t getMaxLatency(const ProducerReferenceTime& prft) const;
    float getMaxPlaybackRate(const ProducerReferenceTime& prft) const;
    int64_t getInitMaxLatency() const { return m_serviceDescription.getInitMaxLatency(); }

    bool m_type = false;  // true for a dynamic (live) presentation
    int64_t m_availabilityStartTime = kAbsentTime;
    int64_t m_availabilityEndTime = kAbsentTime;
    int64_t m_publishTime = kAbsentTime;
    int64_t m_mediaPresentationDuration = kAbsentTime;
    int64_t m_minimumUpdatePeriod = kAbsentTime;
    int64_t m_minBufferTime = kAbsentTime;
    int64_t m_timeShiftBufferDepth = kAbsentTime;
    int64_t m_suggestedPresentationDelay = kAbsentTime;
    std::string m_profiles;
    std::vector<std::shared_ptr<Period>> m_periods;
    std::vector<UTCTiming> m_utcTimings;
    std::vector<ExternalXlink> m_externalXlinks;  // still to be fetched, first one first
    XlinkAnswers m_xlinkAnswers;                  // of the links consumed; a merge keeps those the refresh still has
    std::vector<MpdMetricsType> m_metrics;
    std::string m_mrsUrl;
    ServiceDescription m_serviceDescription;
    std::string m_firstPeriodId;  // written by the first stream that enters a Period with an id

    dashengine::CDashCodecInfo* m_codecInfo = nullptr;  // borrowed; set by the owner before the parse
    // Set by the parser that fills this container.
    XlinkParseFunction<Period> m_parsePeriodXlink = nullptr;
    XlinkParseFunction<AdaptationSet> m_parseAdaptationSetXlink = nullptr;

private:
    void resolveXlink(const ExternalXlink& xlink, const std::optional<std::string>& document);
    void holdPlaceOf(const ExternalXlink& xlink);

    int64_t dropEmptyPeriodAfter(size_t index);
    void dropEarlyAccessPeriods(size_t first);
    bool deriveDuration(Period& period, const Period* next) const;
    void postProcessPeriod(Period& period, const std::string& previousPeriodId);
    void raiseMaxima(StreamType type, const Representation& representation);

    // Takes the new availability start and lets go of every Period, so that a merge takes all of the new ones.
    void startAnew(const MpdContainer& newer);
    void takePresentationAttributes(const MpdContainer& newer, bool* utcTimingChanged, bool* typeChanged);
    size_t retirePeriodsBefore(Period& firstListed);
    void erasePeriodsFrom(size_t index);

    // Written by post-processing, and never lowered or cleared.
    uint32_t m_maxVideoBandwidth = 0;
    uint32_t m_maxAudioBandwidth = 0;
    uint32_t m_maxSubtitleBandwidth = 0;
    uint32_t m_maxVideoHeight = 0;
    uint32_t m_maxVideoWidth = 0;
    bool m_isSingleSegmentType = false;
    bool m_contentEncrypt = false;
    std::vector<ContentProtection_t> m_contentProtections;  // of the first set that carried any
};
