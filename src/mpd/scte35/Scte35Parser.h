// SCTE-35 splice information, as XML or as a Base64 splice_info_section, and its reduction to the host's ad signal.
// The functions keep no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mpd/model/MpdEvent.h"

struct _xmlNode;

namespace scte35parser {

// One splice_insert command. Times are in 90 kHz ticks.
struct _SpliceEvent {
    static constexpr uint32_t kHasPtsTime = 1;
    static constexpr uint32_t kHasUtcSpliceTime = 2;  // In `pts_time`; scheduled events only.
    static constexpr uint32_t kHasBreakDuration = 4;

    uint32_t splice_event_id = 0;
    bool splice_event_cancel_indicator = false;
    bool out_of_network_indicator = false;
    bool splice_immediate_flag = false;
    uint32_t flags = 0;
    uint64_t pts_time = 0;
    uint64_t break_duration = 0;
};

struct _SpliceInfo {
    uint64_t pts_adjustment = 0;
    std::vector<_SpliceEvent> events;
};

// From a message to the ad signal. False, with `out` untouched, unless the message is readable and holds exactly one
// splice_insert.
bool scte35parser_binary_scte35(_ADInfo* out, const std::string& base64);
bool scte35parser_xml_scte35(_ADInfo* out, const std::string& xml);

// Refuses a section that is cut short or encrypted. The CRC is not verified.
bool scte35parser_binary_spliceinfo(_SpliceInfo* info, const std::string& base64);

// Reads a SpliceInfoSection element.
bool scte35parser_xml_spliceinfo(_SpliceInfo* info, _xmlNode* root);

// False unless `info` holds exactly one event. A cancellation writes only the id and the cancel indicator.
bool scte35parser_getADInfo_from_spliceinfo(_ADInfo* out, const _SpliceInfo* info);

// Also true for "scte35:<name>", which is what an element is called when the document does not declare that prefix.
bool IsScte35Element(const _xmlNode* element, std::string_view name);

}  // namespace scte35parser
