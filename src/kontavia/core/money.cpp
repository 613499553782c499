/*
 * Reads amounts of money from JSON values or text into whole 64-bit cents and does the integer
 * rounding that goes with them. A payload member becomes text, the text an exact Decimal, and the
 * Decimal is rounded to cents only after its sign has been judged, so no binary fraction enters
 * the sum. Failures surface as AccountingError with a German message naming the field, while the
 * parsing and quotient helpers return nullopt and leave the message to the caller. Nothing here
 * keeps mutable state between calls.
 */
#include "kontavia/core/money.h"

#include <algorithm>
#include <limits>
#include <string>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// The cents of a finite amount, nullopt when it needs too many digits or leaves 64 bits.
std::optional<std::int64_t> representable_cents(const Decimal& amount) {
    // The limit counts digits, not size: 1.0000000000000000000000000001 needs 29 digits and is
    // refused, though it would round to 100 cents. Callers have already ruled out non-finite
    // amounts.
    if (amount.significant_digits() > MAX_SIGNIFICANT_DIGITS) return std::nullopt;
    return amount.to_scaled_integer(CENT_PLACES);
}

// Covers JSON numbers only, -0.0 included; the string "0" gives false and takes the text path
// instead.
bool is_number_zero(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::int64:
            return value.get_int64() == 0;
        case boost::json::kind::uint64:
            return value.get_uint64() == 0;
        case boost::json::kind::double_:
            return value.get_double() == 0.0;
        default:
            return false;
    }
}

const boost::json::value& member_or_null(const boost::json::object& payload, std::string_view key) {
    // Static, so that the reference returned for an absent key stays valid after the call. For a
    // present key the reference points into payload and lives no longer than that member.
    static const boost::json::value null_value;
    const auto* value = payload.if_contains(key);
    return value ? *value : null_value;
}

}  // namespace

std::optional<Decimal> parse_decimal_with_comma(std::string_view text) {
    std::string normalized(text);
    std::replace(normalized.begin(), normalized.end(), ',', '.');
    return Decimal::parse(normalized);
}

std::optional<Decimal> parse_grouped_amount(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        // Currency signs, spaces and letters vanish here, and with them an exponent: "1e5" is kept
        // as "15". A minus is kept wherever it stands.
        if ((c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-') kept.push_back(c);
    }
    if (kept.empty()) return std::nullopt;
    // For "1.234,56 €" the kept text is "1.234,56" with the last dot at 1 and the last comma at 5,
    // so the comma is the decimal mark and the result is 1234.56.
    const auto last_comma = kept.rfind(',');
    const auto last_dot = kept.rfind('.');
    // German form (decimal comma) unless a dot follows the last comma.
    const bool german =
        last_comma != std::string::npos && (last_dot == std::string::npos || last_comma > last_dot);
    std::string normal;
    for (const char c : kept) {
        if (german && c == '.') continue;
        if (!german && c == ',') continue;
        // A repeated decimal mark survives this loop: "1,234,567" turns into "1.234.567", which
        // has two points and is refused by the parser.
        normal.push_back(c == ',' ? '.' : c);
    }
    return Decimal::parse(normal);
}

std::int64_t money_to_cents(const boost::json::value& value) {
    return money_text_to_cents(value_to_text(value));
}

std::int64_t money_text_to_cents(std::string_view text) {
    return positive_money_text_to_cents(text, "Der Nettobetrag");
}

std::int64_t positive_money_text_to_cents(std::string_view text, std::string_view subject) {
    const std::string invalid = std::string(subject) + " ist ungültig.";
    const std::string not_positive = std::string(subject) + " muss größer als 0 sein.";
    const auto amount = parse_decimal_with_comma(text);
    if (!amount) throw AccountingError(invalid);
    // The finite test comes first, so that the sign and the cents are only asked of a real number.
    // Judging the sign before the size means a huge negative amount is reported as not positive
    // rather than as ungültig.
    if (!amount->is_finite() || amount->sign() <= 0) throw AccountingError(not_positive);
    const auto cents = representable_cents(*amount);
    if (!cents) throw AccountingError(invalid);
    // A positive amount can still vanish in rounding: 0.004 gives 0 cents and is refused, 0.005
    // gives 1 and passes.
    if (*cents == 0) throw AccountingError(not_positive);
    return *cents;
}

std::int64_t positive_money_to_cents(const boost::json::object& payload, std::string_view key,
                                     std::string_view subject) {
    return positive_money_text_to_cents(value_to_text(member_or_null(payload, key)), subject);
}

std::int64_t money_to_cents(const boost::json::object& payload, std::string_view key) {
    return money_to_cents(member_or_null(payload, key));
}

std::int64_t optional_money_to_cents(const boost::json::value& value, std::string_view label) {
    // false has to be caught before the conversion, since its text "false" is no number. true is
    // not caught and therefore fails as ungültig.
    if (value.is_null() || (value.is_bool() && !value.get_bool()) || is_number_zero(value)) {
        return 0;
    }
    const std::string text = value_to_text(value);
    if (trim_unicode(text).empty()) return 0;

    const auto amount = parse_decimal_with_comma(text);
    if (!amount) throw AccountingError(std::string(label) + " sind ungültig.");
    // The sign is tested before rounding, so -0.001 is refused although it would round to 0 cents.
    // Zero itself passes.
    if (!amount->is_finite() || amount->sign() < 0) {
        throw AccountingError(std::string(label) + " dürfen nicht negativ sein.");
    }
    const auto cents = representable_cents(*amount);
    if (!cents) throw AccountingError(std::string(label) + " sind ungültig.");
    return *cents;
}

std::int64_t optional_money_to_cents(const boost::json::object& payload, std::string_view key,
                                     std::string_view label) {
    return optional_money_to_cents(member_or_null(payload, key), label);
}

// Works on magnitudes and puts the sign back at the end, which makes halves go away from zero on
// both sides: -5 ÷ 2 is 2 remainder 1, doubled 2 >= 2, so 3 and then -3.
std::optional<std::int64_t> rounded_product_quotient(std::int64_t factor, std::int64_t multiplier,
                                                     std::int64_t denominator) {
    if (denominator == 0) return std::nullopt;
    // Two 64-bit factors give at most 2^126 in magnitude, which fits; the cast must stand before
    // the multiplication, or the product would overflow in 64 bits.
    const __int128 numerator = static_cast<__int128>(factor) * multiplier;
    const bool negative = (numerator < 0) != (denominator < 0);
    const __int128 numerator_magnitude = numerator < 0 ? -numerator : numerator;
    // Widened before negating, because the smallest 64-bit value has no positive counterpart in 64
    // bits.
    const __int128 denominator_magnitude =
        denominator < 0 ? -static_cast<__int128>(denominator) : denominator;
    __int128 quotient = numerator_magnitude / denominator_magnitude;
    if (2 * (numerator_magnitude % denominator_magnitude) >= denominator_magnitude) ++quotient;
    if (negative) quotient = -quotient;
    // The range is checked after rounding and sign, as either can decide it: the smallest 64-bit
    // value ÷ -1 is 2^63, one too many, and gives nullopt.
    if (quotient > std::numeric_limits<std::int64_t>::max() ||
        quotient < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(quotient);
}

std::optional<std::int64_t> rounded_quotient(std::int64_t numerator, std::int64_t denominator) {
    return rounded_product_quotient(numerator, 1, denominator);
}

}  // namespace kontavia

namespace kontavia {

Money Money::read(std::string_view text, std::string_view label) {
    const auto number = parse_decimal_with_comma(text);
    const std::string field(label);
    // The digit limit is tested before the sign here, so a negative amount with 29 digits is
    // reported as ungültig. The finite test guards the digit count.
    if (!number || (number->is_finite() && number->significant_digits() > MAX_SIGNIFICANT_DIGITS)) {
        throw AccountingError(field + " ist ungültig.");
    }
    if (!number->is_finite() || number->sign() <= 0) {
        throw AccountingError(field + " muss größer als 0 sein.");
    }
    const auto cents = number->to_scaled_integer(CENT_PLACES);
    if (!cents) throw AccountingError(field + " ist ungültig.");
    if (*cents == 0) throw AccountingError(field + " muss größer als 0 sein.");
    return Money(*cents);
}

Money Money::operator+(Money other) const {
    std::int64_t sum = 0;
    // The builtin reports overflow instead of running into undefined signed arithmetic. As +=
    // assigns only after this returns, a throw leaves the left amount unchanged.
    if (__builtin_add_overflow(cents_, other.cents_, &sum)) {
        throw AccountingError("Die Beträge sind zu groß.");
    }
    return Money(sum);
}

Money Money::operator-(Money other) const {
    std::int64_t difference = 0;
    // Only leaving 64 bits is refused; a negative difference is a valid Money, such as 100 - 250 =
    // -150 cents.
    if (__builtin_sub_overflow(cents_, other.cents_, &difference)) {
        throw AccountingError("Die Beträge sind zu groß.");
    }
    return Money(difference);
}

}  // namespace kontavia
