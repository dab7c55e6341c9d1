// Completes what a manifest leaves implicit: Period timing, the kind of each AdaptationSet, the presentation's maxima.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "mpd/model/MpdContainer.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

using Dashcommon::ContainsText;
using Dashcommon::StartsWith;

namespace {

// Walks the Periods once, from first to last, and fills in what the manifest left out. A pass of
// postProcess settles the start, takes out an empty Period that follows, derives the end and then
// classifies the AdaptationSets. The end and the id of the Period just done are carried into the
// next pass, for a missing start and for the continuity check, so the Periods cannot be handled
// out of order. Classifying a set also feeds the maxima and the protection data that the container
// later answers with.
constexpr char kRoleScheme[] = "urn:mpeg:dash:role";
constexpr char kAudioPurposeScheme[] = "urn:tva:metadata:cs:AudioPurposeCS";
constexpr char kDvbPeriodContinuityScheme[] = "urn:dvb:dash:period_continuity:2014";
constexpr char kMpegPeriodConnectivityScheme[] = "urn:mpeg:dash:period-connectivity:2015";

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) { return ContainsText(text, part); });
}

StreamType mediaKindOf(const std::string& lowerMimeType, const std::string& codecs)
{
    // The codec is tested first, so a set with stpp is text even under a video type. The prefixes
    // are in lower case, so the caller has to lower the MIME type beforehand.
    if (codecs == "stpp" || StartsWith(lowerMimeType, "application/") || StartsWith(lowerMimeType, "text/")) {
        DASH_LOG("this is a subtitle");
        return StreamType::Text;
    }
    if (StartsWith(lowerMimeType, "audio/")) return StreamType::Audio;
    if (StartsWith(lowerMimeType, "video/")) return StreamType::Video;
    return StreamType::Unsupported;
}

}  // namespace

bool MpdContainer::postProcess()
{
    // With m_type 0, a vod, a first Period without a start begins at 0. For a live manifest the
    // start stays absent, so that the checks below can see it.
    int64_t previousEndMs = m_type ? kAbsentTime : 0;
    std::string previousPeriodId;
    for (size_t i = 0; i < m_periods.size(); ++i) {
        Period& period = *m_periods[i];
        // If the Period before ended at 30000 ms, one without a start of its own begins at 30000.
        if (period.m_start == kAbsentTime) period.m_start = previousEndMs;
        // The erase happens behind index i, so the reference to this Period stays valid, and the
        // lookup of i + 1 below already finds the Period after the dropped one.
        const int64_t droppedStartMs = dropEmptyPeriodAfter(i);

        if (period.m_start == kAbsentTime) {
            if (!m_type) {
                DASH_LOG("VOD type, Unable to determine start of period");
                return false;
            }
            // Only a live first Period that has sets goes on without a start. Any other is cut off
            // with all that follow it, and the loop must end there because period no longer refers
            // to a listed element.
            if (i > 0 || period.m_adaptationSets.empty()) {
                dropEarlyAccessPeriods(i);
                break;
            }
            DASH_LOG("WARN first period of a live mpd has no start, use 0");
            period.m_start = 0;
        }
        // What a dropped Period would have played is missing, not part of this one.
        if (droppedStartMs != kAbsentTime) period.endAtLatest(droppedStartMs);
        if (!deriveDuration(period, i + 1 < m_periods.size() ? m_periods[i + 1].get() : nullptr)) return false;

        postProcessPeriod(period, previousPeriodId);
        previousEndMs = period.endMs();
        previousPeriodId = period.m_id;
    }
    // A vod that states no duration gets the end of its last Period, or 0 when it has no Periods.
    if (!m_type && m_mediaPresentationDuration == kAbsentTime) m_mediaPresentationDuration = previousEndMs;
    return true;
}

// Answers the start of the dropped Period, kAbsentTime when there is none.
int64_t MpdContainer::dropEmptyPeriodAfter(size_t index)
{
    const auto next = m_periods.begin() + static_cast<std::ptrdiff_t>(index) + 1;
    // A Period that awaits its link is empty as well, but has to stay so that a late answer still
    // finds its place.
    if (next == m_periods.end() || !(*next)->m_adaptationSets.empty() || (*next)->m_awaitsLink) return kAbsentTime;
    const Period& dropped = **next;
    // Copied before the erase, which may destroy the Period that dropped refers to.
    const int64_t startMs = dropped.m_start;
    Period& before = *m_periods[index];
    // The gap is noted on the Period before it, because the dropped one takes its own times with
    // it.
    before.m_leftOutAfter = true;
    before.m_leftOutEndMs = dropped.endMs();
    m_periods.erase(next);
    return startMs;
}

// A live Period without a start is only announced; a later refresh brings it again once it has one.
void MpdContainer::dropEarlyAccessPeriods(size_t first)
{
    DASH_LOG("Live type, bEarlyAccessPeriodExsits true");
    DASH_LOG("bEarlyAccessPeriodExsits");
    erasePeriodsFrom(first);
}

bool MpdContainer::deriveDuration(Period& period, const Period* next) const
{
    // If the next Period has no start, this one keeps the duration it has, and postProcess then
    // starts the next where this one ends.
    if (next) {
        if (next->m_start != kAbsentTime) period.endAtLatest(next->m_start);
        return true;
    }
    if (period.m_duration != kAbsentTime) return true;
    if (m_mediaPresentationDuration != kAbsentTime) {
        // The presentation duration serves as a point on the timeline: at 60000 ms, a last Period
        // that starts at 20000 ends no later than 60000.
        period.endAtLatest(m_mediaPresentationDuration);
    } else if (!m_type) {
        DASH_LOG("period duration process error");
        return false;
    }
    // A live last Period may pass without an end.
    return true;
}

void MpdContainer::postProcessPeriod(Period& period, const std::string& previousPeriodId)
{
    for (const auto& set : period.m_adaptationSets) postProcessAdaptationSet(*set, previousPeriodId);
    // Comes after deriveDuration has settled the end, the same order that retirePeriodsBefore
    // keeps.
    period.closeTimelines();
}

void MpdContainer::postProcessAdaptationSet(AdaptationSet& set, const std::string& previousPeriodId)
{
    set.m_isMainRole = checkMainRole(set.m_roles);
    set.m_hasAudioDescription = checkAudioDescription(set.m_accessibilities);
    set.m_isPeriodContinue = checkPeriodContinue(set.m_properties, previousPeriodId);

    if (!set.m_representations.empty()) {
        // The first Representation speaks for the whole set. The kind has to be known before
        // raiseMaxima runs, which sorts by it.
        const Representation& first = *set.m_representations.front();
        checkMimeType(first.m_mimeType, set.m_systemType, set.m_streamType, first.m_codecs);
    }
    for (const auto& representation : set.m_representations) raiseMaxima(set.m_streamType, *representation);

    // The first protected set supplies the data for the whole presentation; later ones do not
    // replace it.
    if (!set.m_contentProtections.empty() && m_contentProtections.empty()) {
        m_contentEncrypt = true;
        m_contentProtections = set.m_contentProtections;
    }
}

// Maxima only rise, so the order of the sets does not matter. A kind such as SubtitleFile raises
// none of them.
void MpdContainer::raiseMaxima(StreamType type, const Representation& representation)
{
    const auto raise = [](uint32_t& maximum, uint32_t value) { maximum = std::max(maximum, value); };
    if (type == StreamType::Video) {
        raise(m_maxVideoBandwidth, representation.m_bandwidth);
        raise(m_maxVideoHeight, representation.m_height);
        raise(m_maxVideoWidth, representation.m_width);
    } else if (type == StreamType::Audio) {
        raise(m_maxAudioBandwidth, representation.m_bandwidth);
    } else if (type == StreamType::Text) {
        raise(m_maxSubtitleBandwidth, representation.m_bandwidth);
    }
    if ((type == StreamType::Video || type == StreamType::Audio) && representation.isSingleSegmentBase()) {
        m_isSingleSegmentType = true;
    }
}

// Settles the kind in two steps, first by prefix and codec, then by container. "video/mp4" stays
// Video with IsoBmff, "application/ttml+xml" goes from Text to SubtitleFile, and "video/webm" ends
// as Unsupported. systemType is written only in the IsoBmff case and otherwise keeps its value.
void MpdContainer::checkMimeType(const std::string& mimeType, Dashcommon::system_type_t& systemType,
                                 StreamType& streamType, const std::string& codecs)
{
    std::string lower = mimeType;
    std::transform(lower.begin(), lower.end(), lower.begin(), Dashcommon::tolower_char);
    streamType = mediaKindOf(lower, codecs);
    if (streamType == StreamType::Unsupported) return;
    if (containsAny(lower, {"3gp", "dash", "mp4"})) {
        systemType = Dashcommon::system_type_t::IsoBmff;
    } else {
        streamType = containsAny(lower, {"ttml", "xml", "vtt"}) ? StreamType::SubtitleFile : StreamType::Unsupported;
    }
}

bool MpdContainer::checkMainRole(const std::vector<MpdDescriptorType>& roles)
{
    // Both tests look for contained text, so a scheme with a year behind it, as in
    // "urn:mpeg:dash:role:2011", matches too.
    return std::any_of(roles.begin(), roles.end(), [](const MpdDescriptorType& role) {
        return ContainsText(role.m_schemeIdUri, kRoleScheme) && ContainsText(role.m_value, "main");
    });
}

bool MpdContainer::checkAudioDescription(const std::vector<MpdDescriptorType>& accessibilities)
{
    return std::any_of(accessibilities.begin(), accessibilities.end(), [](const MpdDescriptorType& accessibility) {
        return ContainsText(accessibility.m_schemeIdUri, kAudioPurposeScheme);
    });
}

bool MpdContainer::checkPeriodContinue(const std::vector<MPDPropertyType>& properties,
                                       const std::string& previousPeriodId)
{
    // Without this, a property with an empty value would match a previous Period that has no id,
    // and the first Period would seem to continue something.
    if (previousPeriodId.empty()) return false;
    return std::any_of(properties.begin(), properties.end(), [&](const MPDPropertyType& property) {
        const std::string& scheme = property.m_schemeIdUri;
        // Unlike the role test, this compares whole strings: a value of "p1" continues only a
        // previous Period whose id is exactly "p1".
        return (scheme == kDvbPeriodContinuityScheme || scheme == kMpegPeriodConnectivityScheme) &&
               property.m_value == previousPeriodId;
    });
}

// The Periods stay in the list, whereas erasePeriodsFrom makes the same call and then cuts them
// off.
void MpdContainer::cleanup()
{
    for (const auto& period : m_periods) period->clearAllRepresentationPointers();
}
