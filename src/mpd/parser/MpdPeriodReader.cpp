// The Period and AdaptationSet elements. Children are read in document order, so a segment description reaches only
// the siblings that follow it.
#include <algorithm>

#include "mpd/parser/MpdReaders.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// An href with this value names no document to fetch, so it is never registered as a link.
constexpr std::string_view kResolveToZero = "urn:mpeg:dash:resolve-to-zero:2013";
constexpr std::string_view kOnLoad = "onLoad";

// Records a link along with what its element would inherit, so that the fetched document can later
// be read as if it stood in this place. `segments` may be null, as it is for a Period.
void RegisterXlink(const std::string& href, const BaseUrlList& baseUrls, const SegmentBase* segments,
                   MPDHierarchyLevel level, ParseContext& context)
{
    if (href.empty() || href == kResolveToZero) return;
    // Both charges come before the context is saved, because many short links can each repeat a
    // long list of base URLs or a long timeline.
    context.budget.SpendOnCopy(baseUrls);
    context.budget.SpendOnCopy(segments);
    context.pendingXlinks.emplace_back().saveContext(href, baseUrls, segments, level);
}

void ReadSetAttributes(AdaptationSet& set, xmlNode* node)
{
    xmlparser_get_prop_uint32(node, "id", &set.m_id, 0);
    xmlparser_get_prop_string(node, "lang", set.m_lang);
    xmlparser_get_prop_string(node, "href", set.m_href);
    xmlparser_get_prop_string(node, "actuate", set.m_actuate);
    xmlparser_get_prop_string(node, "par", set.m_par);
    xmlparser_get_prop_uint32(node, "selectionPriority", &set.m_selectionPriority, 0);
}

// The kind is set here because the property reader cannot tell it. The check for undefined
// essential properties relies on it later.
void AddProperty(AdaptationSet& set, MPDPropertyType::Kind kind, xmlNode* node)
{
    MPDPropertyType& property = set.m_properties.emplace_back();
    property.m_propertyType = kind;
    mpdparser_parse_supplemental_property(property, node);
}

// The id of a set's ProducerReferenceTime is the position of the Representation that it is meant for.
void HandDownProducerReferenceTimes(AdaptationSet& set)
{
    for (const ProducerReferenceTime& prft : set.m_producerReferenceTimes) {
        // An id of 1 means the second Representation. With three of them, an id of 3 or more is
        // skipped, and so is a negative one.
        const auto index = static_cast<size_t>(prft.m_id);
        if (prft.m_id < 0 || index >= set.m_representations.size()) continue;
        ProducerReferenceTime& own = set.m_representations[index]->m_producerReferenceTime;
        // A Representation's own entry wins over the set's. Of two set entries with the same id,
        // the first that is not empty is used.
        if (!own.IsEmpty()) continue;
        own = prft;
        DASH_LOG("using adaptionset level prft info, idnex[%d] m_id [%d]", static_cast<int>(index), prft.m_id);
    }
}

// An essential property that is not understood forbids the use of its set. Only this one scheme is
// treated so, and a supplemental property with the same scheme does no harm.
bool mpdparser_parse_is_essential_property_valid(const AdaptationSet& set)
{
    const auto isUndefined = [](const MPDPropertyType& property) {
        return property.m_propertyType == MPDPropertyType::Kind::Essential &&
               property.m_schemeIdUri == "urn:hbbtv:undefined";
    };
    if (std::none_of(set.m_properties.begin(), set.m_properties.end(), isUndefined)) return true;
    DASH_LOG("ignor invalid EssentialProperty urn:hbbtv:undefined");
    return false;
}

// Compares what the set offered with what survived the filter. Of five candidates, three kept
// gives a warning, none kept marks the Period, and five kept gives neither. A set that had no
// candidates says nothing about the device.
void NoteFilteredVideo(Period& period, const AdaptationSet& set)
{
    if (set.m_streamType != StreamType::Video || set.m_candidateRepresentationCount == 0) return;
    if (set.m_representations.empty()) {
        period.m_allVideoFiltered = true;
        DASH_LOG("all video representation is filtered out by not support codec");
    } else if (set.m_representations.size() < set.m_candidateRepresentationCount) {
        DASH_LOG("WARN some representation is filtered out , not all video track will be avaliable");
    }
}

// Keeps the set only if it has something to play, now or once its link is loaded.
bool AddAdaptationSet(Period& period, const BaseUrlList& baseUrls, const SegmentBase* segments, xmlNode* node,
                      ParseContext& context)
{
    const auto set = std::make_shared<AdaptationSet>();
    // The verdict is kept apart from the decision to store the set: a set can be read successfully
    // and still be left out, and the Period sees only the verdict.
    const bool parsed = mpdparser_parse_adaptationset_node(*set, baseUrls, segments, node, context);
    if (mpdparser_parse_is_essential_property_valid(*set) && (!set->m_representations.empty() || !set->m_href.empty()))
        period.m_adaptationSets.push_back(set);
    // Called for a set that was not stored as well, since a set emptied by the filter, and without
    // a link, is just the one that must be noted.
    NoteFilteredVideo(period, *set);
    return parsed;
}

}  // namespace

// Fills one set from its element, for a Period as well as for a fetched link. `parentUrls` and
// `periodSegments` are what the level above hands down; the latter may be null.
bool mpdparser_parse_adaptationset_node(AdaptationSet& set, const BaseUrlList& parentUrls,
                                        const SegmentBase* periodSegments, xmlNode* node, ParseContext& context)
{
    // Counts as success so that a set with a refused profile does not fail the Period. No
    // attribute has been read yet, so the set has neither Representation nor href, and
    // AddAdaptationSet drops it.
    if (HasRefusedProfile(node)) return true;
    mpdparser_parse_representation_base(set, node);
    ReadSetAttributes(set, node);
    // Uses the parent's URLs and not the set's own, because the fetched set takes this one's place
    // and brings its own BaseURL elements.
    RegisterXlink(set.m_href, parentUrls, periodSegments, ADAPTATIONSET_LEVEL, context);

    BaseUrlList baseUrls;
    // A set that is to be loaded at once gets its content from the link, so unusable base URLs
    // here do not fail it.
    if (!ReadBaseUrls(parentUrls, node, baseUrls, context.budget))
        return set.m_actuate == kOnLoad || RefuseForBaseUrls();

    // Starts from the Period's description and is updated by each one found among the children.
    // InForce is asked anew for each Representation, so each gets the state at its own place.
    LevelSegments segments(periodSegments);
    // Each Representation overwrites the verdict, so the last one decides: false then true ends as
    // true. Without any Representation it stays false.
    bool lastParsed = false;
    for (xmlNode* child : ChildElements(node)) {
        const std::string_view name = NameOf(child);
        if (name == "Representation")
            lastParsed =
                mpdparser_parse_adaptationset_node_representation(set, child, segments.InForce(), baseUrls, context);
        else if (name == "Accessibility")
            mpdparser_parse_descriptor_type(set.m_accessibilities.emplace_back(), child);
        else if (name == "Role")
            mpdparser_parse_descriptor_type(set.m_roles.emplace_back(), child);
        else if (name == "ProducerReferenceTime")
            mpdparser_parse_producer_reference_time(set.m_producerReferenceTimes.emplace_back(), child);
        else if (name == "SupplementalProperty")
            AddProperty(set, MPDPropertyType::Kind::Supplemental, child);
        else if (name == "EssentialProperty")
            AddProperty(set, MPDPropertyType::Kind::Essential, child);
        else
            segments.ReadIfDescription(child, context.budget);
    }
    // Waits until all children are read, because a ProducerReferenceTime may stand before the
    // Representation that it points to.
    HandDownProducerReferenceTimes(set);
    return lastParsed || set.m_actuate == kOnLoad;
}

// Fills one Period, either from the manifest or from a fetched link. It follows the same order as
// the reader for sets: attributes, link, base URLs, children.
bool mpdparser_parse_period_node(Period& period, const BaseUrlList& parentUrls, xmlNode* node, ParseContext& context)
{
    xmlparser_get_prop_string(node, "id", period.m_id);
    xmlparser_get_prop_duration(node, "start", &period.m_start, kAbsentTime);
    xmlparser_get_prop_duration(node, "duration", &period.m_duration, kAbsentTime);
    xmlparser_get_prop_string(node, "href", period.m_href);
    xmlparser_get_prop_string(node, "actuate", period.m_actuate);
    // Registered before the base URLs are resolved, so the link is known even if this Period's own
    // BaseURL elements turn out unusable.
    RegisterXlink(period.m_href, parentUrls, nullptr, PERIOD_LEVEL, context);

    BaseUrlList baseUrls;
    if (!ReadBaseUrls(parentUrls, node, baseUrls, context.budget))
        return period.m_actuate == kOnLoad || RefuseForBaseUrls();

    // Nothing is inherited at this level, so sets that come before the first segment description
    // of the Period get none from it.
    LevelSegments segments(nullptr);
    bool lastParsed = false;
    for (xmlNode* child : ChildElements(node)) {
        const std::string_view name = NameOf(child);
        if (name == "AdaptationSet")
            lastParsed = AddAdaptationSet(period, baseUrls, segments.InForce(), child, context);
        else if (name == "EventStream")
            mpdparser_parse_event_stream_type(period.m_eventStreams.emplace_back(), child);
        else if (name == "Preselection")
            mpdparser_parse_preselection_node(period.m_preselections.emplace_back(), child);
        else
            segments.ReadIfDescription(child, context.budget);
    }
    // The last set decides here too. A Period without any set is refused unless its link is to be
    // loaded at once, and from the manifest such a refusal fails the whole parse.
    return lastParsed || period.m_actuate == kOnLoad;
}

}  // namespace mpdparser
