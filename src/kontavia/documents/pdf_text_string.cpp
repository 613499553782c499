/*
 * Turns the bytes of a PDF text string into UTF-8. The decoder is chosen by the leading byte order
 * mark, which is cut off before the rest is read as UTF-16BE or UTF-8; without a mark, each byte
 * is mapped by itself through PDFDocEncoding. Input that stands for no character becomes U+FFFD
 * rather than an error, so a damaged string still yields text.
 */
#include "kontavia/documents/pdf_text_string.h"

#include <array>
#include <cstdint>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t ESCAPE = 0x1B;

// PDFDocEncoding where it differs from ISO Latin-1: codes 0x18 to 0x1F and 0x80 to 0xA0, with
// 0 for the codes that have no character.
constexpr std::array<char32_t, 8> LOW_CODES = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                               0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by code minus 0x80: 0x80 gives U+2022, 0x9F hits the 0 entry, and 0xA0 gives U+20AC.
constexpr std::array<char32_t, 33> HIGH_CODES = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

char32_t pdf_doc_character(unsigned char code) {
    if (code == '\t' || code == '\n' || code == '\r') return code;
    if (code < 0x18) return REPLACEMENT;
    if (code < 0x20) return LOW_CODES[code - 0x18];
    if (code < 0x7F) return code;
    if (code == 0x7F || code == 0xAD) return REPLACEMENT;
    if (code >= 0x80 && code <= 0xA0) {
        const char32_t mapped = HIGH_CODES[code - 0x80];
        return mapped == 0 ? REPLACEMENT : mapped;
    }
    // The remaining codes equal Latin-1, whose values are the code points: 0xE4 gives U+00E4.
    return code;
}

std::string from_pdf_doc_encoding(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes)
        append_utf8(text, pdf_doc_character(static_cast<unsigned char>(byte)));
    return text;
}

std::string from_utf16be(std::string_view bytes) {
    std::string text;
    bool in_language_mark = false;
    std::size_t position = 0;
    const auto unit_at = [&bytes](std::size_t at) {
        // The casts keep bytes from 0x80 up from being sign-extended where char is signed.
        return static_cast<char16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                     static_cast<unsigned char>(bytes[at + 1]));
    };
    for (; position + 1 < bytes.size(); position += 2) {
        char32_t code_point = unit_at(position);
        // A high surrogate is joined only with a complete low one behind it: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (code_point >= 0xD800 && code_point <= 0xDBFF && position + 3 < bytes.size()) {
            const char16_t low = unit_at(position + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
                position += 2;
            }
        }
        // Escape units bracket a language code, which is dropped; without a closing one, the rest
        // of the string is dropped too.
        if (code_point == ESCAPE) {
            in_language_mark = !in_language_mark;
            continue;
        }
        if (in_language_mark) continue;
        if (code_point >= 0xD800 && code_point <= 0xDFFF) code_point = REPLACEMENT;
        append_utf8(text, code_point);
    }
    // Only an odd length leaves a single byte over here.
    if (position < bytes.size()) append_utf8(text, REPLACEMENT);
    return text;
}

std::string from_utf8(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    // decode_utf8 turns every byte that belongs to no well-formed sequence into U+FFFD.
    std::string text;
    for (const char32_t code_point : decode_utf8(bytes)) append_utf8(text, code_point);
    return text;
}

}  // namespace

std::string decode_pdf_text_string(std::string_view bytes) {
    if (bytes.starts_with("\xFE\xFF")) return from_utf16be(bytes.substr(2));
    if (bytes.starts_with("\xEF\xBB\xBF")) return from_utf8(bytes.substr(3));
    return from_pdf_doc_encoding(bytes);
}

}  // namespace kontavia
