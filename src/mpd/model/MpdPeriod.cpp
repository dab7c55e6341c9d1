#include "mpd/model/MpdPeriod.h"

#include <algorithm>
#include <map>

#include "mpd/model/MpdArithmetic.h"

namespace {

using Sets = std::vector<AdaptationSet*>;

std::map<AdaptationSet::Identity, Sets> setsByIdentity(const Period& period)
{
    std::map<AdaptationSet::Identity, Sets> groups;
    for (const auto& set : period.m_adaptationSets) groups[set->identity()].push_back(set.get());
    return groups;
}

// Merges the refreshed sets of one identity into ours; true when Representations changed. Sets that only their position
// tells apart (they have no ids, say) are paired in order; otherwise each would take the others' Representations and
// lose its own.
bool mergeAlike(const Sets& current, const Sets& refreshed)
{
    bool changed = false;
    for (size_t i = 0; i < refreshed.size(); ++i) {
        const size_t partner = current.size() == 1 ? 0 : i;
        if (partner < current.size()) current[partner]->updateWithNewAdaptationSet(*refreshed[i], &changed);
    }
    return changed;
}

}  // namespace

int64_t Period::startUs() const
{
    return mpdmodel::msToUs(m_start);
}

int64_t Period::durationUs() const
{
    return mpdmodel::msToUs(m_duration);
}

int64_t Period::endMs() const
{
    return m_duration == kAbsentTime ? kAbsentTime : mpdmodel::addTimes(m_start, m_duration);
}

void Period::endAtLatest(int64_t limitMs)
{
    const int64_t roomMs = std::max<int64_t>(mpdmodel::clampTime(limitMs) - mpdmodel::clampTime(m_start), 0);
    if (m_duration == kAbsentTime || roomMs < m_duration) m_duration = roomMs;
}

void Period::closeTimelines()
{
    if (m_duration < 0) return;
    forEachRepresentation(
        [this](Representation& representation) { representation.onPeriodDurationKnown(durationUs()); });
}

void Period::updateWithNewPeriod(Period& newer, bool* videoTainted, bool* audioTainted, bool* subtitleTainted)
{
    m_start = newer.m_start;
    m_duration = newer.m_duration;
    auto refreshed = setsByIdentity(newer);
    for (const auto& [identity, alike] : setsByIdentity(*this)) {
        if (!mergeAlike(alike, refreshed[identity])) continue;
        const StreamType type = alike.front()->m_streamType;
        if (type == StreamType::Video) *videoTainted = true;
        if (type == StreamType::Audio) *audioTainted = true;
        if (type == StreamType::Text) *subtitleTainted = true;
    }
}

void Period::clearAllRepresentationPointers()
{
    for (const auto& set : m_adaptationSets) set->cleanup();
}
