/*
 * Holds a Period's time bounds and merges a refreshed Period into the one in use. The merge takes
 * the new timing first, then groups the sets of both sides by identity and pairs them within each
 * group. Paired sets are updated in place, so whoever holds them keeps the same objects, while
 * unpaired refreshed sets are moved out of the newer Period, which is therefore altered. Sets here
 * that no refreshed set continues are left as they are.
 */
#include "mpd/model/MpdPeriod.h"

#include <algorithm>
#include <map>
#include <set>

#include "mpd/model/MpdArithmetic.h"

namespace {

using Sets = std::vector<AdaptationSet*>;

std::map<AdaptationSet::Identity, Sets> setsByIdentity(const Period& period)
{
    std::map<AdaptationSet::Identity, Sets> groups;
    for (const auto& set : period.m_adaptationSets) groups[set->identity()].push_back(set.get());
    return groups;
}

bool sharesRepresentation(const AdaptationSet& a, const AdaptationSet& b)
{
    return std::any_of(a.m_representations.begin(), a.m_representations.end(), [&b](const auto& ours) {
        return std::any_of(b.m_representations.begin(), b.m_representations.end(),
                           [&ours](const auto& theirs) { return theirs->m_id == ours->m_id; });
    });
}

// The current set that each refreshed set of one identity continues, or null. Sets that only their position tells
// apart (they have no ids, say) pair in order, unless a shared Representation says otherwise; each is paired once, or
// the sets would take each other's Representations at every refresh.
Sets counterparts(const Sets& current, const Sets& refreshed)
{
    Sets partners(refreshed.size(), nullptr);
    std::vector<bool> taken(current.size(), false);
    const auto pair = [&](size_t i, bool (*fits)(const AdaptationSet&, const AdaptationSet&)) {
        for (size_t j = 0; j < current.size() && !partners[i]; ++j) {
            if (taken[j] || !fits(*current[j], *refreshed[i])) continue;
            taken[j] = true;
            partners[i] = current[j];
        }
    };
    // All matches by shared Representation are settled before position counts. With current sets
    // A(r1), B(r2) and refreshed X(r9), Y(r1), Y takes A in the first pass and X gets B in the
    // second; a single pass would have given A to X.
    for (size_t i = 0; i < refreshed.size(); ++i) pair(i, sharesRepresentation);
    for (size_t i = 0; i < refreshed.size(); ++i)
        pair(i, [](const AdaptationSet&, const AdaptationSet&) { return true; });
    return partners;
}

void raiseFlagOf(StreamType type, bool* videoTainted, bool* audioTainted, bool* subtitleTainted)
{
    if (type == StreamType::Video) *videoTainted = true;
    if (type == StreamType::Audio) *audioTainted = true;
    if (type == StreamType::Text) *subtitleTainted = true;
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
    // A start of 10000 and a limit of 25000 leave 15000 ms; a limit before the start leaves 0, not
    // a negative duration.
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
    m_leftOutAfter = newer.m_leftOutAfter;
    m_leftOutEndMs = newer.m_leftOutEndMs;
    // Grouped before any set joins, so a newcomer cannot be taken for a current set.
    auto current = setsByIdentity(*this);
    std::set<const AdaptationSet*> joining;
    for (const auto& [identity, refreshed] : setsByIdentity(newer)) {
        // For an identity this Period lacks, operator[] makes an empty group, so its refreshed
        // sets all stay unpaired and join.
        const Sets partners = counterparts(current[identity], refreshed);
        for (size_t i = 0; i < refreshed.size(); ++i) {
            if (!partners[i]) {
                joining.insert(refreshed[i]);
                continue;
            }
            bool changed = false;
            partners[i]->updateWithNewAdaptationSet(*refreshed[i], &changed);
            if (changed) raiseFlagOf(partners[i]->m_streamType, videoTainted, audioTainted, subtitleTainted);
        }
    }
    // A set of its own that no stream plays yet: the streams need not move for it.
    auto& offered = newer.m_adaptationSets;
    // Runs after the pairing because that works with raw pointers into these sets. The iterator
    // advances by itself only when a set stays; otherwise erase supplies the next position.
    for (auto it = offered.begin(); it != offered.end();) {
        if (joining.count(it->get()) == 0) {
            ++it;
            continue;
        }
        m_adaptationSets.push_back(std::move(*it));
        it = offered.erase(it);
    }
}

void Period::clearAllRepresentationPointers()
{
    for (const auto& set : m_adaptationSets) set->cleanup();
}
