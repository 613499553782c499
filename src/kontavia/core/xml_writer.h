// Writing XML text: the one place that escapes text and attribute values for the XML this
// program produces (e-invoices, PDF metadata). Elements are written in the order they are
// opened; the writer keeps the stack of open elements and indents by two blanks per level, so
// that a written file reads well in a text editor. Text is UTF-8 and written as it is, with
// `&`, `<`, `>` and (in attributes) `"` escaped; characters that XML 1.0 does not allow (control
// characters other than tab and line feed) are left out and invalid UTF-8 becomes U+FFFD, so that
// the output is always well-formed. Not thread-safe; one writer per document.
//
//   XmlWriter xml;
//   xml.declaration();
//   xml.open("rsm:CrossIndustryInvoice", {{"xmlns:rsm", RSM}});
//   xml.element("ram:ID", invoice_number);
//   xml.close();
//   std::string text = std::move(xml).finish();
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kontavia {

using XmlAttribute = std::pair<std::string_view, std::string_view>;

class XmlWriter {
  public:
    // `<?xml version="1.0" encoding="UTF-8"?>` and a line feed.
    void declaration();
    void open(std::string_view name, const std::vector<XmlAttribute>& attributes = {});
    // Closes the element opened last.
    void close();
    // `<name attributes>text</name>` on one line.
    void element(std::string_view name, std::string_view text,
                 const std::vector<XmlAttribute>& attributes = {});
    // Writes `element` only when `text` is not empty.
    void optional_element(std::string_view name, std::string_view text,
                          const std::vector<XmlAttribute>& attributes = {});
    // Text already written as XML (a fragment of this writer's own making), on its own line.
    void raw(std::string_view xml);
    // The text; every element must be closed.
    [[nodiscard]] std::string finish() &&;

  private:
    void indent();
    void start_tag(std::string_view name, const std::vector<XmlAttribute>& attributes);

    std::string out_;
    std::vector<std::string> open_;
};

// `text` with `&`, `<`, `>`, `"` escaped and characters XML 1.0 does not allow left out.
[[nodiscard]] std::string escape_xml(std::string_view text);

}  // namespace kontavia
