// Escaping of XML text: markup characters become entities, characters XML 1.0 does not allow
// are left out, everything else (ASCII or not) stays as it is.
#include "kontavia/core/xml_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace kontavia::testing {
namespace {

TEST(XmlEscape, EscapesMarkupAndLeavesOutWhatXmlForbids) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"Rechnung 2025-0001, Zeile 1", "Rechnung 2025-0001, Zeile 1"},
        {"Tab\tund\nZeile", "Tab\tund\nZeile"},
        {"A&B <c> \"d\" 'e'", "A&amp;B &lt;c&gt; &quot;d&quot; 'e'"},
        {"Zeile\r\nEnde", "Zeile\nEnde"},
        {std::string("a\x01" "b\x1F" "c", 5), "abc"},
        {std::string("nul\0los", 7), "nullos"},
        {"\x7F", "\x7F"},
        {"Müller & Söhne €", "Müller &amp; Söhne €"},
        {"Grüße", "Grüße"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_xml(c.text), c.escaped);
    }
}

}  // namespace
}  // namespace kontavia::testing
