/*
 * Turns master data as entered into the form that is kept, or throws. IBAN, BIC, USt-IdNr. and
 * country code first pass through compact_upper, so the shape checks after it deal with upper case
 * only, and an empty result returns before them. Payment terms are read as a decimal number
 * instead. A failed check ends in refuse, which puts the caller's label before the broken rule.
 */
#include "kontavia/booking/master_data_rules.h"

#include <cctype>

#include "kontavia/core/decimal.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/iban.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

constexpr std::size_t SHORT_BIC_LENGTH = 8;
constexpr std::size_t LONG_BIC_LENGTH = 11;
constexpr std::size_t BIC_LETTER_PREFIX = 6;
constexpr std::size_t GERMAN_VAT_DIGITS = 9;
constexpr std::size_t MIN_FOREIGN_VAT_REST = 2;
constexpr std::size_t MAX_FOREIGN_VAT_REST = 12;

// Knows upper case only; callers must pass text that went through compact_upper.
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_letter(c) || is_ascii_digit(c); }

// The text trimmed, without blanks inside and with ASCII letters in upper case.
std::string compact_upper(std::string_view text) {
    std::string compact;
    for (char c : trim_unicode(text)) {
        // Only the plain blank is dropped. A tab inside the text stays and fails the letter and
        // digit checks of a BIC or USt-IdNr.
        if (c == ' ') continue;
        compact.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return compact;
}

[[noreturn]] void refuse(std::string_view label, std::string_view rule) {
    throw AccountingError(std::string(label) + " ist ungültig: " + std::string(rule));
}

}  // namespace

std::string checked_iban(std::string_view text, std::string_view label) {
    std::string iban = compact_upper(text);
    if (iban.empty()) return iban;
    if (!is_valid_iban(iban)) {
        refuse(label, "Bitte Länderkennung, Prüfziffer und Kontonummer prüfen.");
    }
    return iban;
}

std::string checked_bic(std::string_view text, std::string_view label) {
    std::string bic = compact_upper(text);
    if (bic.empty()) return bic;
    bool shape = bic.size() == SHORT_BIC_LENGTH || bic.size() == LONG_BIC_LENGTH;
    // The loop stops at the first wrong character: "ABCD3FGH" has a valid length of 8 but fails at
    // index 4, where a letter is required.
    for (std::size_t i = 0; shape && i < bic.size(); ++i) {
        shape = i < BIC_LETTER_PREFIX ? is_ascii_letter(bic[i]) : is_ascii_alnum(bic[i]);
    }
    if (!shape) refuse(label, "Sie muss 8 oder 11 Buchstaben und Ziffern haben.");
    return bic;
}

std::string checked_vat_id(std::string_view text, std::string_view label) {
    std::string vat_id = compact_upper(text);
    if (vat_id.empty()) return vat_id;
    // The size test comes first because it guards the two index reads; "DE" alone already fails
    // it.
    const bool country =
        vat_id.size() > 2 && is_ascii_letter(vat_id[0]) && is_ascii_letter(vat_id[1]);
    // A German id is decided entirely in this branch. "DE12345678" has 10 characters instead of 11
    // and is refused here, although the general rule below would accept its 8 digits.
    if (country && vat_id.starts_with("DE")) {
        bool nine_digits = vat_id.size() == 2 + GERMAN_VAT_DIGITS;
        for (std::size_t i = 2; nine_digits && i < vat_id.size(); ++i) {
            nine_digits = is_ascii_digit(vat_id[i]);
        }
        if (!nine_digits) refuse(label, "Eine deutsche USt-IdNr. besteht aus DE und 9 Ziffern.");
        return vat_id;
    }
    bool shape = country && vat_id.size() >= 2 + MIN_FOREIGN_VAT_REST &&
                 vat_id.size() <= 2 + MAX_FOREIGN_VAT_REST;
    for (std::size_t i = 2; shape && i < vat_id.size(); ++i) shape = is_ascii_alnum(vat_id[i]);
    if (!shape) {
        refuse(label,
               "Sie beginnt mit der Länderkennung (z. B. DE) und hat danach 2 bis 12 "
               "Buchstaben oder Ziffern.");
    }
    return vat_id;
}

std::string checked_country_code(std::string_view text, std::string_view label) {
    std::string code = compact_upper(text);
    if (code.empty()) return std::string(DEFAULT_COUNTRY_CODE);
    if (code.size() != 2 || !is_ascii_letter(code[0]) || !is_ascii_letter(code[1])) {
        refuse(label, "Bitte den zweistelligen Ländercode angeben (z. B. DE, AT, FR).");
    }
    return code;
}

std::optional<int> checked_payment_terms_days(std::string_view text, std::string_view label) {
    const std::string trimmed = trim_unicode(text);
    if (trimmed.empty()) return std::nullopt;
    const auto number = Decimal::parse(trimmed);
    // A fraction such as 14.5 becomes nullopt here, so it is refused like text that is no number
    // and never rounded.
    const auto days = number && number->is_integer() ? number->to_scaled_integer(0) : std::nullopt;
    if (!days || *days < 0 || *days > MAX_PAYMENT_TERMS_DAYS) {
        refuse(label, "Bitte eine ganze Zahl von 0 bis 365 Tagen angeben.");
    }
    // The range check above keeps the value within 0 to 365, so the narrowing loses nothing.
    return static_cast<int>(*days);
}

}  // namespace kontavia
