// The parser's inside: one reader for each element of a manifest. Elements that no reader knows are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mpd/model/MpdContainer.h"
#include "mpd/parser/MpdParseBudget.h"
#include "util/DashLog.h"
#include "util/DashParserUtil.h"
#include "util/DashXmlDocument.h"

namespace mpdparser {

using BaseUrlList = std::vector<BaseURLType>;

// What all the readers of one document share.
struct ParseContext {
    dashengine::CDashCodecInfo* codecInfo;  // May be null.
    std::vector<ExternalXlink>& pendingXlinks;
    ParseBudget budget;
};

inline std::string mpdparser_get_xml_node_content(xmlNode* node)
{
    return Dashcommon::xmlparser_get_node_content(node);
}

template <typename Descriptor>
void ReadSchemeAndValue(Descriptor& descriptor, xmlNode* node)
{
    Dashcommon::xmlparser_get_prop_string(node, "schemeIdUri", descriptor.m_schemeIdUri);
    Dashcommon::xmlparser_get_prop_string(node, "value", descriptor.m_value);
}

// MpdProfileGate.cpp. An element is refused only when its whole `profiles` text is one of a few identifiers.
bool IsRefusedMpdProfile(const std::string& profiles);
bool HasRefusedProfile(xmlNode* setOrRepresentation);

// MpdBaseUrlReader.cpp. The absolute BaseURLs in force at `node`, given those of its parent.
bool ReadBaseUrls(const BaseUrlList& parent, xmlNode* node, BaseUrlList& resolved, ParseBudget& budget);
// Logs why a level is refused, and answers false. The same words at every level.
bool RefuseForBaseUrls();

// MpdSegmentReader.cpp. The segment descriptions met so far among the children of one element.
class LevelSegments {
public:
    // `inherited` may be null.
    explicit LevelSegments(const SegmentBase* inherited) : m_inherited(inherited) {}
    LevelSegments(const LevelSegments&) = delete;
    LevelSegments& operator=(const LevelSegments&) = delete;

    // Reads a SegmentBase, SegmentList or SegmentTemplate; any other element changes nothing.
    void ReadIfDescription(xmlNode* node, ParseBudget& budget);
    // The last one read, else the inherited one, else null.
    const SegmentBase* InForce() const { return m_own ? m_own : m_inherited; }

private:
    const SegmentBase* m_inherited;
    const SegmentBase* m_own = nullptr;
    SingleSegmentBase m_single;
    SegmentList m_list;
    SegmentTemplate m_template;
};

// MpdPeriodReader.cpp. Only the last AdaptationSet, or Representation, decides the result, and without one it is false.
// An element that is loaded from its xlink ("onLoad") always answers true.
bool mpdparser_parse_period_node(Period& period, const BaseUrlList& parentUrls, xmlNode* node, ParseContext& context);
bool mpdparser_parse_adaptationset_node(AdaptationSet& set, const BaseUrlList& parentUrls,
                                        const SegmentBase* periodSegments, xmlNode* node, ParseContext& context);

// MpdRepresentationReader.cpp. The first adds the Representation to the set unless a profile or the device rules it
// out, which is no failure. It answers false for unresolvable BaseURLs and for a missing bandwidth.
bool mpdparser_parse_adaptationset_node_representation(AdaptationSet& set, xmlNode* node, const SegmentBase* segments,
                                                       const BaseUrlList& setUrls, ParseContext& context);
void mpdparser_parse_representation_base(RepresentationBase& common, xmlNode* node);

// MpdCapabilityFilter.cpp. Asks the host's codec lists and the device's services, while the filter is on.
bool DeviceCanPlay(const RepresentationBase& representation, const dashengine::CDashCodecInfo* codecInfo);

// MpdDescriptorReader.cpp
void mpdparser_parse_descriptor_type(MpdDescriptorType& descriptor, xmlNode* node);
void mpdparser_parse_supplemental_property(MPDPropertyType& property, xmlNode* node);
void mpdparser_parse_audioChannelConfigIt(AudioChannelConfiguration_t& channels, xmlNode* node);
void mpdparser_parse_preselection_node(Preselection& preselection, xmlNode* node);
void mpdparser_parse_contentprotection(ContentProtection_t& cp, xmlNode* node);
void mpdparser_parse_metrics_type(MpdMetricsType& metrics, xmlNode* node);

// MpdEventReader.cpp
void mpdparser_parse_event_stream_type(EventStreamType& stream, xmlNode* node);

// MpdTimingReader.cpp
UTCTiming mpdparser_parse_utc_timing(xmlNode* node);
void mpdparser_parse_producer_reference_time(ProducerReferenceTime& prft, xmlNode* node);
void mpdparser_parse_service_description(ServiceDescription& service, xmlNode* node);

}  // namespace mpdparser
