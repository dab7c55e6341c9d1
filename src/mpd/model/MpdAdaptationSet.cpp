#include "mpd/model/MpdAdaptationSet.h"

#include <algorithm>
#include <utility>

namespace {

using Representations = std::vector<std::shared_ptr<Representation>>;

Representations::iterator findById(Representations& list, const std::string& id)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->m_id == id; });
}

// Brings `current` up to date from the refreshed list; true when it was replaced or is no longer listed.
bool refresh(std::shared_ptr<Representation>& current, Representations& refreshed)
{
    const auto match = findById(refreshed, current->m_id);
    if (match == refreshed.end()) {
        current->m_removed = true;
        return true;
    }
    if (!current->checkIfUpdateCanReplace()) {
        current->updateWithNewRepresentation(match->get());
        return false;
    }
    BaseURLType::updateBaseURLs((*match)->m_baseURLs, current->m_baseURLs);
    current = std::move(*match);
    refreshed.erase(match);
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

bool AdaptationSet::checkIfMatch(const AdaptationSet& other) const
{
    return m_id == other.m_id && m_lang == other.m_lang && m_codecs == other.m_codecs &&
           m_streamType == other.m_streamType && m_isMainRole == other.m_isMainRole &&
           m_hasAudioDescription == other.m_hasAudioDescription && m_isPeriodContinue == other.m_isPeriodContinue;
}

void AdaptationSet::updateWithNewAdaptationSet(AdaptationSet& newer, bool* changed)
{
    for (auto& current : m_representations) {
        if (refresh(current, newer.m_representations)) *changed = true;
    }
    for (auto& offered : newer.m_representations) {
        if (findById(m_representations, offered->m_id) != m_representations.end()) continue;
        m_representations.push_back(std::move(offered));
        *changed = true;
    }
    eraseIf(newer.m_representations, [](const auto& entry) { return !entry; });
    eraseIf(m_representations, [](const auto& entry) { return entry->m_removed; });
}
