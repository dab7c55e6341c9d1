// The BaseURL elements of one level, made absolute against the level above.
#include <algorithm>

#include "mpd/parser/MpdReaders.h"
#include "url/url.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// Every segment request copies its list, and a failover compares each entry with every other.
constexpr uint64_t kMaxBaseUrls = 256;

// Fills an entry that the caller has already put in its list. The URL is stored as written,
// relative or not, and is resolved later, once the whole level is known.
void mpdparser_parse_baseURL_node(BaseURLType& baseUrl, xmlNode* node)
{
    baseUrl.m_url = mpdparser_get_xml_node_content(node);
    // Priority and weight both fall back to 1, so entries that state neither are ranked alike.
    xmlparser_get_prop_uint32(node, "priority", &baseUrl.m_priority, 1);
    xmlparser_get_prop_uint32(node, "weight", &baseUrl.m_weight, 1);
    xmlparser_get_prop_string(node, "serviceLocation", baseUrl.m_serviceLocation);
    xmlparser_get_prop_double(node, "availabilityTimeOffset", &baseUrl.m_availabilityTimeOffset, 0.0);
    xmlparser_get_prop_bool(node, "availabilityTimeComplete", &baseUrl.m_availabilityTimeComplete, true);
}

// Looks at direct children only and keeps their order. An empty list is a valid result and tells
// the resolver that this level inherits.
BaseUrlList mpdparser_get_cur_level_baseurls(xmlNode* node)
{
    BaseUrlList baseUrls;
    for (xmlNode* child : ChildElements(node))
        if (NameOf(child) == "BaseURL") mpdparser_parse_baseURL_node(baseUrls.emplace_back(), child);
    if (baseUrls.size() > kMaxBaseUrls) throw BudgetExceeded();
    return baseUrls;
}

// The result is still the parent's server, so it keeps the parent's place in selection and failover.
bool AppendResolved(const BaseURLType& parent, const std::string& reference, BaseUrlList& resolved, ParseBudget& budget)
{
    // Escaping can turn one byte into three, as a space becomes %20.
    constexpr uint64_t kEscapedLength = 3;
    // Charged for the worst case before any resolving. A parent URL of 100 bytes and a reference
    // of 20 count as 360, plus the record and its service location.
    budget.SpendBytes(sizeof(BaseURLType) + parent.m_serviceLocation.size() +
                      kEscapedLength * (parent.m_url.size() + reference.size()));

    const Dash_url::Url url = Dash_url::Url(parent.m_url).Resolve(reference);
    if (url.is_empty()) {
        DASH_LOG("url resolve error [%s] [%s]", MaskSecrets(parent.m_url).c_str(), MaskSecrets(reference).c_str());
        return false;
    }
    BaseURLType& entry = resolved.emplace_back(url.spec());
    entry.m_priority = parent.m_priority;
    entry.m_weight = parent.m_weight;
    entry.m_serviceLocation = parent.m_serviceLocation;
    return true;
}

// Works in place: `current` arrives as written in the manifest and leaves as the list for this
// level. On false it is unchanged.
bool mpdparser_resolve_cur_level_baseurls(const BaseUrlList& parents, BaseUrlList& current, ParseBudget& budget)
{
    if (current.empty()) {
        budget.SpendOnCopy(parents);
        current = parents;
        return true;
    }

    const auto isAbsolute = [](const BaseURLType& entry) { return Dash_url::Url(entry.m_url).has_scheme(); };
    const auto absoluteCount = static_cast<size_t>(std::count_if(current.begin(), current.end(), isAbsolute));
    // Absolute entries replace the parents' list altogether, so nothing is combined.
    if (absoluteCount == current.size()) return true;
    if (absoluteCount > 0) {
        DASH_LOG("containing both absolute and relative URLs");
        return false;
    }

    if (current.size() > 1) DASH_LOG("more than one relative URLs");
    // Each relative entry is joined to each parent, so nested levels would multiply. 16 by 16
    // gives 256 and passes, while 20 by 20 gives 400 and throws.
    if (current.size() * parents.size() > kMaxBaseUrls) throw BudgetExceeded();
    BaseUrlList resolved;
    resolved.reserve(current.size() * parents.size());
    // The outer loop runs over this level: references a and b with parents P and Q give P+a, Q+a,
    // P+b, Q+b.
    for (const BaseURLType& relative : current)
        for (const BaseURLType& parent : parents)
            if (!AppendResolved(parent, relative.m_url, resolved, budget)) return false;
    current = std::move(resolved);
    return true;
}

}  // namespace

bool ReadBaseUrls(const BaseUrlList& parent, xmlNode* node, BaseUrlList& resolved, ParseBudget& budget)
{
    // The same list is input and output here: first the raw entries, then the resolved ones.
    resolved = mpdparser_get_cur_level_baseurls(node);
    return mpdparser_resolve_cur_level_baseurls(parent, resolved, budget);
}

bool RefuseForBaseUrls()
{
    DASH_LOG("resolve baseurl error at MPD level");
    return false;
}

}  // namespace mpdparser
