// A libxml2 parse that can be stopped. The text is fed in pieces, and once anything is wrong the next piece is
// withheld: left alone, libxml2 reads on after an error with its callbacks, and so our limits, switched off.
#include "util/DashXmlDocument.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "util/DashLog.h"

namespace Dashcommon {
namespace {

constexpr int kRequiredLibxmlVersion = 20912;

// libxml2 takes quadratic time over the attributes of one element and over the namespaces in scope. It keeps five
// slots per attribute and two per namespace, and doubles the attribute table as it grows.
constexpr int kMaxAttributeSlots = 256 * 5 * 2;
constexpr int kMaxNamespaceSlots = 256 * 2;

constexpr uint64_t kMaxDocumentTypeEnd = 64 * 1024;
constexpr size_t kMaxEntityBytes = 8 * 1024;
constexpr uint64_t kMaxEntityBytesPerTextByte = 16;

const char* AsChars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

struct FreeParserContext {
    void operator()(xmlParserCtxt* context) const
    {
        xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

// Errors of character conversion belong to no parser context and would go to standard error. libxml2 keeps this
// handler per thread, so nobody else sees that it is borrowed.
class ScopedErrorHandler {
public:
    ScopedErrorHandler(void* context, xmlStructuredErrorFunc handler) { xmlSetStructuredErrorFunc(context, handler); }
    ~ScopedErrorHandler() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ScopedErrorHandler(const ScopedErrorHandler&) = delete;
    ScopedErrorHandler& operator=(const ScopedErrorHandler&) = delete;

private:
    void* m_previousContext = xmlStructuredErrorContext;
    xmlStructuredErrorFunc m_previous = xmlStructuredError;
};

class GuardedParse {
public:
    enum class Extent { WholeText, FirstElement };

    GuardedParse(std::string_view text, Extent extent) : m_unread(text), m_extent(extent) {}

    XmlDocument Run();

    // Null before Run, and when memory ran out.
    xmlParserCtxt* Context() const { return m_context.get(); }

private:
    static GuardedParse& Of(void* context)
    {
        return *static_cast<GuardedParse*>(static_cast<xmlParserCtxt*>(context)->_private);
    }

    static int Read(void* self, char* buffer, int size);
    static void DeclareEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                              const xmlChar* systemId, xmlChar* content);
    static void DeclareAttribute(void* context, const xmlChar* element, const xmlChar* name, int type, int kind,
                                 const xmlChar* defaultValue, xmlEnumeration* values);
    static xmlEntity* UseEntity(void* context, const xmlChar* name);
    static xmlEntity* UseParameterEntity(void* context, const xmlChar* name);
    static void Refuse(void* context);

    void Configure();
    uint64_t Position() const;
    bool HasOutgrownLimits() const;
    void OnError(const xmlError& error);
    size_t ExpandedSize(std::string_view entityText) const;

    std::string_view m_unread;
    const Extent m_extent;
    std::unique_ptr<xmlParserCtxt, FreeParserContext> m_context;
    std::map<std::string, size_t, std::less<>> m_entitySizes;
    uint64_t m_expandedBytes = 0;
    bool m_refused = false;
};

XmlDocument GuardedParse::Run()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        xmlInitParser();
        xmlCheckVersion(kRequiredLibxmlVersion);
    });

    const ScopedErrorHandler errors(this,
                                    [](void* self, auto* error) { static_cast<GuardedParse*>(self)->OnError(*error); });
    m_context.reset(xmlCreateIOParserCtxt(nullptr, nullptr, Read, nullptr, this, XML_CHAR_ENCODING_NONE));
    if (!m_context) return nullptr;
    Configure();
    xmlParseDocument(m_context.get());

    if (m_refused || !xmlDocGetRootElement(m_context->myDoc)) return nullptr;
    return XmlDocument(std::exchange(m_context->myDoc, nullptr));
}

void GuardedParse::Configure()
{
    // A new context starts from the process's defaults, which may ask for DTDs and external entities to be loaded.
    xmlSAXHandler& sax = *m_context->sax;
    xmlSAXVersion(&sax, 2);
    m_context->options = 0;
    const int recover = m_extent == Extent::FirstElement ? XML_PARSE_RECOVER : 0;
    xmlCtxtUseOptions(m_context.get(), XML_PARSE_NONET | XML_PARSE_COMPACT | recover);

    m_context->_private = this;
    sax.externalSubset = nullptr;
    sax.entityDecl = DeclareEntity;
    sax.attributeDecl = DeclareAttribute;
    sax.getEntity = UseEntity;
    sax.getParameterEntity = UseParameterEntity;
}

uint64_t GuardedParse::Position() const
{
    const xmlParserInput& input = *m_context->input;
    return input.consumed + static_cast<uint64_t>(input.cur - input.base);
}

bool GuardedParse::HasOutgrownLimits() const
{
    return m_context->maxatts > kMaxAttributeSlots || m_context->nsNr > kMaxNamespaceSlots ||
           (m_context->inSubset != 0 && Position() > kMaxDocumentTypeEnd);
}

int GuardedParse::Read(void* self, char* buffer, int size)
{
    auto& parse = *static_cast<GuardedParse*>(self);
    if (parse.HasOutgrownLimits()) parse.m_refused = true;
    if (parse.m_refused) return 0;

    const size_t count = parse.m_unread.copy(buffer, static_cast<size_t>(size));
    parse.m_unread.remove_prefix(count);
    return static_cast<int>(count);
}

void GuardedParse::OnError(const xmlError& error)
{
    // What follows the first element is not its fault: another element, maybe with an XML declaration of its own.
    const bool startsNextElement = error.code == XML_ERR_DOCUMENT_END || error.code == XML_ERR_RESERVED_XML_NAME;
    if (m_extent == Extent::FirstElement && startsNextElement) return;
    if (error.level == XML_ERR_FATAL || error.code == XML_ERR_NO_MEMORY) m_refused = true;
}

void GuardedParse::Refuse(void* context)
{
    Of(context).m_refused = true;
    // While the text counts as well-formed, libxml2 looks up by itself the entities that we deny it.
    static_cast<xmlParserCtxt*>(context)->wellFormed = 0;
}

// Above kMaxEntityBytes also when the text uses an entity that is not declared yet, since that one could be any size.
size_t GuardedParse::ExpandedSize(std::string_view entityText) const
{
    size_t size = entityText.size();
    for (size_t at = 0; size <= kMaxEntityBytes && (at = entityText.find('&', at)) != std::string_view::npos;) {
        ++at;
        const std::string name(entityText.substr(at, entityText.find(';', at) - at));
        if (name[0] == '#' || xmlGetPredefinedEntity(BAD_CAST name.c_str())) continue;
        const auto used = m_entitySizes.find(name);
        size += used != m_entitySizes.end() ? used->second : kMaxEntityBytes;
    }
    return size;
}

// An external entity has no content here, and keeps none.
void GuardedParse::DeclareEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                 const xmlChar* systemId, xmlChar* content)
{
    if (type == XML_INTERNAL_PARAMETER_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY) return Refuse(context);

    GuardedParse& parse = Of(context);
    const size_t size = parse.ExpandedSize(content ? AsChars(content) : "");
    if (size > kMaxEntityBytes) return Refuse(context);
    parse.m_entitySizes.emplace(AsChars(name), size);
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
}

// A default value would be repeated in every element of its kind, and a list of values takes quadratic time.
void GuardedParse::DeclareAttribute(void* context, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                                    xmlEnumeration* values)
{
    xmlFreeEnumeration(values);
    Refuse(context);
}

// The tree keeps only a reference, but whoever reads the attribute or the content gets the whole expansion.
xmlEntity* GuardedParse::UseEntity(void* context, const xmlChar* name)
{
    GuardedParse& parse = Of(context);
    const auto declared = parse.m_entitySizes.find(std::string_view(AsChars(name)));
    const bool inDocumentType = static_cast<xmlParserCtxt*>(context)->inSubset != 0;
    if (declared != parse.m_entitySizes.end() && !inDocumentType) parse.m_expandedBytes += declared->second;

    if (parse.m_refused || parse.m_expandedBytes > kMaxEntityBytes + parse.Position() * kMaxEntityBytesPerTextByte) {
        Refuse(context);
        return nullptr;
    }
    return xmlSAX2GetEntity(context, name);
}

xmlEntity* GuardedParse::UseParameterEntity(void* context, const xmlChar*)
{
    Refuse(context);
    return nullptr;
}

void LogParseEnd(const xmlParserCtxt& context, const xmlDoc* document, std::string_view text, long consumed)
{
    DASH_LOG("[xmlRecoverableParseMemory] doc:%p wellFormed:%d errNo:%d nbChars:%ld", document, context.wellFormed,
             context.errNo, consumed);
    DASH_LOG("[xmlRecoverableParseMemory] inputNr:%d inputMax:%d", context.inputNr, context.inputMax);
    if (const xmlParserInput* input = context.input) {
        DASH_LOG("[xmlRecoverableParseMemory] >>> (%p-%p / %p [%zu/%zu]) length:%d pos:%d:%d consumed:%lu", input->base,
                 input->end, input->cur, static_cast<size_t>(input->cur - input->base),
                 static_cast<size_t>(input->end - input->base), input->length, input->line, input->col,
                 input->consumed);
    }
    DASH_LOG("[xmlRecoverableParseMemory] >>> (%p-%p / %p [0/%zu]) -- buffer", text.data(), text.data() + text.size(),
             text.data(), text.size());
}

}  // namespace

XmlDocument ParseXml(std::string_view text)
{
    return GuardedParse(text, GuardedParse::Extent::WholeText).Run();
}

XmlDocument xmlRecoverableParseMemory(const char* buffer, unsigned size, unsigned& consumed)
{
    consumed = 0;
    GuardedParse parse({buffer, size}, GuardedParse::Extent::FirstElement);
    XmlDocument document = parse.Run();
    if (!parse.Context()) return nullptr;

    const long position = document ? xmlByteConsumed(parse.Context()) : -1;
    LogParseEnd(*parse.Context(), document.get(), {buffer, size}, position);
    consumed = position > 0 ? std::min(size, static_cast<unsigned>(position)) : size;
    return document;
}

}  // namespace Dashcommon
