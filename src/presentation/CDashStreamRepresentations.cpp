// The Representations that a stream may play, the choice among them, and the change from one to another.
#include <algorithm>
#include <utility>

#include "presentation/CDashStream.h"
#include "util/CDashPlayerSupport.h"
#include "util/DashCalcUtil.h"
#include "util/DashLog.h"
#include "util/HostMemory.h"

namespace dashengine {

using Dashcommon::kNoLimitOffset;
using Dashcommon::kNoStreamIndex;
using Dashcommon::SaturateCast;

namespace {

// Milliseconds, so in effect this singles out a set whose segment durations are not known.
constexpr float kDefaultLowLatencySegmentMs = 1.5f;

// The refused Representations that miss the limits by the least, on one side of them.
struct ClosestMisses {
    // A nearer miss throws out what was kept, and an equal one joins it, so offers of 300, 200 and
    // 200 leave the two at 200. An offer equal to the starting distance, kNoLimitOffset, is kept
    // too, until a nearer one clears it.
    void Offer(uint32_t missedBy, const std::shared_ptr<Representation>& representation)
    {
        // Compared before distance is lowered; afterwards the new miss would never look nearer,
        // and the farther ones would stay in the list.
        if (missedBy < distance) representations.clear();
        distance = std::min(distance, missedBy);
        if (missedBy == distance) representations.push_back(representation);
    }

    uint32_t distance = kNoLimitOffset;
    RepresentationList representations;
};

// Those that the host's bitrate limits allow; failing that the closest below them, or else the closest above.
RepresentationList WithinBitrateLimits(const RepresentationList& all, const Dashcommon::IBitrateSwitcher& switcher)
{
    RepresentationList allowed;
    ClosestMisses below;
    ClosestMisses above;
    for (const auto& representation : all) {
        const int bandwidth = SaturateCast<int>(representation->m_bandwidth);
        if (switcher.CheckBitrateLimit(bandwidth)) {
            allowed.push_back(representation);
            continue;
        }
        uint32_t belowBy = kNoLimitOffset;
        uint32_t aboveBy = kNoLimitOffset;
        switcher.GetBitrateLimitOffset(bandwidth, &belowBy, &aboveBy);
        if (belowBy != kNoLimitOffset) {
            below.Offer(belowBy, representation);
        } else {
            above.Offer(aboveBy, representation);
        }
    }
    if (!allowed.empty()) return allowed;

    DASH_LOG("bitrate range invalid! select closest item!");
    // Any miss below beats every miss above, however near: one that is 1000000 below is taken over
    // one that is 100000 above.
    const RepresentationList& closest = below.representations.empty() ? above.representations : below.representations;
    for (const auto& representation : closest) DASH_LOG("Insert bandwidth[%u]", representation->m_bandwidth);
    return closest;
}

// The list must not be empty, which setCurRepresentation checks before it asks for a default. For
// a start bitrate of 3000000 and bandwidths of 1000000, 2500000 and 5000000, the search steps down
// from index 2 and stops at 1. A start bitrate below them all gives index 0.
int StartBitrateIndex(const RepresentationList& sorted, const Dashcommon::IBitrateSwitcher& switcher)
{
    const int count = static_cast<int>(sorted.size());
    const int startBitrate = switcher.GetStartBitrate();
    // With a start bitrate of 0 the switcher's level decides instead. Its index is clamped,
    // because the Period may list fewer Representations than the level reaches.
    if (startBitrate == 0) return std::clamp(switcher.GetIndexByStartBitrateLevel(count), 0, count - 1);
    int index = count - 1;
    while (index > 0 && int64_t{sorted[index]->m_bandwidth} > startBitrate) --index;
    return index;
}

}  // namespace

bool CDashStream::compareRepresentationBandwidth(const Representation* first, const Representation* second)
{
    return first->m_bandwidth < second->m_bandwidth;
}

// Takes its own copy, so the AdaptationSet's list keeps the manifest's order. The sort is stable:
// Representations of equal bandwidth stay in that order, and their indices do not depend on the
// sort.
RepresentationList CDashStream::sortedByBandwidth(RepresentationList representations)
{
    std::stable_sort(representations.begin(), representations.end(), [](const auto& first, const auto& second) {
        return compareRepresentationBandwidth(first.get(), second.get());
    });
    return representations;
}

// The list has to be rebuilt first, since the index counts in the sorted and limited list, not in
// the manifest's.
void CDashStream::locateRepresentation(int representationIndex)
{
    listRepresentations();
    setCurRepresentation(representationIndex);
    announceVariants();  // last, since the host may answer it with a query
}

// Reports the whole set in the manifest's order, including what the bitrate limits keep out of
// m_sortedRepresentations, so an event's place is not a stream index. When a record cannot be
// allocated the rest go unreported, and the host gets fewer events than the count each one
// carries.
void CDashStream::announceVariants() const
{
    if (m_streamType != StreamType::Video || !m_pCurAdaptationSet) return;
    const RepresentationList& representations = m_pCurAdaptationSet->m_representations;
    for (const auto& representation : representations) {
        auto variant = Dashcommon::MakeHostRecord<_VariantData>();
        if (!variant) {
            DASH_LOG("variantDataIt malloc failed");
            return;
        }
        *variant = {representation->m_bandwidth, representation->m_width, representation->m_height};
        DASH_LOG("Debug:the bandwidthvalue[%u],height[%u],width[%u]", variant->bandwidth, variant->height,
                 variant->width);
        m_playerSupport->OnEvent(EVENT_VARIANT_INFO, static_cast<int>(representations.size()), 0, std::move(variant));
    }
}

// Leaves m_streamIndex and m_pCurRepresentation as they were, still referring to the old list. A
// caller has to choose again before the index is used.
void CDashStream::listRepresentations()
{
    m_sortedRepresentations.clear();
    if (!m_pCurAdaptationSet) return;
    const RepresentationList& all = m_pCurAdaptationSet->m_representations;
    m_sortedRepresentations =
        sortedByBandwidth(m_streamType == StreamType::Video ? WithinBitrateLimits(all, *m_bitrateSwitcher) : all);
    if (m_sortedRepresentations.empty()) {
        DASH_LOG("m_sortedRepresentations empty, setup failed");
        DASH_LOG("fatal error, m_sortedRepresentations empty, should not happen");
    }
}

void CDashStream::setCurRepresentation(int index)
{
    const int count = static_cast<int>(m_sortedRepresentations.size());
    if (count == 0) {
        // m_curRepresentationId and m_curBandwidth are kept, so that a later Period can still find
        // what was played before.
        m_streamIndex = kNoStreamIndex;
        m_pCurRepresentation.reset();
        return;
    }
    makeCurrent(index >= 0 && index < count ? index : defaultRepresentation());
    m_bitrateSwitcher->SetStreamBitrate(SaturateCast<int>(m_curBandwidth), m_streamType);
}

// The host's start bitrate, else the Representation played so far, else the lowest.
int CDashStream::defaultRepresentation() const
{
    if (m_streamType == StreamType::Video && m_bitrateSwitcher->IfStartBitrateSet()) {
        return StartBitrateIndex(m_sortedRepresentations, *m_bitrateSwitcher);
    }
    const int same = findRepresentation(m_curRepresentationId);
    // The id alone is not enough, since another Period may use it for something else: if it stood
    // for 2000000 and now stands for 3000000, the lowest is taken.
    return same != kNoStreamIndex && m_sortedRepresentations[same]->m_bandwidth == m_curBandwidth ? same : 0;
}

// Among several with this id, which a careless manifest may have, the one of the current bandwidth.
int CDashStream::findRepresentation(const std::string& id) const
{
    int found = kNoStreamIndex;
    for (size_t i = 0; i < m_sortedRepresentations.size(); ++i) {
        const Representation& candidate = *m_sortedRepresentations[i];
        if (candidate.m_id != id) continue;
        // The first match holds until one of the current bandwidth replaces it. With one id at
        // 1000000, 2000000 and 3000000, a current bandwidth of 2000000 gives the second, and one
        // of 5000000 the first.
        if (found == kNoStreamIndex || candidate.m_bandwidth == m_curBandwidth) found = static_cast<int>(i);
    }
    return found;
}

// The index must be valid; nothing here checks it. m_playing is left alone, so requests stay with
// the old Representation until adoptRepresentation.
void CDashStream::makeCurrent(int index)
{
    m_streamIndex = index;
    m_pCurRepresentation = m_sortedRepresentations[index];
    m_curRepresentationId = m_pCurRepresentation->m_id;
    m_curBandwidth = m_pCurRepresentation->m_bandwidth;
}

void CDashStream::setStreamIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_sortedRepresentations.size())) {
        DASH_LOG("invalid index, do NOT switch representation");
        return;
    }
    makeCurrent(index);
    // Set even when the index is the one already current, so the next adoption asks for
    // initialisation again.
    m_switchPending = true;
}

// A refresh may replace the objects and shift the indices, so the current Representation is looked
// up again by id: if a lower one has gone, index 2 becomes 1.
void CDashStream::onRepresentationTainted()
{
    listRepresentations();
    const int index = findRepresentation(m_curRepresentationId);
    if (index != kNoStreamIndex) {
        // Nothing was current before, so this is a real start and needs initialisation, unlike a
        // mere new copy.
        if (!m_pCurRepresentation) m_switchPending = true;
        makeCurrent(index);
        return;
    }
    if (m_pCurRepresentation) DASH_LOG("representation removed, need setup stream");
    m_switchPending = true;
    locateRepresentation(kDefaultChoice);
}

// Lets the requests follow the current Representation, from the same time on. One that a refresh has merely replaced
// by its own new copy needs no initialisation.
void CDashStream::adoptRepresentation()
{
    if (std::exchange(m_switchPending, false)) m_initializationPending = true;
    // Compares objects, not ids, so a refreshed copy passes on and has the position looked up
    // again in its own segments.
    if (m_playing == m_pCurRepresentation) return;
    // The Period's end may have moved since the position was last read.
    takeSegment(m_segmentNumIndex);
    m_playing = m_pCurRepresentation;
    // A time is already being sought, and the new Representation will answer it; seeking again
    // would add the margin a second time.
    if (m_pendingSeekTimeUs != kAbsentTime) return;

    // Aim a little late, or a boundary that the new Representation has a moment later would repeat a whole segment.
    const int64_t marginUs = std::clamp<int64_t>(m_segmentDurationUs / 2, 0, kBoundaryToleranceUs);
    seekTo(m_segmentTimeUs);
    // At 4000000 with segments of 2000000, the margin is 100000 and the time sought 4100000. A new
    // segment starting at 4050000 is then found, rather than the one before it. Segments of 120000
    // get only half their length, 60000.
    m_pendingSeekTimeUs = Dashcommon::SaturatingAdd(m_pendingSeekTimeUs, marginUs);
}

void CDashStream::getStreamInfos(std::vector<Dashcommon::bs_streaminfo_t>& out) const
{
    out.clear();
    for (const auto& representation : m_sortedRepresentations) {
        out.push_back({representation->m_bandwidth, representation->m_height, representation->m_width});
    }
}

const Representation* CDashStream::getMaxResolutionRepresentation() const
{
    // The last in order of bandwidth, within the bitrate limits; width and height are not
    // compared.
    return m_sortedRepresentations.empty() ? nullptr : m_sortedRepresentations.back().get();
}

uint32_t CDashStream::getCurRepresentationBandwidth() const
{
    return m_pCurRepresentation ? m_pCurRepresentation->m_bandwidth : 0;
}

// Appends to what the caller passes in, unlike getStreamInfos, which clears it. The answer is true
// even when there is nothing to add.
bool CDashStream::getinbandEventStreamsInfo(std::vector<EventStreamType>& out) const
{
    if (m_pCurRepresentation) {
        const auto& streams = m_pCurRepresentation->m_inbandEventStreams;
        out.insert(out.end(), streams.begin(), streams.end());
    }
    return true;
}

bool CDashStream::isLowLatency() const
{
    DASH_LOG("isLowLatency");
    if (!m_pCurAdaptationSet || !m_pCurRepresentation) return false;
    const auto& properties = m_pCurAdaptationSet->m_properties;
    DASH_LOG("mpdProperties.size() =[%zu]", properties.size());

    // Any one of three signs is enough. The first two hold whatever the segment duration; the last
    // compares it, so a maximum of 0 counts as low latency and one of 2000 does not.
    if (std::any_of(properties.begin(), properties.end(), [](const auto& each) { return each.m_lowLatencyScope; })) {
        DASH_LOG("urn:dvb:dash:lowlatency:critical:2019");
    } else if (m_pCurRepresentation->isLowLatency()) {
        DASH_LOG("DASH low latency");
    } else if (m_pCurAdaptationSet->getMaxSegmentDuration() <= kDefaultLowLatencySegmentMs) {
        DASH_LOG("DVB dash default low latency");
    } else {
        DASH_LOG("isLowLatency end");
        return false;
    }
    return true;
}

}  // namespace dashengine
