/*
 * Reads single values out of an XML document by XPath, through libxml2. Load parses a file or a
 * buffer, and Adopt keeps the tree together with a search context. The getters then evaluate a
 * path, take the first match and convert its text. With nothing loaded or nothing found,
 * GetXmlParamStr and GetXmlParamAttr give an empty string.
 */
#include "util/DashHssXPathReader.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <memory>

#include "util/DashStrutil.h"

namespace Dashcommon {
namespace {

constexpr int kLibxmlVersion = 20912;
// XML_PARSE_NONET keeps libxml2 from fetching anything over the network; the other two silence its
// messages.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct XmlFree {
    void operator()(xmlXPathObject* result) const { xmlXPathFreeObject(result); }
    void operator()(xmlChar* text) const { xmlFree(text); }
};

const xmlChar* ToXml(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

std::string FromXml(const xmlChar* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The node belongs to the document.
const xmlNode* FirstMatch(xmlXPathContext* context, const char* xpath)
{
    if (!context || !xpath) return nullptr;
    const std::unique_ptr<xmlXPathObject, XmlFree> result(xmlXPathEvalExpression(ToXml(xpath), context));
    if (!result || result->type != XPATH_NODESET || xmlXPathNodeSetIsEmpty(result->nodesetval)) return nullptr;

    // A namespace node is a copy that goes with the result.
    const xmlNode* node = result->nodesetval->nodeTab[0];
    return node->type == XML_NAMESPACE_DECL ? nullptr : node;
}

}  // namespace

void HssXPathReader::InitLibXML()
{
    // Calls are counted: only the first one initialises, and FreeLibXML cleans up at the last
    // matching call.
    if (m_isInit++ != 0) return;
    xmlInitParser();
    xmlCheckVersion(kLibxmlVersion);
}

void HssXPathReader::FreeLibXML()
{
    if (m_isInit-- == 1) xmlCleanupParser();
}

// True means that a document was already held, and it is kept. A new load answers false, parsed or
// not. Call Free first to replace a document.
bool HssXPathReader::Load(const char* fileName)
{
    if (m_document) return true;
    Adopt(xmlReadFile(fileName, nullptr, kParseOptions));
    return false;
}

bool HssXPathReader::Load(const char* buffer, int size)
{
    if (m_document) return true;
    Adopt(xmlReadMemory(buffer, size, nullptr, nullptr, kParseOptions));
    return false;
}

void HssXPathReader::FreeContext::operator()(xmlXPathContext* context) const
{
    xmlXPathFreeContext(context);
}

void HssXPathReader::Adopt(xmlDoc* document)
{
    m_document.reset(document);
    if (document) m_context.reset(xmlXPathNewContext(document));
}

void HssXPathReader::Free()
{
    // The context points into the document, so it goes first.
    m_context.reset();
    m_document.reset();
}

std::string HssXPathReader::GetXmlParamStr(const char* xpath) const
{
    const xmlNode* node = FirstMatch(m_context.get(), xpath);
    // The path has to end at the text itself, as in /a/text(); a path to an element gives an empty
    // string.
    const bool isText = node && (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE);
    return isText ? FromXml(node->content) : "";
}

int HssXPathReader::GetXmlParamInt(const char* xpath) const
{
    return convNotEmptyDigitStringToInt(GetXmlParamStr(xpath));
}

double HssXPathReader::GetXmlParamFloat(const char* xpath) const
{
    return convNotEmptyDigitStringToDouble(GetXmlParamStr(xpath));
}

bool HssXPathReader::GetXmlParamBool(const char* xpath) const
{
    return has_iequal(GetXmlParamStr(xpath), "true");
}

std::string HssXPathReader::GetXmlParamAttr(const char* xpath, const char* attribute) const
{
    const xmlNode* node = FirstMatch(m_context.get(), xpath);
    if (!node || node->type != XML_ELEMENT_NODE) return {};
    // xmlGetProp returns a copy that the caller has to free.
    const std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, ToXml(attribute)));
    return FromXml(value.get());
}

}  // namespace Dashcommon
