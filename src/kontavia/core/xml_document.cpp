/*
 * Turns XML bytes into a libxml2 tree and evaluates XPath on that tree. Parsing checks emptiness,
 * size and attribute count on the raw bytes first, then runs libxml2 with its own hooks for
 * element starts, element ends and entity declarations. The hooks are called from C code, so they
 * do not throw: they set flags in a guard object and stop the parser, and the flags are turned
 * into exceptions once the parser has returned. Queries share one XPath context per query object
 * and hand out plain pointers into the tree.
 */
#include "kontavia/core/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::string_view EMPTY_MESSAGE = "Die XML-Datei ist leer.";
constexpr std::string_view ENTITY_MESSAGE =
    "Die XML-Datei deklariert Entitäten und wird deshalb aus Sicherheitsgründen nicht gelesen.";
constexpr std::string_view DEPTH_MESSAGE =
    "Die XML-Datei ist zu tief verschachtelt und wird nicht gelesen.";
constexpr std::string_view ATTRIBUTES_MESSAGE =
    "Ein Element der XML-Datei hat zu viele Attribute; die Datei wird nicht gelesen.";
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
    int max_depth = MAX_XML_DEPTH;
    // Number of elements open right now; the root element makes it 1.
    int depth = 0;
    bool entity_declared = false;
    bool too_deep = false;
};

// libxml2 hands its hooks the parser context itself as user data unless told otherwise, so the
// cast holds as long as nobody sets another user data pointer. The _private slot must be filled
// before parsing starts, because every hook here dereferences it.
ParseGuard& guard_of(void* parser_context) {
    return *static_cast<ParseGuard*>(static_cast<xmlParserCtxt*>(parser_context)->_private);
}

void start_element(void* parser_context, const xmlChar* local_name, const xmlChar* prefix,
                   const xmlChar* uri, int namespace_count, const xmlChar** namespaces,
                   int attribute_count, int defaulted_count, const xmlChar** attributes) {
    ParseGuard& guard = guard_of(parser_context);
    // The new element is counted before the comparison: with a limit of 100 the 100th nested level
    // still passes, and the 101st sets too_deep.
    if (++guard.depth > guard.max_depth) {
        guard.too_deep = true;
        xmlStopParser(static_cast<xmlParserCtxt*>(parser_context));
        return;
    }
    // The standard SAX2 handler is what builds the tree; without this call the element would be
    // missing from the document.
    xmlSAX2StartElementNs(parser_context, local_name, prefix, uri, namespace_count, namespaces,
                          attribute_count, defaulted_count, attributes);
}

void end_element(void* parser_context, const xmlChar* local_name, const xmlChar* prefix,
                 const xmlChar* uri) {
    ParseGuard& guard = guard_of(parser_context);
    --guard.depth;
    // The refused element never reached xmlSAX2StartElementNs, so forwarding an end after the stop
    // would close an element that is still open above it.
    if (guard.too_deep) return;
    xmlSAX2EndElementNs(parser_context, local_name, prefix, uri);
}

// Any entity declaration in the DOCTYPE ends parsing before the entity can be used.
void refuse_entity(void* parser_context) {
    // The flag records why parsing ended, so that parse can give the entity message instead of the
    // general one.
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

// Swallows the structured error report; malformed_message takes the line number from the context's
// lastError instead.
void ignore_error(void* /*user_data*/, xmlError* /*error*/) {}

// libxml2 must be initialised once before threads use it.
void initialise_libxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

constexpr std::size_t BYTES_PER_MEGABYTE = 1048576;

// "Die XML-Datei darf höchstens 10 MB groß sein." for the default limit.
std::string too_large_message(std::size_t max_bytes) {
    // Whole-number division: 10485760 / 1048576 gives 10, and any fraction of a megabyte is
    // dropped.
    return "Die XML-Datei darf höchstens " + std::to_string(max_bytes / BYTES_PER_MEGABYTE) +
           " MB groß sein.";
}

std::string malformed_message(const xmlParserCtxt& context) {
    std::string message(MALFORMED_MESSAGE);
    if (context.lastError.line > 0)
        message += " (Zeile " + std::to_string(context.lastError.line) + ")";
    return message + ".";
}

// The position just after the first `terminator` at or after `from`, or the end.
std::size_t after(std::string_view bytes, std::size_t from, std::string_view terminator) {
    // In "a-->b" the terminator is found at 1 and has 3 characters, so the result is 4. A missing
    // terminator gives the size, which lets the scanning loops run out normally.
    const std::size_t found = bytes.find(terminator, from);
    return found == std::string_view::npos ? bytes.size() : found + terminator.size();
}

// The position just after the `>` that closes the markup declaration starting at `from`
// (a DOCTYPE with its internal subset, whose declarations hold quoted text and brackets).
std::size_t after_declaration(std::string_view bytes, std::size_t from) {
    // Counts open square brackets, so that a `>` inside the internal subset does not end the
    // search: in `<!DOCTYPE a [<!ELEMENT a ANY>]>` the first `>` is met at count 1 and the last at
    // count 0.
    int brackets = 0;
    for (std::size_t position = from; position < bytes.size(); ++position) {
        const char c = bytes[position];
        if (c == '"' || c == '\'') {
            // Steps back by one because the loop's own increment follows; the scan then resumes
            // right behind the closing quote. With an unclosed quote the increment lands on the
            // size and the loop ends.
            position = after(bytes, position + 1, std::string_view(&c, 1)) - 1;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return position + 1;
        }
    }
    return bytes.size();
}

}  // namespace

std::size_t most_attributes_on_one_element(std::string_view bytes, std::size_t stop_above) {
    std::size_t most = 0;
    std::size_t position = 0;
    while ((position = bytes.find('<', position)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(position);
        // Comments and CDATA sections also begin with `<!`, so they must be tested before the
        // general `<!` branch. Every branch moves the position past the current `<`, which
        // guarantees that the outer loop ends.
        if (rest.starts_with("<!--")) {
            // The search starts behind the four opening characters, so their dashes cannot serve
            // as part of the closing `-->`.
            position = after(bytes, position + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            position = after(bytes, position + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            position = after(bytes, position + 2, "?>");
        } else if (rest.starts_with("<!")) {
            position = after_declaration(bytes, position + 2);
        } else {
            // A start or end tag: every `=` outside a quoted value begins one attribute's value.
            std::size_t count = 0;
            ++position;
            while (position < bytes.size() && bytes[position] != '>') {
                const char c = bytes[position];
                if (c == '"' || c == '\'') {
                    // Jumps over the whole quoted value, so that `=` and `>` inside it have no
                    // effect: `<a b="x=1>2" c='3'>` counts 2.
                    position = after(bytes, position + 1, std::string_view(&c, 1));
                    continue;
                }
                if (c == '<') break;  // not well-formed; the parser will say so
                // Returns stop_above + 1 at once; with 256 that is 257, which is enough for the
                // caller's `>` comparison.
                if (c == '=' && ++count > stop_above) return count;
                ++position;
            }
            most = std::max(most, count);
        }
    }
    return most;
}

XmlDocument XmlDocument::parse(std::string_view bytes, const XmlLimits& limits) {
    if (bytes.empty()) throw XmlError(std::string(EMPTY_MESSAGE));
    // xmlCtxtReadMemory takes the length as an int, so the INT_MAX bound keeps the cast below
    // exact even when a caller raises max_bytes.
    if (bytes.size() > limits.max_bytes || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw XmlError(too_large_message(limits.max_bytes));
    }
    if (most_attributes_on_one_element(bytes, limits.max_attributes) > limits.max_attributes) {
        throw XmlError(std::string(ATTRIBUTES_MESSAGE));
    }
    initialise_libxml();

    const std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
    if (!context || !context->sax) throw std::bad_alloc();
    // The context only points to this local guard. That suffices because the hooks run only during
    // the xmlCtxtReadMemory call below.
    ParseGuard guard;
    guard.max_depth = limits.max_depth;
    context->_private = &guard;
    // The hooks go into this context's own SAX table, so other parsers keep theirs; the handlers
    // not replaced here go on building the tree.
    context->sax->startElementNs = start_element;
    context->sax->endElementNs = end_element;
    context->sax->entityDecl = entity_declaration;
    context->sax->unparsedEntityDecl = unparsed_entity_declaration;
    context->sax->serror = ignore_error;

    std::unique_ptr<xmlDoc, XmlDocumentFree> document(
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          nullptr, PARSE_OPTIONS));
    // The two flags come before the general test, since a stopped parse would otherwise be
    // reported as malformed.
    if (guard.entity_declared) throw XmlError(std::string(ENTITY_MESSAGE));
    if (guard.too_deep) throw XmlError(std::string(DEPTH_MESSAGE));
    // The root check is what allows root() to promise a non-null element.
    if (!document || !context->wellFormed || xmlDocGetRootElement(document.get()) == nullptr) {
        throw XmlError(malformed_message(*context));
    }
    // Ownership passes to the XmlDocument only here; each throw above still frees the tree through
    // the unique_ptr.
    return XmlDocument(document.release());
}

XPathQuery::XPathQuery(const XmlDocument& document, const std::vector<NamespaceBinding>& namespaces)
    : root_(document.root()), context_(xmlXPathNewContext(document.handle())) {
    if (!context_) throw std::bad_alloc();
    for (const auto& [prefix, name] : namespaces) {
        // A string_view need not end in a zero byte, which libxml2 expects, hence the copies. They
        // may die with the loop body because libxml2 stores its own duplicates.
        const std::string prefix_text(prefix);
        const std::string name_text(name);
        xmlXPathRegisterNs(context_.get(), BAD_CAST prefix_text.c_str(),
                           BAD_CAST name_text.c_str());
    }
}

std::unique_ptr<xmlXPathObject, XPathObjectFree> XPathQuery::evaluate(std::string_view expression,
                                                                      xmlNode* context) const {
    const std::string text(expression);
    // Set anew on every call because the XPath context is shared: after a query relative to some
    // line element, a call without a context node starts from the root again. This also means that
    // the const methods change shared state.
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
    // An expression such as `count(//x)` yields a number rather than nodes and therefore gives an
    // empty list, not an error.
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr) return found;
    const xmlNodeSet& set = *result->nodesetval;
    found.reserve(static_cast<std::size_t>(set.nodeNr));
    // Only pointers are copied. The result object is freed on return, while the selected elements
    // and attributes stay with the document.
    for (int index = 0; index < set.nodeNr; ++index) found.push_back(set.nodeTab[index]);
    return found;
}

xmlNode* XPathQuery::first(std::string_view expression, xmlNode* context) const {
    const auto result = evaluate(expression, context);
    // Evaluates the whole expression and then takes entry 0; an expression that yields a number or
    // a string gives null, as an empty selection does.
    if (result->type != XPATH_NODESET || result->nodesetval == nullptr ||
        result->nodesetval->nodeNr == 0) {
        return nullptr;
    }
    return result->nodesetval->nodeTab[0];
}

std::string XPathQuery::text(std::string_view expression, xmlNode* context) const {
    // A null node passes through node_text as empty text, so callers cannot tell a missing element
    // from a blank one.
    return node_text(first(expression, context));
}

std::string node_text(const xmlNode* node) {
    if (node == nullptr) return {};
    // libxml2 allocates a new string here, which the unique_ptr frees. It joins the text of all
    // descendants: `<a>1<b>2</b></a>` gives "12".
    const std::unique_ptr<xmlChar, XmlCharFree> content(xmlNodeGetContent(node));
    if (!content) return {};
    return trim_unicode(reinterpret_cast<const char*>(content.get()));
}

// The view points into the tree, so it must not be used after the document is gone; the same holds
// for local_name_of.
std::string_view namespace_of(const xmlNode* element) {
    if (element == nullptr || element->ns == nullptr || element->ns->href == nullptr) return {};
    return reinterpret_cast<const char*>(element->ns->href);
}

std::string_view local_name_of(const xmlNode* element) {
    if (element == nullptr || element->name == nullptr) return {};
    // libxml2 keeps the prefix apart from the name, so `ram:ID` gives "ID" when its prefix is
    // bound to a namespace.
    return reinterpret_cast<const char*>(element->name);
}

}  // namespace kontavia
