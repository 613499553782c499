// Decoding the bytes of an imported CSV file into UTF-8 text. Spreadsheets write UTF-8 (often
// with a byte-order mark) or the Windows code page, so the encodings are tried in this order and
// the first that decodes the whole content wins:
//
//   "utf-8-sig"  UTF-8; a leading byte-order mark is dropped
//   "cp1252"     Windows-1252; fails on its five undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D
//   "latin-1"    ISO-8859-1; never fails
//
//   decode_import_text("M\xE4rz").text      -> "März" (encoding "cp1252")
//
// The converters are ICU's. Pure and thread-safe (each call opens its own converter).
#pragma once

#include <string>
#include <string_view>

namespace kontavia::exchange {

struct DecodedText {
    std::string text;      // UTF-8
    std::string encoding;  // "utf-8-sig", "cp1252" or "latin-1"
};

DecodedText decode_import_text(std::string_view bytes);

}  // namespace kontavia::exchange
