#include "kontavia/core/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <mutex>
#include <string>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::string_view EMPTY_MESSAGE = "Die XML-Datei ist leer.";
constexpr std::string_view TOO_LARGE_MESSAGE = "Die XML-Datei darf höchstens 10 MB groß sein.";
constexpr std::string_view ENTITY_MESSAGE =
    "Die XML-Datei deklariert Entitäten und wird deshalb aus Sicherheitsgründen nicht gelesen.";
constexpr std::string_view DEPTH_MESSAGE =
    "Die XML-Datei ist zu tief verschachtelt und wird nicht gelesen.";
constexpr std::string_view MALFORMED_MESSAGE = "Die XML-Datei ist nicht wohlgeformt";

// The network stays off and libxml2 stays silent; no DTD loading, no entity substitution.
constexpr int PARSE_OPTIONS = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ParserContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct XmlCharFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// What the SAX hooks found while the parser ran; kept in the parser context's _private slot.
struct ParseGuard {
    int depth = 0;
    bool entity_declared = false;
    bool too_deep = false;
};

ParseGuard& guard_of(void* parser_context) {
    return *static_cast<ParseGuard*>(static_cast<xmlParserCtxt*>(parser_context)->_private);
}

void start_element(void* parser_context, const xmlChar* local_name, const xmlChar* prefix,
                   const xmlChar* uri, int namespace_count, const xmlChar** namespaces,
                   int attribute_count, int defaulted_count, const xmlChar** attributes) {
    ParseGuard& guard = guard_of(parser_context);
    if (++guard.depth > MAX_XML_DEPTH) {
        guard.too_deep = true;
        xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
        return;
    }
    xmlSAX2StartElementNs(parser_context, local_name, prefix, uri, namespace_count, namespaces,
                          attribute_count, defaulted_count, attributes);
}

void end_element(void* parser_context, const xmlChar* local_name, const xmlChar* prefix,
                 const xmlChar* uri) {
    ParseGuard& guard = guard_of(parser_context);
    --guard.depth;
    if (guard.too_deep) return;
    xmlSAX2EndElementNs(parser_context, local_name, prefix, uri);
}

// Any entity declaration in the DOCTYPE ends parsing before the entity can be used.
void refuse_entity(void* parser_context) {
    guard_of(parser_context).entity_declared = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
}
void entity_declaration(void* parser_context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                        xmlChar*) {
    refuse_entity(parser_context);
}
void unparsed_entity_declaration(void* parser_context, const xmlChar*, const xmlChar*,
                                 const xmlChar*, const xmlChar*) {
    refuse_entity(parser_context);
}

void ignore_error(void* /*user_data*/, xmlError* /*error*/) {}

// libxml2 must be initialised once before threads use it.
void initialise_libxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

std::string malformed_message(const xmlParserCtxt& context) {
    std::string message(MALFORMED_MESSAGE);
    if (context.lastError.line > 0)
        message += " (Zeile " + std::to_string(context.lastError.line) + ")";
    return message + ".";
}

}  // namespace

XmlDocument XmlDocument::parse(std::string_view bytes) {
    if (bytes.empty()) throw XmlError(std::string(EMPTY_MESSAGE));
    if (bytes.size() > MAX_XML_BYTES) throw XmlError(std::string(TOO_LARGE_MESSAGE));
    initialise_libxml();

    const std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
    if (!context || !context->sax) throw std::bad_alloc();
    ParseGuard guard;
    context->_private = &guard;
    context->sax->startElementNs = start_element;
    context->sax->endElementNs = end_element;
    context->sax->entityDecl = entity_declaration;
    context->sax->unparsedEntityDecl = unparsed_entity_declaration;
    context->sax->serror = ignore_error;

    std::unique_ptr<xmlDoc, XmlDocumentFree> document(
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          nullptr, PARSE_OPTIONS));
    if (guard.entity_declared) throw XmlError(std::string(ENTITY_MESSAGE));
    if (guard.too_deep) throw XmlError(std::string(DEPTH_MESSAGE));
    if (!document || !context->wellFormed || xmlDocGetRootElement(document.get()) == nullptr) {
        throw XmlError(malformed_message(*context));
    }
    return XmlDocument(document.release());
}

XPathQuery::XPathQuery(const XmlDocument& document, const std::vector<NamespaceBinding>& namespaces)
    : root_(document.root()), context_(xmlXPathNewContext(document.handle())) {
    if (!context_) throw std::bad_alloc();
    for (const auto& [prefix, name] : namespaces) {
        const std::string prefix_text(prefix);
        const std::string name_text(name);
        xmlXPathRegisterNs(context_.get(), BAD_CAST prefix_text.c_str(),
                           BAD_CAST name_text.c_str());
    }
}

std::unique_ptr<xmlXPathObject, XPathObjectFree> XPathQuery::evaluate(std::string_view expression,
                                                                      xmlNode* context) const {
    const std::string text(expression);
    context_->node = context != nullptr ? context : root_;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> result(
        xmlXPathEvalExpression(BAD_CAST text.c_str(), context_.get()));
    // The expressions are the program's own; one that does not compile is a programming error.
    if (!result) throw std::logic_error("XPath-Ausdruck ungültig: " + text);
    return result;
}

std::vector<xmlNode*> XPathQuery::nodes(std::string_view expression, xmlNode* context) const {
    const auto result = evaluate(expression, context);
    std::vector<xmlNode*> found;
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr) return found;
    const xmlNodeSet& set = *result->nodesetval;
    found.reserve(static_cast<std::size_t>(set.nodeNr));
    for (int index = 0; index < set.nodeNr; ++index) found.push_back(set.nodeTab[index]);
    return found;
}

xmlNode* XPathQuery::first(std::string_view expression, xmlNode* context) const {
    const auto result = evaluate(expression, context);
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr ||
        result->nodesetval->nodeNr == 0) {
        return nullptr;
    }
    return result->nodesetval->nodeTab[0];
}

std::string XPathQuery::text(std::string_view expression, xmlNode* context) const {
    return node_text(first(expression, context));
}

std::string node_text(const xmlNode* node) {
    if (node == nullptr) return {};
    const std::unique_ptr<xmlChar, XmlCharFree> content(xmlNodeGetContent(node));
    if (!content) return {};
    return trim_unicode(reinterpret_cast<const char*>(content.get()));
}

std::string_view namespace_of(const xmlNode* element) {
    if (element == nullptr || element->ns == nullptr || element->ns->href == nullptr) return {};
    return reinterpret_cast<const char*>(element->ns->href);
}

std::string_view local_name_of(const xmlNode* element) {
    if (element == nullptr || element->name == nullptr) return {};
    return reinterpret_cast<const char*>(element->name);
}

}  // namespace kontavia
