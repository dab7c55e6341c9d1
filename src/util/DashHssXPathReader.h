// XPath queries on one XML document.
#pragma once

#include <memory>
#include <string>

#include "util/DashXmlDocument.h"

struct _xmlXPathContext;

namespace Dashcommon {

// No namespace is registered, so expressions use plain element names. A query that fails answers "", 0 or false.
class HssXPathReader {
public:
    // They count the users of libxml2's global state, which the last one releases. Call them from one thread.
    static void InitLibXML();
    static void FreeLibXML();

    HssXPathReader() = default;
    ~HssXPathReader() { Free(); }
    HssXPathReader(const HssXPathReader&) = delete;
    HssXPathReader& operator=(const HssXPathReader&) = delete;

    // True means that a document was held already and stays. Whether a new one parsed, IsLoaded tells.
    bool Load(const char* fileName);
    bool Load(const char* buffer, int size);

    bool IsLoaded() const { return m_document && m_context; }
    _xmlDoc* GetDocument() const { return m_document.get(); }
    void Free();

    // The first match, which must be a text or CDATA node.
    std::string GetXmlParamStr(const char* xpath) const;
    int GetXmlParamInt(const char* xpath) const;
    int GetXmlParamKBps(const char* xpath) const { return GetXmlParamInt(xpath); }
    double GetXmlParamFloat(const char* xpath) const;
    bool GetXmlParamBool(const char* xpath) const;

    // An attribute of the first match, which must be an element.
    std::string GetXmlParamAttr(const char* xpath, const char* attribute) const;

private:
    struct FreeContext {
        void operator()(_xmlXPathContext* context) const;
    };

    void Adopt(_xmlDoc* document);

    static inline int m_isInit = 0;

    // The context is bound to the document, so it is declared after it and goes first.
    XmlDocument m_document;
    std::unique_ptr<_xmlXPathContext, FreeContext> m_context;
};

}  // namespace Dashcommon
