// The elements that are a scheme with a value, and those built from them: properties, protection, preselections and
// metrics.
#include "mpd/parser/MpdReaders.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

constexpr std::string_view kFontDownloadScheme = "urn:dvb:dash:fontdownload:2014";
constexpr std::string_view kLowLatencyScopeScheme = "urn:dvb:dash:lowlatency:scope:2019";

// The first matching entry decides. Several schemes may share one priority, as the two PlayReady
// forms do, so a priority does not identify the scheme.
constexpr struct {
    std::string_view scheme;
    DrmPriority priority;
} kDrmSchemes[] = {
    {"urn:mpeg:dash:mp4protection:2011", DrmPriority::CommonEncryption},
    {"urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed", DrmPriority::Widevine},
    {"urn:uuid:adb41c24-2dbf-4a6d-958b-4457c0d27b95", DrmPriority::Orbix},
    {"urn:uuid:5e629af5-38da-4063-8977-97ffbd9902d4", DrmPriority::Marlin},
    {"urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95", DrmPriority::PlayReady},
    {"urn:uuid:79f0049a-4098-8642-ab92-e65be0885f95", DrmPriority::PlayReady},  // The same id as a little-endian GUID.
};

// A scheme outside the table is logged and ranked as Unknown. The ContentProtection element is
// still kept and read.
DrmPriority DrmPriorityOf(const std::string& scheme)
{
    for (const auto& known : kDrmSchemes)
        if (has_iequal(scheme, known.scheme)) return known.priority;
    DASH_LOG("unknown drm scheme [%s]", scheme.c_str());
    return DrmPriority::Unknown;
}

}  // namespace

// One reader serves Accessibility, Role and Reporting elements, so it asks for attributes that
// only some of them carry.
void mpdparser_parse_descriptor_type(MpdDescriptorType& descriptor, xmlNode* node)
{
    ReadSchemeAndValue(descriptor, node);
    xmlparser_get_prop_string(node, "id", descriptor.m_id);
    xmlparser_get_prop_uint32(node, "probability", &descriptor.m_probability, 0);
    xmlparser_get_prop_string(node, "reportingUrl", descriptor.m_reportingUrl);
}

// Serves supplemental and essential properties alike. The kind is not visible here, so the caller
// must set m_propertyType itself.
void mpdparser_parse_supplemental_property(MPDPropertyType& property, xmlNode* node)
{
    ReadSchemeAndValue(property, node);

    // Read whatever the scheme is, because the joined text below is built for every property. The
    // separate dvb fields are filled for the font download scheme only.
    std::string url, fontFamily, mimeType;
    xmlparser_get_prop_string(node, "url", url);
    xmlparser_get_prop_string(node, "fontFamily", fontFamily);
    xmlparser_get_prop_string(node, "mimeType", mimeType);
    // Has to come before the moves below, which take the strings away. The labels are written even
    // when the attributes are missing, so this text is not empty for an ordinary property and its
    // presence does not prove a font download.
    property.m_fontDownloadInfo += "dvb:url=" + url + "\ndvb:fontFamily=" + fontFamily + "\ndvb:mimeType=" + mimeType;

    // The scheme is compared exactly, including case. A property of any other scheme leaves the
    // three dvb fields as they were.
    if (property.m_schemeIdUri == kFontDownloadScheme) {
        property.m_dvb_url = std::move(url);
        property.m_dvb_fontFamily = std::move(fontFamily);
        property.m_dvb_mimeType = std::move(mimeType);
    } else if (property.m_schemeIdUri == kLowLatencyScopeScheme && property.m_value == "true") {
        // Reached only for the exact value "true"; "1" or "TRUE" does not set the flag.
        property.m_lowLatencyScope = true;
        DASH_LOG("urn:dvb:dash:lowlatency:scope:2019 founded");
    }
}

void mpdparser_parse_audioChannelConfigIt(AudioChannelConfiguration_t& channels, xmlNode* node)
{
    ReadSchemeAndValue(channels, node);
}

// Reads the attributes first and then the two kinds of child it knows; other children are passed
// over.
void mpdparser_parse_preselection_node(Preselection& preselection, xmlNode* node)
{
    xmlparser_get_prop_string(node, "id", preselection.m_id);
    // The field's present value is handed in as the fallback, so the default stays defined in the
    // model and is not repeated here. The sampling rate below does the same.
    xmlparser_get_prop_uint32(node, "tag", &preselection.m_tag, preselection.m_tag);
    xmlparser_get_prop_string(node, "preselectionComponents", preselection.m_preselectionComponents);
    xmlparser_get_prop_string(node, "codecs", preselection.m_codecs);
    xmlparser_get_prop_uint32(node, "audioSamplingRate", &preselection.m_audioSamplingRate,
                              preselection.m_audioSamplingRate);
    xmlparser_get_prop_string(node, "lang", preselection.m_lang);

    // The model has room for one Role and one channel configuration. A second element of the same
    // name is read into the same record, not added beside it.
    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) == "Role")
            mpdparser_parse_descriptor_type(preselection.m_role, child);
        else if (NameOf(child) == "AudioChannelConfiguration")
            mpdparser_parse_audioChannelConfigIt(preselection.m_audioChannelConfiguration, child);
    }
}

// Gathers the scheme, its rank and the payloads of the different protection systems in one record.
// Payloads are stored as text and not decoded here.
void mpdparser_parse_contentprotection(ContentProtection_t& cp, xmlNode* node)
{
    ReadSchemeAndValue(cp, node);
    // Depends on the scheme read just above; before that call the lookup would have nothing to
    // match.
    cp.m_drmPriority = DrmPriorityOf(cp.m_schemeIdUri);

    // Each payload is assigned, not appended, so the last of several equal elements wins. The pro
    // and pssh payloads are base64, which manifests may break over several lines, so their white
    // space is removed for later decoding.
    for (xmlNode* child : ChildElements(node)) {
        const std::string_view name = NameOf(child);
        if (name == "SchemeInformation")
            cp.m_schemeInformation = mpdparser_get_xml_node_content(child);
        else if (name == "License")
            cp.m_license = mpdparser_get_xml_node_content(child);
        else if (name == "Content")
            cp.m_content = mpdparser_get_xml_node_content(child);
        else if (name == "prheader")
            cp.m_prheader = mpdparser_get_xml_node_content(child);
        else if (name == "pro")
            cp.m_pro = WithoutWhiteSpace(mpdparser_get_xml_node_content(child));
        else if (name == "pssh")
            cp.m_pssh = WithoutWhiteSpace(mpdparser_get_xml_node_content(child));
    }
}

// A Metrics element may name several Reporting schemes, and each gets its own record in document
// order. Other children are ignored.
void mpdparser_parse_metrics_type(MpdMetricsType& metrics, xmlNode* node)
{
    xmlparser_get_prop_string(node, "metrics", metrics.m_metrics);
    for (xmlNode* child : ChildElements(node))
        if (NameOf(child) == "Reporting") mpdparser_parse_descriptor_type(metrics.m_reportings.emplace_back(), child);
}

}  // namespace mpdparser
