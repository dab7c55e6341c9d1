// Typed readers for XML attributes and content, shared by the MPD and SCTE-35 parsers.
//
// An attribute is found by its local name, whatever its namespace. Each reader answers whether it is present, and
// stores the default when it is not. A number, date or duration that is present but unreadable is stored as 0.
#pragma once

#include <cstdint>
#include <string>

struct _xmlNode;

namespace Dashcommon {

// Leaves `out` alone when the attribute is absent.
bool xmlparser_get_prop_string(_xmlNode* node, const char* name, std::string& out);

// Any text but "true" and "false" gives the default.
bool xmlparser_get_prop_bool(_xmlNode* node, const char* name, bool* out, bool defaultValue);

bool xmlparser_get_prop_uint8(_xmlNode* node, const char* name, uint8_t* out, uint8_t defaultValue);
bool xmlparser_get_prop_uint16(_xmlNode* node, const char* name, uint16_t* out, uint16_t defaultValue);
bool xmlparser_get_prop_uint32(_xmlNode* node, const char* name, uint32_t* out, uint32_t defaultValue);
bool xmlparser_get_prop_int32(_xmlNode* node, const char* name, int32_t* out, int32_t defaultValue);
bool xmlparser_get_prop_uint64(_xmlNode* node, const char* name, uint64_t* out, uint64_t defaultValue);
bool xmlparser_get_prop_int64(_xmlNode* node, const char* name, int64_t* out, int64_t defaultValue);
bool xmlparser_get_prop_double(_xmlNode* node, const char* name, double* out, double defaultValue);

// xs:dateTime as milliseconds since 1970 UTC, and xs:duration as milliseconds.
bool xmlparser_get_prop_dateTime(_xmlNode* node, const char* name, int64_t* outMs, int64_t defaultMs);
bool xmlparser_get_prop_duration(_xmlNode* node, const char* name, int64_t* outMs, int64_t defaultMs);

// The text of the element and of all its descendants, untrimmed.
std::string xmlparser_get_node_content(_xmlNode* node);

// For Base64 content, which manifests indent and wrap.
std::string WithoutWhiteSpace(std::string text);

// Writes a document to the log, in lines of 80 characters.
void xmlparser_printout(const char* text, int length);

}  // namespace Dashcommon
