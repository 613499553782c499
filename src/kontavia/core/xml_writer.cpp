/*
 * Builds XML text by appending to one string, while a stack of names records which elements are
 * open. Opening an element pushes its name, closing pops it to write the matching end tag, and the
 * stack's size gives the indentation. Element text and attribute values pass through the escaping
 * function; tag names, attribute names and raw fragments are written as given. The finished string
 * is handed out only when the stack is empty.
 */
#include "kontavia/core/xml_writer.h"

#include <stdexcept>

#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr char32_t TAB = 0x09;
constexpr char32_t LINE_FEED = 0x0A;
constexpr char32_t CARRIAGE_RETURN = 0x0D;
constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t FIRST_SURROGATE = 0xD800;
constexpr char32_t LAST_SURROGATE = 0xDFFF;
constexpr char32_t NON_CHARACTER_FFFE = 0xFFFE;
constexpr char32_t NON_CHARACTER_FFFF = 0xFFFF;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// XML 1.0 `Char`, without the carriage return (which a parser turns into a line feed anyway).
bool allowed_in_xml(char32_t c) {
    if (c == TAB || c == LINE_FEED) return true;
    if (c < FIRST_PRINTABLE || c == CARRIAGE_RETURN) return false;
    if (c >= FIRST_SURROGATE && c <= LAST_SURROGATE) return false;
    return c != NON_CHARACTER_FFFE && c != NON_CHARACTER_FFFF && c <= LAST_CODE_POINT;
}

constexpr std::size_t INDENT_WIDTH = 2;
constexpr unsigned char FIRST_NON_ASCII = 0x80;

// True for ASCII text without markup characters and without characters XML leaves out: most
// texts, and their own escaped form.
bool is_plain_ascii(std::string_view text) {
    for (char c : text) {
        // A plain char may be signed; without the cast, bytes from 0x80 up could be negative and
        // miss the first comparison.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= FIRST_NON_ASCII || c == '&' || c == '<' || c == '>' || c == '"') return false;
        // Must agree with allowed_in_xml: escape_xml copies a text unchanged when this function
        // returns true, so a character dropped or replaced there has to give false here.
        if (byte < FIRST_PRINTABLE && byte != TAB && byte != LINE_FEED) return false;
    }
    return true;
}

}  // namespace

// For example, `a<b & c` becomes `a&lt;b &amp; c`.
std::string escape_xml(std::string_view text) {
    if (is_plain_ascii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decode_utf8(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // A character that is not allowed vanishes without a substitute: "A", U+0001, "B"
                // becomes "AB".
                if (allowed_in_xml(c)) append_utf8(out, c);
        }
    }
    return out;
}

void XmlWriter::declaration() { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlWriter::indent() { out_.append(open_.size() * INDENT_WIDTH, ' '); }

void XmlWriter::start_tag(std::string_view name, const std::vector<XmlAttribute>& attributes) {
    out_ += '<';
    out_ += name;
    for (const auto& [key, value] : attributes) {
        out_ += ' ';
        out_ += key;
        out_ += "=\"";
        out_ += escape_xml(value);
        out_ += '"';
    }
    out_ += '>';
}

void XmlWriter::open(std::string_view name, const std::vector<XmlAttribute>& attributes) {
    indent();
    start_tag(name, attributes);
    out_ += '\n';
    // Pushed after indenting, so the start tag stands at its parent's depth plus one step for its
    // children only; close pops before indenting, which puts both tags in the same column.
    open_.emplace_back(name);
}

void XmlWriter::close() {
    if (open_.empty()) throw std::logic_error("XmlWriter: no open element");
    // The name is moved out first because pop_back destroys the string.
    const std::string name = std::move(open_.back());
    open_.pop_back();
    indent();
    out_ += "</" + name + ">\n";
}

void XmlWriter::element(std::string_view name, std::string_view text,
                        const std::vector<XmlAttribute>& attributes) {
    indent();
    start_tag(name, attributes);
    // Nothing is put between the tags and the text, since added blanks or line feeds would become
    // part of the content.
    out_ += escape_xml(text);
    out_ += "</";
    out_ += name;
    out_ += ">\n";
}

void XmlWriter::optional_element(std::string_view name, std::string_view text,
                                 const std::vector<XmlAttribute>& attributes) {
    // With empty text the attributes are dropped as well.
    if (!text.empty()) element(name, text, attributes);
}

void XmlWriter::raw(std::string_view xml) {
    // No escaping and no indentation happen here, so the fragment has to bring its own.
    out_ += xml;
    if (!xml.empty() && xml.back() != '\n') out_ += '\n';
}

std::string XmlWriter::finish() && {
    // Checked before the move, so a failed call leaves the text in the writer.
    if (!open_.empty()) throw std::logic_error("XmlWriter: element left open");
    return std::move(out_);
}

}  // namespace kontavia
