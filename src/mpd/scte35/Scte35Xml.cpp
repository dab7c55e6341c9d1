// The XML form of splice information. Only SpliceInsert is kept; the other commands are read for the log.
#include "mpd/scte35/Scte35Parser.h"
#include "util/DashLog.h"
#include "util/DashParserUtil.h"
#include "util/DashStrutil.h"
#include "util/DashXmlDocument.h"

using namespace Dashcommon;

namespace scte35parser {
namespace {

constexpr uint16_t kAnyTier = 4095;

void scte35parser_xml_splice_time(_SpliceEvent* event, xmlNode* node)
{
    uint64_t ptsTime = 0;
    if (!xmlparser_get_prop_uint64(node, "ptsTime", &ptsTime, 0)) return;
    event->pts_time = ptsTime;
    event->flags |= _SpliceEvent::kHasPtsTime;
    DASH_LOG("pts_time %" PRId64, static_cast<int64_t>(ptsTime));
}

void scte35parser_xml_breakduration(_SpliceEvent* event, xmlNode* node)
{
    bool autoReturn = false;
    xmlparser_get_prop_bool(node, "autoReturn", &autoReturn, false);
    xmlparser_get_prop_uint64(node, "duration", &event->break_duration, 0);
    event->flags |= _SpliceEvent::kHasBreakDuration;
    DASH_LOG("auto_return %d duration %" PRId64, autoReturn, static_cast<int64_t>(event->break_duration));
}

void scte35parser_xml_program(_SpliceEvent* event, xmlNode* node)
{
    for (xmlNode* child : ChildElements(node))
        if (IsScte35Element(child, "SpliceTime")) scte35parser_xml_splice_time(event, child);
}

void scte35parser_xml_timesignal(xmlNode* node)
{
    _SpliceEvent scratch;
    scte35parser_xml_program(&scratch, node);
}

uint8_t ComponentTag(xmlNode* node)
{
    uint8_t tag = 0;
    xmlparser_get_prop_uint8(node, "componentTag", &tag, 0);
    return tag;
}

uint32_t UtcSpliceTime(xmlNode* node)
{
    uint32_t time = 0;
    xmlparser_get_prop_uint32(node, "utcSpliceTime", &time, 0);
    return time;
}

void scte35parser_xml_component(xmlNode* node)
{
    DASH_LOG("component_tag %d", ComponentTag(node));
    _SpliceEvent scratch;
    scte35parser_xml_program(&scratch, node);
}

// The attributes that a SpliceInsert and a scheduled Event share.
void ReadEventAttributes(_SpliceEvent* event, xmlNode* node)
{
    uint16_t uniqueProgramId = 0;
    uint8_t availNum = 0;
    uint8_t availsExpected = 0;
    xmlparser_get_prop_uint32(node, "spliceEventId", &event->splice_event_id, 0);
    xmlparser_get_prop_bool(node, "spliceEventCancelIndicator", &event->splice_event_cancel_indicator, false);
    xmlparser_get_prop_bool(node, "outOfNetworkIndicator", &event->out_of_network_indicator, false);
    xmlparser_get_prop_uint16(node, "uniqueProgramId", &uniqueProgramId, 0);
    xmlparser_get_prop_uint8(node, "availNum", &availNum, 0);
    xmlparser_get_prop_uint8(node, "availsExpected", &availsExpected, 0);
    DASH_LOG(
        "spliceEventId %d spliceEventCancelIndicator %d outOfNetworkIndicator %d spliceImmediateFlag %d "
        "uniqueProgramId %d availNum %d availsExpected %d",
        event->splice_event_id, event->splice_event_cancel_indicator, event->out_of_network_indicator,
        event->splice_immediate_flag, uniqueProgramId, availNum, availsExpected);
}

void scte35parser_xml_splice_insert(_SpliceInfo* info, xmlNode* node)
{
    _SpliceEvent event;
    xmlparser_get_prop_bool(node, "spliceImmediateFlag", &event.splice_immediate_flag, false);
    ReadEventAttributes(&event, node);
    for (xmlNode* child : ChildElements(node)) {
        if (IsScte35Element(child, "Program"))
            scte35parser_xml_program(&event, child);
        else if (IsScte35Element(child, "Component"))
            scte35parser_xml_component(child);
        else if (IsScte35Element(child, "BreakDuration"))
            scte35parser_xml_breakduration(&event, child);
    }
    info->events.push_back(event);
}

void scte35parser_xml_splice_event(xmlNode* node)
{
    _SpliceEvent scratch;
    ReadEventAttributes(&scratch, node);
    for (xmlNode* child : ChildElements(node)) {
        if (IsScte35Element(child, "Program"))
            DASH_LOG("Program:utcSpliceTime %d ", UtcSpliceTime(child));
        else if (IsScte35Element(child, "Component"))
            DASH_LOG("Program:utcSpliceTime %d componentTag %d", UtcSpliceTime(child), ComponentTag(child));
        else if (IsScte35Element(child, "BreakDuration"))
            scte35parser_xml_breakduration(&scratch, child);
    }
}

void scte35parser_xml_splice_schedule(xmlNode* node)
{
    for (xmlNode* child : ChildElements(node))
        if (IsScte35Element(child, "Event")) scte35parser_xml_splice_event(child);
}

}  // namespace

bool IsScte35Element(const xmlNode* element, std::string_view name)
{
    constexpr std::string_view kPrefix = "scte35:";
    std::string_view actual = NameOf(element);
    if (StartsWith(actual, kPrefix)) actual.remove_prefix(kPrefix.size());
    return actual == name;
}

bool scte35parser_xml_spliceinfo(_SpliceInfo* info, xmlNode* root)
{
    uint8_t protocolVersion = 0;
    uint16_t tier = 0;
    xmlparser_get_prop_uint64(root, "ptsAdjustment", &info->pts_adjustment, 0);
    xmlparser_get_prop_uint8(root, "protocolVersion", &protocolVersion, 0);
    if (!xmlparser_get_prop_uint16(root, "tier", &tier, kAnyTier))
        xmlparser_get_prop_uint16(root, "scte35:tier", &tier, kAnyTier);
    DASH_LOG("tier %d ptsAdjustment %" PRId64 " protocolVersion %d", tier, static_cast<int64_t>(info->pts_adjustment),
             protocolVersion);

    for (xmlNode* child : ChildElements(root)) {
        if (IsScte35Element(child, "SpliceInsert"))
            scte35parser_xml_splice_insert(info, child);
        else if (IsScte35Element(child, "SpliceSchedule"))
            scte35parser_xml_splice_schedule(child);
        else if (IsScte35Element(child, "TimeSignal"))
            scte35parser_xml_timesignal(child);
    }
    return true;
}

bool scte35parser_xml_scte35(_ADInfo* out, const std::string& xml)
{
    xmlparser_printout(xml.data(), static_cast<int>(xml.size()));
    const XmlDocument document = ParseXml(xml);
    if (!document) {
        DASH_LOG("xmlParserMemory failed");
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!IsScte35Element(root, "SpliceInfoSection")) {
        DASH_LOG("can not find root element named SpliceInfoSection");
        return false;
    }
    _SpliceInfo info;
    return scte35parser_xml_spliceinfo(&info, root) && scte35parser_getADInfo_from_spliceinfo(out, &info);
}

}  // namespace scte35parser
