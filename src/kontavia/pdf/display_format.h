// Display texts of generated documents: money from integer cents, quantities and contact names.
// Dates use format_german_date (core/dates.h). Pure and thread-safe.
//
//   format_money(123456)                   -> "1.234,56 EUR"
//   format_money(-8000, MONEY_EURO_SIGN)   -> "-80,00 €"
//   format_money(123456, MONEY_PLAIN)      -> "1234,56"
//   format_quantity("1.5")                 -> "1,5"
//   contact_name(" Anna ", "")             -> "Anna"
//   join_non_empty({"Hauptstr.", "", "1"}, " ") -> "Hauptstr. 1"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::pdf {

struct MoneyFormat {
    bool group_thousands = true;  // "." between groups of three digits
    std::string_view suffix = " EUR";
};

inline constexpr MoneyFormat MONEY_EUR{true, " EUR"};
inline constexpr MoneyFormat MONEY_EURO_SIGN{true, " \u20AC"};
inline constexpr MoneyFormat MONEY_PLAIN{false, ""};

// Euros with "," before the two decimals and a leading "-" when negative; exact for every int64.
std::string format_money(std::int64_t cents, const MoneyFormat& format = MONEY_EUR);

// A quantity text with "." as decimal point, with "," instead.
std::string format_quantity(std::string_view quantity);

// The trimmed first and last name joined by one blank, an empty part left out.
std::string contact_name(std::string_view first_name, std::string_view last_name);

// The non-empty parts joined by `separator`, so that a missing address part leaves no stray
// separator behind.
std::string join_non_empty(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace kontavia::pdf
