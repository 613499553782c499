// Readers for amounts of money in request payloads, and exact integer rounding helpers.
//
// Money is signed 64-bit whole euro cents everywhere. A user-entered amount is read as text
// (a JSON number as its shortest decimal text, so 10.005 reads "10.005"), every "," is read as
// ".", the text is parsed as an exact Decimal (sign, one decimal point, optional exponent, no
// thousands separators) and rounded to whole cents with halves away from zero:
//
//   money_to_cents(boost::json::value("12,505"))    // 1251
//   money_to_cents(boost::json::value(12.5))        // 1250
//   money_to_cents(boost::json::value("0,004"))     // fails: "Der Nettobetrag muss größer als 0
//                                                   // sein."
//   optional_money_to_cents(payload, "costs", "Die Anschaffungsnebenkosten")   // 0 when absent
//
// Amounts that need more than MAX_SIGNIFICANT_DIGITS digits or whose cents leave the signed
// 64-bit range are refused as invalid. Failures throw AccountingError. Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kontavia/core/decimal.h"

namespace kontavia {

// The most significant digits an amount may need.
inline constexpr std::size_t MAX_SIGNIFICANT_DIGITS = 28;
inline constexpr int CENT_PLACES = 2;

// The text parsed as a Decimal after every "," has been replaced by "."; nullopt when it is not
// a number.
[[nodiscard]] std::optional<Decimal> parse_decimal_with_comma(std::string_view text);

// An amount as printed in documents and lists, in German (1.234,56) or English (1,234.56) form:
// every character other than ASCII digits, ",", "." and "-" is dropped; when both marks occur,
// the one that stands last is the decimal mark and the other one groups thousands; a lone ","
// is the decimal mark. nullopt when nothing is left or the rest is no number. "1.234" is read
// as 1.234 (a lone "." is always the decimal point).
[[nodiscard]] std::optional<Decimal> parse_grouped_amount(std::string_view text);

// A required amount greater than zero, in cents. Fails with "Der Nettobetrag ist ungültig." when
// the value is no number (null, booleans and the empty text included) or too large, and with
// "Der Nettobetrag muss größer als 0 sein." when it is not finite, not positive, or rounds to
// 0 cents.
[[nodiscard]] std::int64_t money_to_cents(const boost::json::value& value);
// money_to_cents of a value already read as text (the reading rule's text form).
[[nodiscard]] std::int64_t money_text_to_cents(std::string_view text);
// money_to_cents of payload[key]; an absent key reads like null.
[[nodiscard]] std::int64_t money_to_cents(const boost::json::object& payload, std::string_view key);

// money_text_to_cents with the messages naming `subject` ("Der Betrag" gives "Der Betrag ist
// ungültig." and "Der Betrag muss größer als 0 sein.").
[[nodiscard]] std::int64_t positive_money_text_to_cents(std::string_view text,
                                                        std::string_view subject);
// positive_money_text_to_cents of payload[key]; an absent key reads like null.
[[nodiscard]] std::int64_t positive_money_to_cents(const boost::json::object& payload,
                                                   std::string_view key, std::string_view subject);

// An optional amount that may be zero, in cents. An absent value, null, false, the number 0 and
// a text that is empty after trimming give 0. Fails with "{label} sind ungültig." when the value
// is no number or too large, and with "{label} dürfen nicht negativ sein." when it is not finite
// or below zero. Labels are plural ("Die Anschaffungsnebenkosten").
[[nodiscard]] std::int64_t optional_money_to_cents(const boost::json::value& value,
                                                   std::string_view label);
[[nodiscard]] std::int64_t optional_money_to_cents(const boost::json::object& payload,
                                                   std::string_view key, std::string_view label);

// numerator ÷ denominator rounded to a whole number with halves away from zero; nullopt when the
// denominator is 0 or the result leaves the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> rounded_quotient(std::int64_t numerator,
                                                           std::int64_t denominator);

// factor × multiplier ÷ denominator, computed exactly without intermediate overflow and rounded
// like rounded_quotient ("1500 × 333 ÷ 1000" -> 500).
[[nodiscard]] std::optional<std::int64_t> rounded_product_quotient(std::int64_t factor,
                                                                   std::int64_t multiplier,
                                                                   std::int64_t denominator);

}  // namespace kontavia

namespace kontavia {

// An amount of money in whole euro cents: the value type of invoice amounts, line nets and tax.
// Read once at the edge with the field's German label, so that every message names its field;
// sums refuse to leave 64 bits instead of wrapping. Immutable value; thread-safe.
//
//   Money net = Money::read(" 12,50 ", "Der Nettobetrag");    // 1250 cents
//   Money sum = net + Money::from_cents(100);                 // throws when beyond 64 bits
class Money {
  public:
    constexpr Money() = default;
    [[nodiscard]] static constexpr Money from_cents(std::int64_t cents) { return Money(cents); }

    // A required amount greater than zero from its text form (the rules of money_to_cents):
    // "{label} ist ungültig." for no number, "{label} muss größer als 0 sein." otherwise.
    [[nodiscard]] static Money read(std::string_view text, std::string_view label);

    constexpr std::int64_t cents() const { return cents_; }
    constexpr bool is_zero() const { return cents_ == 0; }

    // Sum and difference; AccountingError "Die Beträge sind zu groß." beyond 64 bits.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    constexpr auto operator<=>(const Money&) const = default;

  private:
    constexpr explicit Money(std::int64_t cents) : cents_(cents) {}
    std::int64_t cents_ = 0;
};

}  // namespace kontavia
