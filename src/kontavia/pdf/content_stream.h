// PDF page-content operators and their operands, built in a buffer that the canvas appends to a
// page's content stream in one piece. Numbers are written in the plain notation libharu writes
// (at most five decimals, trailing zeros dropped, no exponent, clamped to ±32767) with integer
// arithmetic only, so that the result never depends on the C locale; strings are literal
// strings whose delimiters, backslashes and bytes outside printable ASCII are octal escapes.
// Pure; a ContentOperators writes into a buffer it does not own and is not thread-safe.
//
//   std::string out;
//   append_pdf_number(out, 100.25f);   // "100.25"
//   append_pdf_number(out, -0.000004f); // "0"
//   append_pdf_string(out, "a(\xFC)");  // "(a\050\374\051)"
//
//   ContentOperators ops(buffer);  // empties `buffer`
//   ops.number(10).number(20).op("Td").string("Seite 1").op("Tj");  // "10 20 Td\n(Seite 1) Tj\n"
#pragma once

#include <string>
#include <string_view>

namespace kontavia::pdf {

// `value` rounded to five decimals as libharu rounds it (the same digits as HPDF_FToA); a value
// that rounds to zero is written "0", never "-0".
void append_pdf_number(std::string& out, float value);

// `bytes` (already encoded for the font) as a literal string in parentheses.
void append_pdf_string(std::string& out, std::string_view bytes);

// Operators one after another: each operand followed by a blank, each operator by a line feed.
class ContentOperators {
  public:
    explicit ContentOperators(std::string& out) : out_(out) { out_.clear(); }

    ContentOperators& number(float value) {
        append_pdf_number(out_, value);
        out_.push_back(' ');
        return *this;
    }
    // A name operand such as a font's resource name ("F1"); `name` must be a regular name
    // without delimiters (libharu's resource names are).
    ContentOperators& name(std::string_view name) {
        out_.push_back('/');
        out_.append(name);
        out_.push_back(' ');
        return *this;
    }
    ContentOperators& string(std::string_view bytes) {
        append_pdf_string(out_, bytes);
        out_.push_back(' ');
        return *this;
    }
    ContentOperators& op(std::string_view name) {
        out_.append(name);
        out_.push_back('\n');
        return *this;
    }
    std::string_view bytes() const { return out_; }

  private:
    std::string& out_;
};

}  // namespace kontavia::pdf
