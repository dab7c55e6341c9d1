// The parser's entries: a whole manifest with its MPD element, and a fetched xlink document.
#include "mpd/parser/MpdParser.h"

#include "mpd/parser/MpdReaders.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// Turns running out of budget or memory into an ordinary false, which callers handle like
// malformed text. BudgetExceeded derives from std::bad_alloc, so one handler covers both; other
// exceptions pass through. What was written to the output before the throw stays there.
template <typename Parse>
bool FalseWhenOutOfMemory(Parse parse)
{
    try {
        return parse();
    } catch (const std::bad_alloc&) {
        DASH_LOG("the document asks for too much memory or too many segments");
        return false;
    }
}

// The result tells whether the attribute is present, not whether its value was understood. An
// unknown value is logged, leaves the default in place and still gives true.
bool mpdparser_get_prop_type(xmlNode* node, const char* name, bool* isDynamic, bool defaultValue)
{
    *isDynamic = defaultValue;
    std::string type;
    if (!xmlparser_get_prop_string(node, name, type)) return false;

    if (type == "OnDemand" || type == "static")
        *isDynamic = false;
    else if (type == "Live" || type == "dynamic")
        *isDynamic = true;
    else
        DASH_LOG("failed to parse MPD type property");
    return true;
}

// A missing time becomes kAbsentTime, so later code can tell it from a stated zero. A missing type
// counts as static.
void ReadRootAttributes(MpdContainer& mpd, xmlNode* root)
{
    mpdparser_get_prop_type(root, "type", &mpd.m_type, false);
    xmlparser_get_prop_dateTime(root, "availabilityStartTime", &mpd.m_availabilityStartTime, kAbsentTime);
    xmlparser_get_prop_dateTime(root, "availabilityEndTime", &mpd.m_availabilityEndTime, kAbsentTime);
    xmlparser_get_prop_dateTime(root, "publishTime", &mpd.m_publishTime, kAbsentTime);
    xmlparser_get_prop_duration(root, "mediaPresentationDuration", &mpd.m_mediaPresentationDuration, kAbsentTime);
    xmlparser_get_prop_duration(root, "minimumUpdatePeriod", &mpd.m_minimumUpdatePeriod, kAbsentTime);
    xmlparser_get_prop_duration(root, "minBufferTime", &mpd.m_minBufferTime, kAbsentTime);
    xmlparser_get_prop_duration(root, "timeShiftBufferDepth", &mpd.m_timeShiftBufferDepth, kAbsentTime);
    xmlparser_get_prop_duration(root, "suggestedPresentationDelay", &mpd.m_suggestedPresentationDelay, kAbsentTime);
    xmlparser_get_prop_string(root, "profiles", mpd.m_profiles);
}

// Reads the MPD element from the outside in: attributes, base URLs, then children in document
// order. Each Period is given the base URLs found here.
bool mpdparser_parse_root(MpdContainer& mpd, const std::string& mpdUrl, xmlNode* root, ParseContext& context)
{
    ReadRootAttributes(mpd, root);
    BaseUrlList baseUrls;
    // The manifest's own URL acts as the only parent. Without a BaseURL element it is what the
    // Periods inherit, and a relative BaseURL is resolved against it.
    if (!ReadBaseUrls({BaseURLType(mpdUrl)}, root, baseUrls, context.budget)) return RefuseForBaseUrls();
    // Needs the profiles from ReadRootAttributes, and comes before the children so that a refused
    // manifest costs no further reading.
    if (IsRefusedMpdProfile(mpd.m_profiles)) return false;

    for (xmlNode* child : ChildElements(root)) {
        const std::string_view name = NameOf(child);
        if (name == "Period") {
            // Added to the container only after its reader has accepted it. One refused Period
            // fails the whole manifest, and the Periods before it stay in the container.
            auto period = std::make_shared<Period>();
            if (!mpdparser_parse_period_node(*period, baseUrls, child, context)) {
                DASH_LOG("parse period node error");
                return false;
            }
            mpd.m_periods.push_back(std::move(period));
        } else if (name == "UTCTiming") {
            mpd.m_utcTimings.push_back(mpdparser_parse_utc_timing(child));
        } else if (name == "Metrics") {
            mpdparser_parse_metrics_type(mpd.m_metrics.emplace_back(), child);
        } else if (name == "mrsUrl") {
            mpd.m_mrsUrl = mpdparser_get_xml_node_content(child);
        } else if (name == "ServiceDescription") {
            mpdparser_parse_service_description(mpd.m_serviceDescription, child);
        }
    }
    // Children with other names are skipped without failure, and a manifest with no Period at all
    // also ends here with true.
    return true;
}

// The overload for Periods. No level above a Period hands down a segment description, so only the
// saved base URLs are passed on.
bool mpdparser_parse_xlink_item_parse(Period& item, const ExternalXlink& xlink, xmlNode* node, ParseContext& context)
{
    return mpdparser_parse_period_node(item, xlink.getUpperLevelBaseURLs(), node, context);
}

// The overload for sets also passes the segment description that was in force where the link
// stood, so that the fetched set can inherit from its Period.
bool mpdparser_parse_xlink_item_parse(AdaptationSet& item, const ExternalXlink& xlink, xmlNode* node,
                                      ParseContext& context)
{
    return mpdparser_parse_adaptationset_node(item, xlink.getUpperLevelBaseURLs(), xlink.getSegmentBasePtr(), node,
                                              context);
}

// Shared by both kinds of link: the type of `Element` selects the matching item reader above. A
// fetched document may hold several top-level elements, which is not one well-formed XML document,
// so it is parsed piece by piece. An empty document gives true and adds nothing.
template <typename Element>
bool mpdparser_parse_xlink_vector(const std::string& document, const ExternalXlink& xlink,
                                  std::vector<std::shared_ptr<Element>>& out, const char* rootName,
                                  dashengine::CDashCodecInfo* codecInfo)
{
    xmlparser_printout(document.data(), static_cast<int>(document.size()));
    // Links found inside the fetched document are registered here like any others and vanish with
    // this list on return. It must be declared before the context that uses it.
    std::vector<ExternalXlink> notFollowed;
    // One budget covers all elements of the document, so splitting content over many of them gains
    // no extra allowance.
    ParseContext context{codecInfo, notFollowed, ParseBudget(document.size())};

    std::string_view unread = document;
    for (int iteration = 0; !unread.empty(); ++iteration) {
        unsigned consumed = 0;
        const XmlDocument tree =
            xmlRecoverableParseMemory(unread.data(), static_cast<unsigned>(unread.size()), consumed);
        // Moves on by what the parser used. If the first of two elements takes 300 of 500 bytes,
        // the next round starts at byte 300 with 200 left, and the loop ends when none remain.
        unread.remove_prefix(consumed);
        if (!tree) {
            DASH_LOG("xmlParseDocument failed; iteration:%d", iteration);
            return false;
        }
        xmlNode* root = xmlDocGetRootElement(tree.get());
        if (NameOf(root) != rootName) {
            DASH_LOG("mismatched root element, expected %s, got %s", rootName, NameOf(root).data());
            return false;
        }
        // Appended before it is read, so after a failure the last entry of `out` may be only
        // partly filled.
        out.push_back(std::make_shared<Element>());
        if (!mpdparser_parse_xlink_item_parse(*out.back(), xlink, root, context)) return false;
    }
    return true;
}

}  // namespace

// Checks the text and its root element, then hands over to the root reader under the memory guard.
bool mpdparser_parse_mpdstr(MpdContainer& mpd, const std::string& mpdUrl, const std::string& mpdText)
{
    // Gives the container the means to read its links later. The type of each member picks the
    // right overload of mpdparser_parse_xlink.
    mpd.m_parsePeriodXlink = mpdparser_parse_xlink;
    mpd.m_parseAdaptationSetXlink = mpdparser_parse_xlink;

    xmlparser_printout(mpdText.data(), static_cast<int>(mpdText.size()));
    // The tree owns every node, so it has to outlive the whole parse below.
    const XmlDocument tree = ParseXml(mpdText);
    if (!tree) {
        DASH_LOG("xmlParserMemory failed");
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(tree.get());
    if (NameOf(root) != "MPD") {
        DASH_LOG("can not find root element named MPD");
        return false;
    }
    // Links met during the parse gather in the container's own list, in contrast to those within a
    // fetched document.
    ParseContext context{mpd.m_codecInfo, mpd.m_externalXlinks, ParseBudget(mpdText.size())};
    return FalseWhenOutOfMemory([&] { return mpdparser_parse_root(mpd, mpdUrl, root, context); });
}

bool mpdparser_parse_xlink(const std::string& document, const ExternalXlink& xlink,
                           std::vector<std::shared_ptr<Period>>& out, dashengine::CDashCodecInfo* codecInfo)
{
    // Checked before any parsing, so a link of the other level leaves `out` untouched.
    if (xlink.getLevel() != PERIOD_LEVEL) return false;
    return FalseWhenOutOfMemory(
        [&] { return mpdparser_parse_xlink_vector(document, xlink, out, "Period", codecInfo); });
}

bool mpdparser_parse_xlink(const std::string& document, const ExternalXlink& xlink,
                           std::vector<std::shared_ptr<AdaptationSet>>& out, dashengine::CDashCodecInfo* codecInfo)
{
    // The counterpart of the check for Periods: base URLs and segments saved for a Period link
    // would not fit a set.
    if (xlink.getLevel() != ADAPTATIONSET_LEVEL) return false;
    return FalseWhenOutOfMemory(
        [&] { return mpdparser_parse_xlink_vector(document, xlink, out, "AdaptationSet", codecInfo); });
}

}  // namespace mpdparser
