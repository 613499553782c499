// Checks of the master data that invoices print and e-invoices carry: IBAN (ISO 13616 check
// digits), BIC (8 or 11 characters), USt-IdNr. (a German one is "DE" and nine digits), country
// code (two letters of ISO 3166-1 alpha-2) and payment terms in days. Each reader takes the text
// as entered and the field's German label, returns the stored form (blanks removed and upper case
// for IBAN, BIC, USt-IdNr. and country) and throws AccountingError with a message that names the
// field. An empty text stays empty (the fields are optional), except the country code, which
// defaults to "DE". Pure and thread-safe.
//
//   checked_iban("de89 3704 0044 0532 0130 00", "IBAN")   // "DE89370400440532013000"
//   checked_vat_id("DE12345678", "USt-IdNr.")             // throws: DE needs nine digits
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

inline constexpr std::string_view DEFAULT_COUNTRY_CODE = "DE";
inline constexpr int DEFAULT_PAYMENT_TERMS_DAYS = 14;
inline constexpr int MAX_PAYMENT_TERMS_DAYS = 365;

// The IBAN without blanks in upper case; refused unless it is 15 to 34 letters and digits that
// begin with a country code and two digits and pass the mod-97 check ("{label} ist ungültig:
// Bitte Länderkennung, Prüfziffer und Kontonummer prüfen.").
[[nodiscard]] std::string checked_iban(std::string_view text, std::string_view label);

// The BIC without blanks in upper case; 8 or 11 letters and digits whose first six characters
// (bank and country code) are letters.
[[nodiscard]] std::string checked_bic(std::string_view text, std::string_view label);

// The USt-IdNr. without blanks in upper case: two letters of the country and 2 to 12 letters and
// digits; a German one ("DE") has exactly nine digits.
[[nodiscard]] std::string checked_vat_id(std::string_view text, std::string_view label);

// Two letters in upper case; the empty text gives DEFAULT_COUNTRY_CODE.
[[nodiscard]] std::string checked_country_code(std::string_view text, std::string_view label);

// A whole number of days from 0 to MAX_PAYMENT_TERMS_DAYS; nullopt for the empty text.
[[nodiscard]] std::optional<int> checked_payment_terms_days(std::string_view text,
                                                            std::string_view label);

}  // namespace kontavia
