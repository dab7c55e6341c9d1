/*
 * Chooses a server and fails over by means of a state kept in each list entry. Selection turns a
 * free entry into the chosen one and keeps answering with it until a failure blacklists it; the
 * next selection then draws among what is left. Nothing here sets an entry back to free by itself,
 * and a refreshed list receives the old states by copying.
 */
#include "mpd/model/MpdBaseURL.h"

#include <algorithm>
#include <cstdlib>

#include "util/DashDatetime.h"
#include "util/DashLog.h"

namespace {

using State = BaseURLType::State;

// State and availability fields are left out, so an entry is still recognised after its state has
// changed.
bool isSameEntry(const BaseURLType& a, const BaseURLType& b)
{
    return a.m_priority == b.m_priority && a.m_weight == b.m_weight && a.m_url == b.m_url &&
           a.m_serviceLocation == b.m_serviceLocation;
}

// An entry that names no service location is a server of its own, known by its URL.
const std::string& locationOf(const BaseURLType& entry)
{
    return entry.m_serviceLocation.empty() ? entry.m_url : entry.m_serviceLocation;
}

template <typename List>
auto findInState(List& list, State state) -> decltype(list.data())
{
    for (auto& entry : list) {
        if (entry.m_state == state) return &entry;
    }
    return nullptr;
}

// Seeded by the second, so that Representations that choose together agree on one server.
uint64_t drawBelow(uint64_t limit)
{
    auto seed = static_cast<unsigned>(Dashcommon::has_getTime() / Dashcommon::kMsPerSecond);
    // A limit of 0 is answered first, as the modulo would divide by zero.
    return limit == 0 ? 0 : static_cast<uint64_t>(rand_r(&seed)) % limit;
}

// Null when every entry is blacklisted, or several share the best priority and none has a weight.
const BaseURLType* pickByWeight(const std::vector<BaseURLType>& sorted)
{
    size_t candidates = 0;
    uint64_t totalWeight = 0;
    for (const BaseURLType& entry : sorted) {
        if (entry.m_state == State::Blacklisted || entry.m_priority != sorted.front().m_priority) break;
        ++candidates;
        totalWeight += entry.m_weight;
    }
    // A sole candidate wins even with weight 0, which the draw below could never pick.
    if (candidates == 1) return &sorted.front();

    // With weights 1 and 3 the draw is 0 to 3: 0 takes the first entry, while 1 to 3 fall through
    // to the second, reduced by 1.
    uint64_t draw = drawBelow(totalWeight);
    for (size_t i = 0; i < candidates; ++i) {
        if (draw < sorted[i].m_weight) return &sorted[i];
        draw -= sorted[i].m_weight;
    }
    return nullptr;
}

}  // namespace

BaseURLType BaseURLType::selectBaseURL(std::vector<BaseURLType>& list)
{
    if (const BaseURLType* chosen = findInState(list, State::Chosen)) return *chosen;

    // Brings the usable entries of the best priority to the front, as pickByWeight requires. The
    // caller's list stays reordered.
    std::stable_sort(list.begin(), list.end(), compare_priority);
    const BaseURLType* pick = pickByWeight(list);
    if (!pick) return {};
    for (BaseURLType& entry : list) {
        if (isSameEntry(entry, *pick)) entry.m_state = State::Chosen;
    }
    return *pick;
}

void BaseURLType::blacklistChosenBaseURL(std::vector<BaseURLType>& list)
{
    BaseURLType* failed = findInState(list, State::Chosen);
    if (!failed) return;
    failed->m_state = State::Blacklisted;
    DASH_LOG("blacked BaseURL is %s", Dashcommon::MaskSecrets(failed->m_url).c_str());

    // If location A fails at priority 1, then A at priority 2 and B at priority 1 go too, but B at
    // priority 2 stays free. Entries are compared with the failed one only, so the effect does not
    // spread further.
    for (BaseURLType& entry : list) {
        const bool related = locationOf(entry) == locationOf(*failed) || entry.m_priority == failed->m_priority;
        if (entry.m_state == State::Free && related) {
            entry.m_state = State::Blacklisted;
            DASH_LOG(" BaseURL blacklist add  %s", Dashcommon::MaskSecrets(entry.m_url).c_str());
        }
    }
}

// The chosen entry does not count, and blacklistChosenBaseURL can use up the free ones, so the
// answer may change after it.
bool BaseURLType::ifAlternativeBaseURLExsits(const std::vector<BaseURLType>& list)
{
    return findInState(list, State::Free) != nullptr;
}

// Entries without a counterpart in `source` keep their own state.
void BaseURLType::updateBaseURLs(std::vector<BaseURLType>& target, const std::vector<BaseURLType>& source)
{
    for (const BaseURLType& known : source) {
        for (BaseURLType& entry : target) {
            if (isSameEntry(entry, known)) entry.m_state = known.m_state;
        }
    }
}

// Empty both when nothing is chosen and when the chosen entry names no location.
std::string BaseURLType::getChosenServiceLocation(const std::vector<BaseURLType>& list)
{
    const BaseURLType* chosen = findInState(list, State::Chosen);
    return chosen ? chosen->m_serviceLocation : std::string();
}

bool BaseURLType::compare_priority(const BaseURLType& a, const BaseURLType& b)
{
    // Two blacklisted entries must compare as equal, or the sort would lack the strict ordering it
    // relies on.
    if (a.m_state == State::Blacklisted) return false;
    return b.m_state == State::Blacklisted || a.m_priority < b.m_priority;
}
