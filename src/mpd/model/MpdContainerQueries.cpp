// What the engine asks about the presentation as a whole.
#include <algorithm>

#include "dashengine/DashApi.h"
#include "mpd/model/MpdArithmetic.h"
#include "mpd/model/MpdContainer.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/HostMemory.h"

using mpdmodel::addTimes;

namespace {

// Answers questions about the whole presentation by walking the held Periods or reading values
// that post-processing and merging have stored. Times are in milliseconds unless a name says
// otherwise, and kAbsentTime marks one that is not known, so most time queries test for it before
// they calculate. The event and property queries append to the caller's vectors without clearing
// them, so a second call with the same vector repeats the entries. Retired Periods may still be in
// the list, and only some of the queries skip them.
constexpr int64_t kEndTimeGraceMs = 4999;
constexpr int64_t kDefaultPresentationDelayMs = 45000;
constexpr int64_t kMaxSuggestedPresentationDelayMs = 120000;

template <typename T>
void appendTo(std::vector<T>& out, const std::vector<T>& items)
{
    out.insert(out.end(), items.begin(), items.end());
}

void appendStampedEventStreams(std::vector<EventStreamType>& out, Period& period)
{
    // The start is written into the Period's own streams before they are copied, so that each copy
    // carries it. This is why the Period cannot be const here.
    for (EventStreamType& stream : period.m_eventStreams) stream.m_periodStartMs = period.m_start;
    appendTo(out, period.m_eventStreams);
}

void appendInbandEventStreams(std::vector<EventStreamType>& out, const AdaptationSet& set)
{
    // The Representations inherit the set's streams, and would only repeat them.
    if (!set.m_inbandEventStreams.empty()) {
        appendTo(out, set.m_inbandEventStreams);
        return;
    }
    // A stream that several Representations declare is added once for each of them.
    for (const auto& representation : set.m_representations) appendTo(out, representation->m_inbandEventStreams);
}

// The field is zeroed beforehand, so it stays terminated.
template <size_t Size>
void copyCut(char (&field)[Size], const std::string& text)
{
    // Size comes from the array itself: a field of 16 takes at most 15 characters, and longer text
    // is cut without notice. copy writes no terminator of its own.
    text.copy(field, Size - 1);
}

void fillRecord(_PreselectionInfos& record, const Preselection& preselection)
{
    copyCut(record.id, preselection.m_id);
    record.tag = preselection.m_tag;
    copyCut(record.preselectionComponents, preselection.m_preselectionComponents);
    copyCut(record.lang, preselection.m_lang);
    copyCut(record.role, preselection.m_role.m_value);
}

}  // namespace

uint32_t MpdContainer::getMaxBandwidth(StreamType type) const
{
    if (type == StreamType::Video) return m_maxVideoBandwidth;
    // Every kind other than Video and Audio gets the subtitle maximum, which raiseMaxima lifts for
    // Text only.
    return type == StreamType::Audio ? m_maxAudioBandwidth : m_maxSubtitleBandwidth;
}

// Returns a copy of what post-processing kept from the first protected set, whichever Period that
// set was in.
std::vector<ContentProtection_t> MpdContainer::getContentProtections() const
{
    DASH_LOG("Debug:current period has no protection data, use that of another protected period");
    return m_contentProtections;
}

void MpdContainer::getMaxSegmentDuration(uint32_t* outMs) const
{
    // Stays 0 when there is no video or audio set. The result is clamped on its way to 32 bits,
    // since a plain cast of a float beyond that range is undefined.
    float longestMs = 0.0f;
    for (const auto& period : m_periods) {
        for (const auto& set : period->m_adaptationSets) {
            if (set->m_streamType != StreamType::Video && set->m_streamType != StreamType::Audio) continue;
            longestMs = std::max(longestMs, set->getMaxSegmentDuration());
        }
    }
    *outMs = Dashcommon::SaturateCast<uint32_t>(longestMs);
}

void MpdContainer::getMaxPlayoutRate(double* out) const
{
    *out = 0.0;
    for (const auto& period : m_periods) {
        period->forEachRepresentation(
            [&](const Representation& representation) { *out = std::max(*out, representation.m_maxPlayoutRate); });
    }
}

int64_t MpdContainer::getAvailabilityStartTimeSec() const
{
    // Whole seconds only: 1999 ms gives 1.
    return m_availabilityStartTime / Dashcommon::kMsPerSecond;
}

bool MpdContainer::checkIfEndTimeHasCome(int64_t nowMs) const
{
    // The end itself and the grace after it still count as not over. With an end at 100000, 104999
    // answers false and 105000 is the first to answer true. Without an end time the answer is
    // false.
    return m_availabilityEndTime != kAbsentTime && nowMs > addTimes(m_availabilityEndTime, kEndTimeGraceMs);
}

// In 64 bits throughout: a delay of centuries must stay one, so that the join can keep it inside the window. Joining
// ahead of the live edge would wait for ever.
int64_t MpdContainer::getPDMs(int64_t latencyMs) const
{
    int64_t delayMs = m_suggestedPresentationDelay;
    // A suggestion above the limit is replaced by the default, not cut to the limit: 120000 is
    // kept, while 120001 becomes 45000.
    if (delayMs == kAbsentTime || delayMs > kMaxSuggestedPresentationDelayMs) delayMs = kDefaultPresentationDelayMs;
    // A known latency overrides both the suggestion and the default, and the limit above does not
    // apply to it: 3000 gives 6000, and 100000 gives 200000.
    if (latencyMs != kAbsentTime) {
        DASH_LOG("use 2 times of the MAX target latency [%" PRId64 "]ms", latencyMs);
        delayMs = Dashcommon::SaturatingMul(latencyMs, 2);
    }
    // A negative suggestion or latency ends up as no delay, which keeps the join from landing
    // ahead of the live edge.
    delayMs = std::max<int64_t>(delayMs, 0);
    DASH_LOG("Debug:the pdMs [%" PRId64 "]", delayMs);
    return delayMs;
}

int64_t MpdContainer::getTimeFromMPDAnchor(const std::string& periodId, int64_t offsetMs) const
{
    if (offsetMs == kAbsentTime) offsetMs = 0;
    // The test for an empty list comes before front(), which must not be called on one.
    if (periodId.empty()) return m_periods.empty() ? offsetMs : addTimes(offsetMs, m_periods.front()->m_start);

    int64_t elapsedMs = 0;
    for (const auto& period : m_periods) {
        if (period->m_id == periodId) {
            DASH_LOG("period [%s] found", periodId.c_str());
            return addTimes(offsetMs, elapsedMs);
        }
        // Sums the durations of the Periods passed over: with 10000 and 20000 before the named one
        // and an offset of 500, the answer is 30500.
        elapsedMs = addTimes(elapsedMs, period->m_duration);
    }
    // An id that no held Period has leaves the offset as the answer.
    return offsetMs;
}

std::shared_ptr<Period> MpdContainer::findPeriodByTimeMs(int64_t timeMs) const
{
    if (timeMs == kAbsentTime) timeMs = 0;
    for (const auto& period : m_periods) {
        // The end is exclusive: with ends at 10000 and 30000, a time of 10000 finds the second
        // Period. A time in a gap, or before the first start, finds the next Period in the list.
        // One without a duration takes every time that reaches it, so the list must be in time
        // order.
        if (period->m_duration == kAbsentTime || period->endMs() > timeMs) return period;
    }
    DASH_LOG("Could not find appropriate period!");
    // Reached when the time is at or past the last end, or when there are no Periods, so callers
    // must be ready for null.
    return nullptr;
}

int64_t MpdContainer::getFirstPeriodStartMs() const
{
    for (const auto& period : m_periods) {
        // Periods that slid out of the manifest stay in the list for streams that still play them,
        // and must not count as its start.
        if (!period->m_inCurrentMpd) continue;
        DASH_LOG("getFirstPeriodStartMs %" PRId64, period->m_start);
        return period->m_start;
    }
    return kAbsentTime;
}

void MpdContainer::getMpdEventStreamsInfo(std::vector<EventStreamType>& out)
{
    for (const auto& period : m_periods) {
        DASH_LOG("periodIt->m_id[%s]periodIt->m_bIsUsed[%d],periodIt->m_eventStreams.size()[%d]", period->m_id.c_str(),
                 period->m_bIsUsed, static_cast<int>(period->m_eventStreams.size()));
        if (period->m_bIsUsed) appendStampedEventStreams(out, *period);
    }
}

// Covers all held Periods, used or not and retired or not, while getMpdEventStreamsInfo takes only
// those with m_bIsUsed set.
void MpdContainer::getAllEventInfo(std::vector<EventStreamType>& mpdEvents, std::vector<EventStreamType>& inbandEvents)
{
    for (const auto& period : m_periods) {
        appendStampedEventStreams(mpdEvents, *period);
        for (const auto& set : period->m_adaptationSets) appendInbandEventStreams(inbandEvents, *set);
    }
}

void MpdContainer::getMpdPropertiesInfo(std::vector<MPDPropertyType>& out) const
{
    for (const auto& period : m_periods) {
        for (const auto& set : period->m_adaptationSets) appendTo(out, set->m_properties);
    }
}

bool MpdContainer::getPreselectionData(const Period* period, _PreselectionInfos*& out, uint32_t& count)
{
    // This failure leaves out and count untouched; the later ones leave them null and 0.
    if (!period) {
        DASH_LOG("period is NULL!");
        return false;
    }
    const std::vector<Preselection>& preselections = period->m_preselections;
    const auto wanted = static_cast<int>(preselections.size());
    DASH_LOG("Preselection component number is %d ! ", wanted);
    out = nullptr;
    count = 0;
    if (preselections.empty()) {
        DASH_LOG("Preselection component number is invalid [%d] ! ", wanted);
        return false;
    }
    // One block holds all the records, and release() hands it over, so from here on the caller
    // owns it.
    out = Dashcommon::MakeHostRecord<_PreselectionInfos>(preselections.size()).release();
    if (!out) {
        DASH_LOG("Fail to malloc PreselectionInfos array, total size = %zu, psNum = %d",
                 preselections.size() * sizeof *out, wanted);
        return false;
    }
    // count serves as the index too, so it ends equal to the number of records filled.
    for (const Preselection& preselection : preselections) fillRecord(out[count++], preselection);
    return true;
}

// Only the id of the ProducerReferenceTime is used, to pick the matching entry of the service
// description. The two queries below work the same way.
int64_t MpdContainer::getTargetLatency(const ProducerReferenceTime& prft) const
{
    return m_serviceDescription.GetTargetLatencyByid(prft.m_id);
}

int64_t MpdContainer::getMaxLatency(const ProducerReferenceTime& prft) const
{
    return m_serviceDescription.GetMaxLatencyByid(prft.m_id);
}

float MpdContainer::getMaxPlaybackRate(const ProducerReferenceTime& prft) const
{
    return m_serviceDescription.GetMaxPlaybackRateByid(prft.m_id);
}
