#include "mpd/model/MpdPeriod.h"

#include <algorithm>

#include "mpd/model/MpdArithmetic.h"

namespace {

std::vector<AdaptationSet*> setsMatching(const Period& period, const AdaptationSet& wanted)
{
    std::vector<AdaptationSet*> matches;
    for (const auto& set : period.m_adaptationSets) {
        if (wanted.checkIfMatch(*set)) matches.push_back(set.get());
    }
    return matches;
}

// The sets of the refreshed Period to merge into `set`. Sets that only their position tells apart (they have no ids,
// say) are paired in order; otherwise each would take the others' Representations and lose its own.
std::vector<AdaptationSet*> counterpartsOf(const AdaptationSet& set, const Period& current, const Period& newer)
{
    std::vector<AdaptationSet*> matches = setsMatching(newer, set);
    const std::vector<AdaptationSet*> alike = setsMatching(current, set);
    if (alike.size() == 1) return matches;
    const auto rank = static_cast<size_t>(std::find(alike.begin(), alike.end(), &set) - alike.begin());
    if (rank >= matches.size()) return {};
    return {matches[rank]};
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
    for (const auto& set : m_adaptationSets) {
        bool changed = false;
        for (AdaptationSet* counterpart : counterpartsOf(*set, *this, newer)) {
            set->updateWithNewAdaptationSet(*counterpart, &changed);
        }
        if (!changed) continue;
        if (set->m_streamType == StreamType::Video) *videoTainted = true;
        if (set->m_streamType == StreamType::Audio) *audioTainted = true;
        if (set->m_streamType == StreamType::Text) *subtitleTainted = true;
    }
}

void Period::clearAllRepresentationPointers()
{
    for (const auto& set : m_adaptationSets) set->cleanup();
}
