// Splices fetched xlink documents into the tree.
#include <algorithm>

#include "mpd/model/MpdContainer.h"
#include "util/DashLog.h"

namespace {

template <typename Element>
using Elements = std::vector<std::shared_ptr<Element>>;

template <typename Element>
auto findReference(Elements<Element>& list, const std::string& url)
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->m_href == url; });
}

// Puts `parsed` in the place of the first element that refers to `url`; false when none does.
template <typename Element>
bool splice(Elements<Element>& list, const std::string& url, const Elements<Element>& parsed)
{
    const auto reference = findReference(list, url);
    if (reference == list.end()) return false;
    list.insert(list.erase(reference), parsed.begin(), parsed.end());
    return true;
}

// A remote Period need not repeat where it stands: the first one takes what it leaves out from the reference.
void inheritPlace(Elements<Period>& list, const std::string& url, Period& first)
{
    const auto reference = findReference(list, url);
    if (reference == list.end()) return;
    if (first.m_start == kAbsentTime) first.m_start = (*reference)->m_start;
    if (first.m_id.empty()) first.m_id = (*reference)->m_id;
}

}  // namespace

void MpdContainer::loadXlink(const std::string& document)
{
    if (m_externalXlinks.empty()) {
        DASH_LOG("no xlink pending, should not happen");
        return;
    }
    const ExternalXlink& xlink = m_externalXlinks.front();
    m_xlinkAnswers[xlink.getURL()] = document;
    if (xlink.getLevel() == PERIOD_LEVEL) {
        Elements<Period> periods;
        if (m_parsePeriodXlink && m_parsePeriodXlink(document, xlink, periods, m_codecInfo)) {
            if (!periods.empty()) inheritPlace(m_periods, xlink.getURL(), *periods.front());
            splice(m_periods, xlink.getURL(), periods);
        }
    } else if (xlink.getLevel() == ADAPTATIONSET_LEVEL) {
        Elements<AdaptationSet> sets;
        if (m_parseAdaptationSetXlink && m_parseAdaptationSetXlink(document, xlink, sets, m_codecInfo)) {
            for (const auto& period : m_periods) {
                if (splice(period->m_adaptationSets, xlink.getURL(), sets)) break;
            }
        }
    }
    m_externalXlinks.erase(m_externalXlinks.begin());
}

void MpdContainer::forceEraseTheFailLink()
{
    if (m_externalXlinks.empty()) return;
    m_xlinkAnswers[m_externalXlinks.front().getURL()] = std::nullopt;
    m_externalXlinks.erase(m_externalXlinks.begin());
}

void MpdContainer::resolveKnownXlinks(const XlinkAnswers& known)
{
    while (!m_externalXlinks.empty()) {
        const auto answer = known.find(m_externalXlinks.front().getURL());
        if (answer == known.end()) return;
        if (answer->second) {
            loadXlink(*answer->second);
        } else {
            forceEraseTheFailLink();
        }
    }
}
