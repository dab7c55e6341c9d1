// Typed readers for XML attributes and content.
#include "util/DashParserUtil.h"

#include <libxml/globals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

#include "util/DashDatetime.h"
#include "util/DashLog.h"
#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

// Strings that libxml2 allocates must go back through xmlFree, as it may use an allocator other
// than that of delete.
struct FreeXmlText {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, FreeXmlText>;

// Writes `out` in both cases. The default stands in only for an absent attribute; a present one
// stores whatever `convert` makes of its text, and the answer is true even if that text was
// unreadable.
template <typename T, typename Convert>
bool ReadConverted(xmlNode* node, const char* name, T* out, T defaultValue, Convert convert)
{
    std::string text;
    const bool present = xmlparser_get_prop_string(node, name, text);
    *out = present ? static_cast<T>(convert(text)) : defaultValue;
    return present;
}

}  // namespace

bool xmlparser_get_prop_string(xmlNode* node, const char* name, std::string& out)
{
    const xmlAttr* attribute = xmlHasProp(node, BAD_CAST name);
    if (!attribute) return false;

    // Joined here, since xmlGetProp takes quadratic time over a value of many entity references.
    out.clear();
    // The value is a list of text and entity reference nodes, and each adds its own content. An
    // attribute with an empty value adds nothing, so it gives "" and still counts as present.
    for (xmlNode* piece = attribute->children; piece; piece = piece->next) out += xmlparser_get_node_content(piece);
    return true;
}

bool xmlparser_get_prop_bool(xmlNode* node, const char* name, bool* out, bool defaultValue)
{
    *out = defaultValue;
    std::string text;
    if (!xmlparser_get_prop_string(node, name, text)) return false;

    // The default is stored already, so another spelling, such as "1" or "TRUE", only logs. The
    // answer is still true, because the attribute is there.
    if (text == "true" || text == "false")
        *out = text == "true";
    else
        DASH_LOG("failed to parse %s property", name);
    return true;
}

bool xmlparser_get_prop_uint8(xmlNode* node, const char* name, uint8_t* out, uint8_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToUInt);
}

bool xmlparser_get_prop_uint16(xmlNode* node, const char* name, uint16_t* out, uint16_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToUInt);
}

bool xmlparser_get_prop_uint32(xmlNode* node, const char* name, uint32_t* out, uint32_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToUInt);
}

bool xmlparser_get_prop_int32(xmlNode* node, const char* name, int32_t* out, int32_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToInt);
}

bool xmlparser_get_prop_uint64(xmlNode* node, const char* name, uint64_t* out, uint64_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToUl64);
}

bool xmlparser_get_prop_int64(xmlNode* node, const char* name, int64_t* out, int64_t defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToUl64);
}

bool xmlparser_get_prop_double(xmlNode* node, const char* name, double* out, double defaultValue)
{
    return ReadConverted(node, name, out, defaultValue, convNotEmptyDigitStringToDouble);
}

// A text that is no date-time names no time, rather than the start of 1970, which some presentations do name.
bool xmlparser_get_prop_dateTime(xmlNode* node, const char* name, int64_t* outMs, int64_t defaultMs)
{
    // The default serves twice: ReadConverted stores it for an absent attribute, and the lambda
    // gives it for a text that does not parse. Only the returned flag tells the two apart.
    return ReadConverted(node, name, outMs, defaultMs,
                         [defaultMs](const std::string& text) { return ParseIsoDatetime(text).value_or(defaultMs); });
}

bool xmlparser_get_prop_duration(xmlNode* node, const char* name, int64_t* outMs, int64_t defaultMs)
{
    return ReadConverted(node, name, outMs, defaultMs, has_parseIsoTimeDurationString);
}

std::string xmlparser_get_node_content(xmlNode* node)
{
    const XmlText text(xmlNodeGetContent(node));
    // The result is built before `text` is destroyed, so it holds its own copy when libxml2's
    // string is freed.
    return text ? reinterpret_cast<const char*>(text.get()) : "";
}

std::string WithoutWhiteSpace(std::string text)
{
    // remove_if only moves the kept characters forward; erase then cuts the leftover tail.
    text.erase(std::remove_if(text.begin(), text.end(), IsSpace), text.end());
    return text;
}

void xmlparser_printout(const char* text, int length)
{
    constexpr size_t kLineLength = 80;
    // DASH_LOG would stay silent by itself, but the whole document would still be copied and
    // masked for nothing.
    if (!dashplatform::IsLogEnabled()) return;
    DASH_LOG("Print xml, len : %d", length);

    // Masked as a whole, since a URL's password may straddle two lines.
    const std::string masked = MaskSecrets({text, static_cast<size_t>(std::max(length, 0))});
    // 200 characters give 2, so the loop writes lines of 80, 80 and 40. 160 also give 2, and the
    // last line is empty: substr accepts a start equal to the size. An empty document writes one
    // empty line.
    const size_t fullLines = masked.size() > kLineLength ? masked.size() / kLineLength : 0;
    for (size_t line = 0; line <= fullLines; ++line)
        DASH_LOG("%s", masked.substr(line * kLineLength, kLineLength).c_str());
}

}  // namespace Dashcommon
