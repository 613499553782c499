// PDF text strings (names of embedded files, document information) as UTF-8, decoded the way PDF
// defines them: UTF-16BE after the byte-order mark FE FF, UTF-8 after EF BB BF (PDF 2.0), and
// PDFDocEncoding otherwise.
//
//   decode_pdf_text_string("\xFE\xFF\x00" "a")   -> "a"
//   decode_pdf_text_string("Gr\xFC\xDF" "e")      -> "Grüße"
//
// Never throws; the result is always valid UTF-8: what the encoding leaves undefined (PDFDoc
// codes without a character, unpaired surrogates, a lone last byte of UTF-16, broken UTF-8)
// becomes U+FFFD. The language marks that UTF-16 strings may carry (ESC code ESC) are dropped.
// Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kontavia {

std::string decode_pdf_text_string(std::string_view bytes);

}  // namespace kontavia
