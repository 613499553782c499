/*
 * Converts between UTF-8 and ICU's UTF-16 strings, and compiles patterns through the same
 * conversion, turning ICU's status code into an exception.
 */
#include "kontavia/core/icu_text.h"

#include <stdexcept>

namespace kontavia {

icu::UnicodeString to_icu(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::RegexPattern> compile_icu_pattern(std::string_view pattern, uint32_t flags) {
    UParseError parse_error{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(to_icu(pattern), flags, parse_error, status));
    // ICU reports errors through status instead of throwing, so it is checked before the pattern
    // is handed out.
    if (U_FAILURE(status) || !compiled) {
        throw std::logic_error("pattern does not compile: " + std::string(pattern));
    }
    return compiled;
}

}  // namespace kontavia
