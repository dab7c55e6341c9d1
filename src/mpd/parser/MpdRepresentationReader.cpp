// The Representation element, and the attributes and children that it has in common with an AdaptationSet.
#include "mpd/parser/MpdReaders.h"
#include "util/DashStrutil.h"

using namespace Dashcommon;

namespace mpdparser {
namespace {

// Without a description at any level, the BaseURL names the one file; side-loaded subtitles are given so.
std::unique_ptr<Representation> CreateRepresentation(const SegmentBase* description, ParseBudget& budget)
{
    // Nothing is copied here, so nothing is charged to the budget.
    if (!description) return std::make_unique<SingleSegmentRepresentation>();
    budget.SpendOnCopy(description);
    return description->createRepresentation();
}

// Leaves `out` null when the BaseURLs do not resolve. Without a bandwidth it answers false, but still makes one.
bool mpdparser_parse_representation_node(std::unique_ptr<Representation>& out, const BaseUrlList& setUrls,
                                         const SegmentBase* inherited, const RepresentationBase& setCommon,
                                         xmlNode* node, ParseBudget& budget)
{
    // Resolved first, so that a failure returns while `out` is still null, which is how the caller
    // tells this failure from a missing bandwidth.
    BaseUrlList baseUrls;
    if (!ReadBaseUrls(setUrls, node, baseUrls, budget)) return RefuseForBaseUrls();

    LevelSegments segments(inherited);
    ProducerReferenceTime prft;
    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) == "ProducerReferenceTime")
            mpdparser_parse_producer_reference_time(prft, child);
        else
            segments.ReadIfDescription(child, budget);
    }

    // The order of the next steps matters. The object is made first, then the set's common part is
    // assigned over its base, and only then are the element's own attributes and children read on
    // top. Assigning later would wipe out what the Representation says for itself.
    out = CreateRepresentation(segments.InForce(), budget);
    budget.SpendOnCopy(setCommon);
    static_cast<RepresentationBase&>(*out) = setCommon;
    mpdparser_parse_representation_base(*out, node);
    out->m_baseURLs = std::move(baseUrls);
    out->m_producerReferenceTime = std::move(prft);

    xmlparser_get_prop_string(node, "id", out->m_id);
    // Read last, so a Representation without a bandwidth is otherwise complete. The caller still
    // offers it to the device filter and may add it, although the answer is false.
    if (xmlparser_get_prop_uint32(node, "bandwidth", &out->m_bandwidth, 0)) return true;
    DASH_LOG("not found necessary attribute @bandwidth in mpd");
    return false;
}

// Post-processing decides the type, but never sees a set whose Representations were all filtered out.
void PresetStreamType(AdaptationSet& set, std::string_view mimeType)
{
    // The length given to substr is clamped, so a type shorter than the prefix is compared as it
    // is, and an empty one is no error.
    const auto startsWith = [&](std::string_view prefix) {
        return has_iequal(mimeType.substr(0, prefix.size()), prefix);
    };
    // A type with neither prefix leaves the stream type as it was. With mixed Representations, the
    // last audio or video one decides.
    if (startsWith("audio/"))
        set.m_streamType = StreamType::Audio;
    else if (startsWith("video/"))
        set.m_streamType = StreamType::Video;
}

}  // namespace

// For a Representation, `common` already holds the set's values. The numeric readers get the
// current value as their default, so a missing attribute keeps it. Children are appended and not
// replaced: a set with two ContentProtection elements and a Representation with one give three.
void mpdparser_parse_representation_base(RepresentationBase& common, xmlNode* node)
{
    xmlparser_get_prop_string(node, "mimeType", common.m_mimeType);
    xmlparser_get_prop_string(node, "codecs", common.m_codecs);
    xmlparser_get_prop_string(node, "sar", common.m_sar);
    xmlparser_get_prop_double(node, "maxPlayoutRate", &common.m_maxPlayoutRate, common.m_maxPlayoutRate);
    xmlparser_get_prop_uint32(node, "width", &common.m_width, common.m_width);
    xmlparser_get_prop_uint32(node, "height", &common.m_height, common.m_height);
    xmlparser_get_prop_uint32(node, "frameRate", &common.m_frameRate, common.m_frameRate);
    xmlparser_get_prop_string(node, "audioSamplingRate", common.m_audioSamplingRate);

    for (xmlNode* child : ChildElements(node)) {
        const std::string_view name = NameOf(child);
        if (name == "ContentProtection")
            mpdparser_parse_contentprotection(common.m_contentProtections.emplace_back(), child);
        else if (name == "AudioChannelConfiguration")
            mpdparser_parse_audioChannelConfigIt(common.m_audioChannelConfigurations.emplace_back(), child);
        else if (name == "InbandEventStream")
            mpdparser_parse_event_stream_type(common.m_inbandEventStreams.emplace_back(), child);
    }
}

bool mpdparser_parse_adaptationset_node_representation(AdaptationSet& set, xmlNode* node, const SegmentBase* segments,
                                                       const BaseUrlList& setUrls, ParseContext& context)
{
    // A refused profile returns before the candidate count is raised, unlike a refusal by the
    // device.
    if (HasRefusedProfile(node)) {
        DASH_LOG("represetation contain invalid profile,just skip it ");
        return true;
    }

    std::unique_ptr<Representation> representation;
    // `set` serves as the common part to inherit, so what is read into it after this call does not
    // reach this Representation.
    const bool parsed =
        mpdparser_parse_representation_node(representation, setUrls, segments, set, node, context.budget);
    if (representation) {
        // Has to come before the push_back, which moves the Representation away.
        PresetStreamType(set, representation->m_mimeType);
        if (DeviceCanPlay(*representation, context.codecInfo))
            set.m_representations.push_back(std::move(representation));
        else
            DASH_LOG("No supported codes!");
    }
    // Counts failed and filtered Representations too. Of three, with one refused by profile and
    // one by the device, two are counted and one is kept.
    ++set.m_candidateRepresentationCount;
    DASH_LOG("cadidate_representations [%d]", set.m_candidateRepresentationCount);
    return parsed;
}

}  // namespace mpdparser
