/*
 * Merges a refreshed list of Representations into the held one, matching them by id. Held entries
 * are updated, replaced or marked removed first, then unknown ones are moved over, and only at the
 * end are both lists compacted. That order matters, because the lookup table points into the newer
 * list.
 */
#include "mpd/model/MpdAdaptationSet.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace {

using Representations = std::vector<std::shared_ptr<Representation>>;

// The entries of a refreshed list by id, those of one id in their order. A manifest may hold tens of thousands.
using Offers = std::multimap<std::string_view, std::shared_ptr<Representation>*>;

// Brings `current` up to date from the refreshed list; true when it was replaced or is no longer listed.
bool refresh(std::shared_ptr<Representation>& current, Offers& offers)
{
    const auto match = offers.lower_bound(current->m_id);
    if (match == offers.end() || match->first != current->m_id) {
        current->m_removed = true;
        return true;
    }
    std::shared_ptr<Representation>& offered = *match->second;
    if (!current->checkIfUpdateCanReplace()) {
        current->updateWithNewRepresentation(offered.get());
        return false;
    }
    // Must precede the move: the replacement inherits which servers were chosen or blacklisted, so
    // a refresh does not undo a failover.
    BaseURLType::updateBaseURLs(offered->m_baseURLs, current->m_baseURLs);
    current = std::move(offered);
    // A used offer is taken out, so a second held entry with the same id meets the next one.
    offers.erase(match);
    return true;
}

void eraseIf(Representations& list, bool (*predicate)(const std::shared_ptr<Representation>&))
{
    list.erase(std::remove_if(list.begin(), list.end(), predicate), list.end());
}

}  // namespace

float AdaptationSet::getMaxSegmentDuration() const
{
    float longestMs = 0.0f;
    for (const auto& representation : m_representations) {
        longestMs = std::max(longestMs, representation->getMaxSegmentDuration());
    }
    return longestMs;
}

// Several of these fields are decided by post-processing, so two sets compare meaningfully only
// after both have been through it.
AdaptationSet::Identity AdaptationSet::identity() const
{
    return {m_id, m_lang, m_codecs, m_streamType, m_isMainRole, m_hasAudioDescription, m_isPeriodContinue};
}

void AdaptationSet::updateWithNewAdaptationSet(AdaptationSet& newer, bool* changed)
{
    Offers offers;
    for (auto& offered : newer.m_representations) offers.emplace(offered->m_id, &offered);

    std::set<std::string_view> ids;
    for (auto& current : m_representations) {
        if (refresh(current, offers)) *changed = true;
        // Inserted after the refresh, since the view must borrow the id of the object now held,
        // not of one just replaced.
        ids.insert(current->m_id);
    }
    // Holding A and B and being offered B and C, the set ends with B and C. Moved entries are null
    // by now, and of several new ones with one id only the first is taken.
    for (auto& offered : newer.m_representations) {
        if (!offered || !ids.insert(offered->m_id).second) continue;
        m_representations.push_back(std::move(offered));
        *changed = true;
    }
    eraseIf(newer.m_representations, [](const auto& entry) { return !entry; });
    eraseIf(m_representations, [](const auto& entry) { return entry->m_removed; });
}
