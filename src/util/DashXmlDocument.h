// The one way in which XML from the network becomes a libxml2 tree, and the means to walk that tree.
//
// A parse is silent, opens no file and no connection, and does not depend on the defaults that the host may have set
// in libxml2. Text built to cost far more than its length (entities, floods of attributes) counts as malformed.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string_view>

namespace Dashcommon {

struct FreeDoc {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocument = std::unique_ptr<xmlDoc, FreeDoc>;

// Null unless the whole text is one well-formed document.
XmlDocument ParseXml(std::string_view text);

// Parses the first top-level element of a text that may hold several; `consumed` tells where the next one begins.
// Null when that element is not well-formed.
XmlDocument xmlRecoverableParseMemory(const char* buffer, unsigned size, unsigned& consumed);

// The local name, but "prefix:name" where the document does not declare the prefix.
inline std::string_view NameOf(const xmlNode* element)
{
    return reinterpret_cast<const char*>(element->name);
}

// The children of a node that are elements, in document order: `for (xmlNode* child : ChildElements(node))`.
class ChildElements {
public:
    struct Iterator {
        xmlNode* node;
        xmlNode* operator*() const { return node; }
        void operator++() { node = xmlNextElementSibling(node); }
        bool operator!=(const Iterator& other) const { return node != other.node; }
    };

    explicit ChildElements(xmlNode* parent) : m_parent(parent) {}
    Iterator begin() const { return {xmlFirstElementChild(m_parent)}; }
    Iterator end() const { return {nullptr}; }

private:
    xmlNode* m_parent;
};

}  // namespace Dashcommon
