// Splices fetched xlink documents into the tree.
#include <algorithm>

#include "mpd/model/MpdContainer.h"
#include "util/DashLog.h"

namespace {

template <typename Element>
using Elements = std::vector<std::shared_ptr<Element>>;

// Puts `parsed` in the place of the first element that refers to `url`; false when none does.
template <typename Element>
bool splice(Elements<Element>& list, const std::string& url, const Elements<Element>& parsed)
{
    const auto reference =
        std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry->m_href == url; });
    if (reference == list.end()) return false;
    list.insert(list.erase(reference), parsed.begin(), parsed.end());
    return true;
}

}  // namespace

void MpdContainer::loadXlink(const std::string& document)
{
    if (m_externalXlinks.empty()) {
        DASH_LOG("no xlink pending, should not happen");
        return;
    }
    const ExternalXlink& xlink = m_externalXlinks.front();
    if (xlink.getLevel() == PERIOD_LEVEL) {
        Elements<Period> periods;
        if (m_parsePeriodXlink && m_parsePeriodXlink(document, xlink, periods, m_codecInfo)) {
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
    if (!m_externalXlinks.empty()) m_externalXlinks.erase(m_externalXlinks.begin());
}
