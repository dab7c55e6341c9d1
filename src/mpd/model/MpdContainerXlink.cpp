// Splices fetched xlink documents into the tree, and keeps each answer for the place of its link.
#include <algorithm>

#include "mpd/model/MpdContainer.h"
#include "util/DashLog.h"

namespace {

template <typename Element>
using Elements = std::vector<std::shared_ptr<Element>>;

// An element's reference is cleared once its link is resolved, given up or left pending, so that links which share
// an href each find their own element, in order.
template <typename Element>
auto findReference(Elements<Element>& list, const std::string& url)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->m_href == url; });
}

std::string PlaceText(const std::string& url, int64_t periodStartMs, const std::string& periodId,
                      const std::string& setId = {})
{
    return url + '\n' + std::to_string(periodStartMs) + '\n' + periodId + '\n' + setId;
}

// A remote Period need not repeat where it stands: the first one takes what it leaves out from the reference.
void inheritPlace(const Period& reference, Period& first)
{
    if (first.m_start == kAbsentTime) first.m_start = reference.m_start;
    if (first.m_id.empty()) first.m_id = reference.m_id;
}

}  // namespace

std::string MpdContainer::placeOf(const ExternalXlink& xlink) const
{
    if (!xlink.getPlace().empty()) return xlink.getPlace();
    const std::string& url = xlink.getURL();
    for (const auto& period : m_periods) {
        if (xlink.getLevel() == PERIOD_LEVEL && period->m_href == url)
            return PlaceText(url, period->m_start, period->m_id);
        if (xlink.getLevel() != ADAPTATIONSET_LEVEL) continue;
        for (const auto& set : period->m_adaptationSets) {
            if (set->m_href == url) return PlaceText(url, period->m_start, period->m_id, std::to_string(set->m_id));
        }
    }
    return PlaceText(url, kAbsentTime, {});
}

bool MpdContainer::awaitsItsLink(const Period& period) const
{
    if (!period.m_awaitsLink) return false;
    return std::any_of(m_externalXlinks.begin(), m_externalXlinks.end(), [&](const ExternalXlink& xlink) {
        return xlink.getLevel() == PERIOD_LEVEL &&
               placeOf(xlink) == PlaceText(xlink.getURL(), period.m_start, period.m_id);
    });
}

// A document that cannot be parsed, or holds no Period, leaves the referencing Period as a failed fetch does: without
// content, for post-processing to drop, so that the Period before it still ends where the remote one would begin.
void MpdContainer::resolveXlink(const ExternalXlink& xlink, const std::optional<std::string>& document)
{
    const std::string& url = xlink.getURL();
    if (xlink.getLevel() == PERIOD_LEVEL) {
        const auto reference = findReference(m_periods, url);
        if (reference == m_periods.end()) return;
        Elements<Period> periods;
        if (document && m_parsePeriodXlink && m_parsePeriodXlink(*document, xlink, periods, m_codecInfo) &&
            !periods.empty()) {
            inheritPlace(**reference, *periods.front());
            m_periods.insert(m_periods.erase(reference), periods.begin(), periods.end());
        } else {
            (*reference)->m_href.clear();
        }
    } else if (xlink.getLevel() == ADAPTATIONSET_LEVEL) {
        Elements<AdaptationSet> sets;
        const bool parsed =
            document && m_parseAdaptationSetXlink && m_parseAdaptationSetXlink(*document, xlink, sets, m_codecInfo);
        for (const auto& period : m_periods) {
            auto& list = period->m_adaptationSets;
            const auto reference = findReference(list, url);
            if (reference == list.end()) continue;
            if (parsed) {
                list.insert(list.erase(reference), sets.begin(), sets.end());
            } else {
                (*reference)->m_href.clear();
            }
            break;
        }
    }
}

// The element is left as without an answer; a Period says that it waits, which keeps it through post-processing. A
// set that waits stays without Representations, which no stream chooses.
void MpdContainer::holdPlaceOf(const ExternalXlink& xlink)
{
    if (xlink.getLevel() == PERIOD_LEVEL) {
        const auto reference = findReference(m_periods, xlink.getURL());
        if (reference != m_periods.end()) (*reference)->m_awaitsLink = true;
    }
    resolveXlink(xlink, std::nullopt);
}

void MpdContainer::loadXlink(const std::string& document)
{
    if (m_externalXlinks.empty()) {
        DASH_LOG("no xlink pending, should not happen");
        return;
    }
    takeXlinkAnswer(placeOf(m_externalXlinks.front()), document);
}

void MpdContainer::forceEraseTheFailLink()
{
    if (m_externalXlinks.empty()) return;
    takeXlinkAnswer(placeOf(m_externalXlinks.front()), std::nullopt);
}

void MpdContainer::takeXlinkAnswer(const std::string& place, const std::optional<std::string>& answer)
{
    const auto xlink = std::find_if(m_externalXlinks.begin(), m_externalXlinks.end(),
                                    [&](const ExternalXlink& each) { return placeOf(each) == place; });
    if (xlink == m_externalXlinks.end()) {
        DASH_LOG("the manifest no longer has the link that answered");
        return;
    }
    m_xlinkAnswers[place] = answer;
    resolveXlink(*xlink, answer);
    m_externalXlinks.erase(xlink);
}

void MpdContainer::resolveKnownXlinks(const XlinkAnswers& known)
{
    std::vector<ExternalXlink> waiting;
    for (ExternalXlink& xlink : m_externalXlinks) {
        std::string place = placeOf(xlink);
        const auto answer = known.find(place);
        if (answer == known.end()) {
            holdPlaceOf(xlink);
            xlink.setPlace(std::move(place));
            waiting.push_back(std::move(xlink));
            continue;
        }
        m_xlinkAnswers[place] = answer->second;
        resolveXlink(xlink, answer->second);
    }
    m_externalXlinks = std::move(waiting);
}
