// EventStream and InbandEventStream, with plain events or SCTE-35 ad signals. An unreadable signal still gives its
// event, with empty ad information.
#include "mpd/parser/MpdReaders.h"
#include "mpd/scte35/Scte35Parser.h"

using namespace Dashcommon;
using namespace scte35parser;

namespace mpdparser {
namespace {

// These two schemes choose the ad signal readers; a stream with any other scheme is read as plain
// events.
constexpr std::string_view kScte35XmlScheme = "urn:scte:scte35:2013:xml";
constexpr std::string_view kScte35BinaryScheme = "urn:scte:scte35:2014:xml+bin";

// A template because plain and ad events are different types that share these three field names.
// Times stay in the units of the stream's timescale and are not converted here.
template <typename Event>
void ReadEventAttributes(Event& event, xmlNode* node)
{
    xmlparser_get_prop_uint64(node, "presentationTime", &event.m_presentationTime, 0);
    xmlparser_get_prop_uint64(node, "duration", &event.m_duration, 0);
    xmlparser_get_prop_uint32(node, "id", &event.m_id, 0);
}

// The payload elements of an Event, which stand directly under it or inside a Signal.
std::vector<xmlNode*> PayloadsOf(xmlNode* event, std::string_view name)
{
    // The pointers belong to the XML tree and are valid only while it lives.
    std::vector<xmlNode*> payloads;
    for (xmlNode* child : ChildElements(event)) {
        if (IsScte35Element(child, name)) payloads.push_back(child);
        // Only a Signal is opened, and only one level deep. Payloads from both places come back in
        // one list, in document order.
        if (!IsScte35Element(child, "Signal")) continue;
        for (xmlNode* inSignal : ChildElements(child))
            if (IsScte35Element(inSignal, name)) payloads.push_back(inSignal);
    }
    return payloads;
}

void mpdparser_parse_event_type(MPDEventType& event, xmlNode* node)
{
    ReadEventAttributes(event, node);
    event.m_messageData = mpdparser_get_xml_node_content(node);
}

void mpdparser_parse_scte35_xml(ADEvent& event, xmlNode* node)
{
    ReadEventAttributes(event, node);
    // All sections of an event write to the same ad information, while each gets a fresh
    // _SpliceInfo, so no field carries over from one section to the next.
    for (xmlNode* section : PayloadsOf(node, "SpliceInfoSection")) {
        _SpliceInfo info;
        // Converted only after a successful read, so a section that fails leaves the ad
        // information as it was.
        if (scte35parser_xml_spliceinfo(&info, section)) scte35parser_getADInfo_from_spliceinfo(&event.m_adInfo, &info);
    }
}

void mpdparser_parse_scte35_bin(ADEvent& event, xmlNode* node)
{
    ReadEventAttributes(event, node);
    // A reference, so the decoder writes straight into the event that is already in the stream's
    // list.
    _ADInfo& ad = event.m_adInfo;
    for (xmlNode* binary : PayloadsOf(node, "Binary")) {
        scte35parser_binary_scte35(&ad, mpdparser_get_xml_node_content(binary));
        // Skips only the log line, for a Binary that stands directly under the Event. It has been
        // decoded by then.
        if (binary->parent == node) continue;
        DASH_LOG("type %d, id %d, cancel_indicator %d, flags 0x%x, time %" PRId64 ", duration %" PRId64, ad.type,
                 ad.splice_event_id, ad.cancel_indicator, ad.flags, ad.time_ms, ad.duration_ms);
    }
}

}  // namespace

void mpdparser_parse_event_stream_type(EventStreamType& stream, xmlNode* node)
{
    // Must come before the loop, which picks the reader for each Event by this scheme.
    ReadSchemeAndValue(stream, node);
    // With the fallback of 1, event times count whole seconds.
    xmlparser_get_prop_uint32(node, "timescale", &stream.m_timescale, 1);

    // The scheme is fixed for the whole stream, so one element adds either to the ad events or to
    // the plain ones, never to both.
    for (xmlNode* child : ChildElements(node)) {
        if (NameOf(child) != "Event") continue;
        if (stream.m_schemeIdUri == kScte35XmlScheme)
            mpdparser_parse_scte35_xml(stream.m_adEvents.emplace_back(), child);
        else if (stream.m_schemeIdUri == kScte35BinaryScheme)
            mpdparser_parse_scte35_bin(stream.m_adEvents.emplace_back(), child);
        else
            mpdparser_parse_event_type(stream.m_events.emplace_back(), child);
    }
}

}  // namespace mpdparser
