// Reading XML that comes from outside (uploaded e-invoices, files embedded in uploaded PDFs, bank
// statements) with libxml2, and querying it with XPath under registered namespace prefixes.
//
// The parser never touches the network (XML_PARSE_NONET), never loads a DTD and never substitutes
// entities; a document whose DOCTYPE declares any entity is refused outright, so that neither
// nested entities ("billion laughs") nor external entities naming local files can do harm. The
// size and the number of attributes on each element are checked before parsing (libxml2's check
// for repeated attributes takes time quadratic in their number), the element depth while
// parsing. Every failure throws XmlError with a German message; nothing of libxml2's own
// error output is printed. The limits suit e-invoices and can be set per kind of file.
//
//   XmlDocument document = XmlDocument::parse(bytes);
//   XPathQuery query(document, {{"ram", RAM_NAMESPACE}});
//   for (xmlNode* line : query.nodes("//ram:IncludedSupplyChainTradeLineItem")) {
//       std::string id = query.text("ram:AssociatedDocumentLineDocument/ram:LineID", line);
//   }
//
// XmlDocument owns its libxml2 tree; nodes handed out by XPathQuery belong to that tree and live
// as long as the document. Separate documents may be used from separate threads at the same
// time; one document and its queries are not thread-safe.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kontavia/core/errors.h"

namespace kontavia {

// An XML file that cannot be read: broken, hostile or too large. The readers of each format throw
// it too when the document is not of their kind.
class XmlError : public AccountingError {
  public:
    using AccountingError::AccountingError;
};

// Larger files are refused before parsing. E-invoices with embedded attachments stay far below.
inline constexpr std::size_t MAX_XML_BYTES = 10485760;
// Deeper element nesting is refused while parsing; real invoices nest about 10 levels.
inline constexpr int MAX_XML_DEPTH = 100;
// More attributes on one element (namespace declarations included) are refused before parsing;
// real invoices carry at most a dozen, on the root element.
inline constexpr std::size_t MAX_XML_ATTRIBUTES = 256;

// The limits that XmlDocument::parse enforces; the defaults are those above.
struct XmlLimits {
    std::size_t max_bytes = MAX_XML_BYTES;
    int max_depth = MAX_XML_DEPTH;
    std::size_t max_attributes = MAX_XML_ATTRIBUTES;
};

struct XmlDocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct XPathContextFree {
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// One parsed XML document. Move-only.
class XmlDocument {
  public:
    // Parses `bytes` with the rules above; throws XmlError on any failure.
    [[nodiscard]] static XmlDocument parse(std::string_view bytes, const XmlLimits& limits = {});

    xmlDoc* handle() const { return document_.get(); }
    // The root element; never null for a parsed document.
    xmlNode* root() const { return xmlDocGetRootElement(document_.get()); }

  private:
    explicit XmlDocument(xmlDoc* document) : document_(document) {}
    std::unique_ptr<xmlDoc, XmlDocumentFree> document_;
};

// A namespace prefix as used in XPath expressions and the namespace name it stands for.
using NamespaceBinding = std::pair<std::string_view, std::string_view>;

// XPath evaluation on one document. The document must outlive the query.
class XPathQuery {
  public:
    XPathQuery(const XmlDocument& document, const std::vector<NamespaceBinding>& namespaces);

    // The nodes `expression` selects from `context` (the root element when null), in document
    // order. An expression that selects no nodes gives an empty list.
    std::vector<xmlNode*> nodes(std::string_view expression, xmlNode* context = nullptr) const;
    // The first node `expression` selects from `context`, or null.
    xmlNode* first(std::string_view expression, xmlNode* context = nullptr) const;
    // The trimmed text content of the first selected node (element or attribute); empty when
    // nothing is selected.
    std::string text(std::string_view expression, xmlNode* context = nullptr) const;

  private:
    std::unique_ptr<xmlXPathObject, XPathObjectFree> evaluate(std::string_view expression,
                                                              xmlNode* context) const;

    xmlNode* root_;
    std::unique_ptr<xmlXPathContext, XPathContextFree> context_;
};

// The largest number of attributes (namespace declarations included) that one start tag of
// `bytes` carries, found in one pass without parsing: the `=` signs outside quoted values,
// comments, CDATA sections, processing instructions and the DOCTYPE. Counting stops as soon as
// `stop_above` is exceeded. Meant as a cheap check before parsing; for XML that is not well-formed
// the count is only an estimate, and the parser refuses such files anyway.
std::size_t most_attributes_on_one_element(std::string_view bytes, std::size_t stop_above);

// The trimmed text content of `node` (empty for null).
std::string node_text(const xmlNode* node);

// The namespace name of an element (empty when it has none) and its local name.
std::string_view namespace_of(const xmlNode* element);
std::string_view local_name_of(const xmlNode* element);

}  // namespace kontavia
