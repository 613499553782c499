/*
 * Checks, trims, counts, cuts and converts UTF-8 text held in byte strings. Work on single code
 * points goes through ICU's U8 macros and append_utf8, whereas Unicode case mapping and
 * normalization make a round trip through ICU's UTF-16 strings. The ASCII functions and the two
 * counting functions look at bytes alone and need no decoding. Ill-formed input does not throw:
 * decoding replaces it with U+FFFD, and trimming stops at it.
 */
#include "kontavia/core/unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <stdexcept>

namespace kontavia {
namespace {

icu::UnicodeString to_icu(std::string_view text) {
    // ICU takes lengths as int32_t, so a text must stay below 2^31 bytes. Ill-formed sequences
    // become U+FFFD in this step.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    int32_t index = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (index < length) {
        UChar32 c;
        // U8_NEXT moves index past the sequence it reads and sets c negative when that is
        // ill-formed, which includes overlong forms and encoded surrogates. Empty text never
        // enters the loop and counts as valid.
        U8_NEXT(bytes, index, length, c);
        if (c < 0) return false;
    }
    return true;
}

// Includes the control characters U+001C to U+001F. The zero-width space U+200B and the byte-order
// mark U+FEFF are not in the set, so trimming keeps them.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte length is enough room for the whole
    // result.
    out.reserve(text.size());
    int32_t index = 0;
    const auto length = static_cast<int32_t>(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    while (index < length) {
        UChar32 c;
        U8_NEXT(bytes, index, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string to_valid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    // Only a starting size: U+FFFD takes three bytes, so replacing a single bad byte lengthens the
    // text by two, and the string grows further if needed.
    out.reserve(text.size() + 8);
    for (const char32_t c : decode_utf8(text)) append_utf8(out, c);
    return out;
}

// Picks the length by range and spreads the bits six at a time over the trailing bytes: U+20AC
// gives E2 82 AC. The value is not checked, so c must be a code point and no surrogate, as
// decode_utf8 delivers.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string trim_unicode(std::string_view text) {
    // Walks in from both ends one code point at a time, so that a large text (an upload) costs
    // only as much as its surrounding white space.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        // Reads ahead on a copy, so that begin moves only once the code point has proved to be
        // white space.
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !is_unicode_space(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        // Bounded by begin, so the backward walk cannot enter what was trimmed in front. If the
        // text is all white space, begin equals length, this loop is skipped and the result is
        // empty.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !is_unicode_space(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char byte : text) {
        // Bytes of the form 10xxxxxx continue a code point and are skipped, so "ä" (C3 A4) counts
        // once. The count is exact for valid UTF-8 only.
        if ((byte & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string first_code_points(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts before the first byte of the code point after the last wanted one: "äöü" with
            // count 2 stops at byte 4 and returns "äö". A base letter and its combining mark are
            // separate code points and can be parted.
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::string casefold_full(std::string_view text) {
    icu::UnicodeString value = to_icu(text);
    // Full folding can change the length: "Straße" becomes "strasse". The result is meant for
    // comparing, not for display.
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(value);
}

std::string to_lower_unicode(std::string_view text) {
    icu::UnicodeString value = to_icu(text);
    // The root locale keeps the result independent of the machine's settings; under Turkish rules
    // "I" would not become "i".
    value.toLower(icu::Locale::getRoot());
    return from_icu(value);
}

std::string to_upper_unicode(std::string_view text) {
    icu::UnicodeString value = to_icu(text);
    // Can lengthen the text: "ß" becomes "SS".
    value.toUpper(icu::Locale::getRoot());
    return from_icu(value);
}

std::string to_lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte sequences lie outside A to Z and stay untouched, so "ÄB" becomes
        // "Äb" and valid UTF-8 stays valid.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // ASCII case never changes the length, so different sizes settle the answer and make the index
    // into b valid below.
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string nfkd(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFKD nicht verfügbar");
    // Splits characters into base and marks and resolves compatibility forms: "é" becomes "e" plus
    // U+0301, the ligature "ﬁ" becomes "fi".
    icu::UnicodeString result = normalizer->normalize(to_icu(text), status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFKD fehlgeschlagen");
    return from_icu(result);
}

std::string remove_combining_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : decode_utf8(text)) {
        // Drops only marks that stand as their own code points. A precomposed "ä" has class 0 and
        // stays; after nfkd it is "a" plus U+0308 (class 230), and only "a" remains.
        if (u_getCombiningClass(static_cast<UChar32>(c)) == 0) append_utf8(out, c);
    }
    return out;
}

}  // namespace kontavia
