/*
 * Reads, rounds and prints exact decimal numbers held as a sign, a digit string and a power of
 * ten. Parsing, scaling and rounding all end in normalize, which gives each finite value a single
 * form. The other methods rely on that form: empty digits mean zero, and a negative exponent means
 * a real fraction. Conversion to an integer rounds first and then range-checks the result.
 */
#include "kontavia/core/decimal.h"

#include <limits>

#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// Exponents beyond this magnitude are clamped while reading. Every digit string is far shorter
// than this, so a clamped value is still either far outside the 64-bit range or far below any
// rounding place: the results of rounding and conversion do not change.
constexpr std::int64_t EXPONENT_LIMIT = 1'000'000'000'000'000;

// Decimal digits of the largest signed 64-bit value (9223372036854775807).
constexpr std::size_t MAX_INT64_DIGITS = 19;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Adds one to a string of decimal digits ("199" -> "200", "" -> "1", "99" -> "100").
std::string increment_digits(std::string digits) {
    // Works from the right and turns nines into zeros until a digit can absorb the carry.
    for (auto position = digits.rbegin(); position != digits.rend(); ++position) {
        if (*position != '9') {
            ++*position;
            return digits;
        }
        *position = '0';
    }
    // Reached when all digits were nines or there were none. The empty case is what lets 0.5 round
    // up to 1.
    digits.insert(digits.begin(), '1');
    return digits;
}

}  // namespace

// Consumes the text from left to right: sign, special word or digits, then exponent. Whatever
// stops a stage early is left over and refused by the final position check, such as the second
// point in "1.2.3".
std::optional<Decimal> Decimal::parse(std::string_view raw_text) {
    const std::string text = trim_unicode(raw_text);
    std::size_t position = 0;
    Decimal result;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        result.negative_ = text[position] == '-';
        ++position;
    }

    const std::string word = to_lower_ascii(std::string_view(text).substr(position));
    if (word == "inf" || word == "infinity") {
        result.kind_ = Kind::INFINITE;
        return result;
    }
    if (word == "nan") {
        result.kind_ = Kind::NOT_A_NUMBER;
        // A sign before "nan" is accepted but not kept.
        result.negative_ = false;
        return result;
    }

    std::string digits;
    std::size_t fraction_digits = 0;
    bool seen_point = false;
    // Collects the digits without the point and counts those behind it: "12.50" gives "1250" with
    // two fraction digits.
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (is_ascii_digit(c)) {
            digits.push_back(c);
            if (seen_point) ++fraction_digits;
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    // Catches empty text, a lone sign and a lone point.
    if (digits.empty()) return std::nullopt;

    std::int64_t exponent = 0;
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        bool negative_exponent = false;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            negative_exponent = text[position] == '-';
            ++position;
        }
        const std::size_t exponent_start = position;
        for (; position < text.size() && is_ascii_digit(text[position]); ++position) {
            // Stops growing once the limit is reached, so the value stays below ten times the
            // limit and cannot overflow, while the remaining digits are still consumed.
            if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (text[position] - '0');
        }
        // An "e" needs at least one digit after it: "1e" and "1e+" are refused.
        if (position == exponent_start) return std::nullopt;
        if (exponent > EXPONENT_LIMIT) exponent = EXPONENT_LIMIT;
        if (negative_exponent) exponent = -exponent;
    }
    if (position != text.size()) return std::nullopt;

    result.digits_ = std::move(digits);
    // Each fraction digit lowers the exponent by one: "1.25e1" is held as 125 with exponent 1 - 2
    // = -1, which is 12.5.
    result.exponent_ = exponent - static_cast<std::int64_t>(fraction_digits);
    result.normalize();
    return result;
}

Decimal Decimal::from_scaled(std::int64_t units, int places) {
    Decimal result;
    result.negative_ = units < 0;
    // The magnitude as unsigned, so that the smallest 64-bit value has one too.
    const std::uint64_t magnitude = result.negative_ ? 0 - static_cast<std::uint64_t>(units)
                                                     : static_cast<std::uint64_t>(units);
    result.digits_ = std::to_string(magnitude);
    result.exponent_ = -static_cast<std::int64_t>(places);
    result.normalize();
    return result;
}

// For digits "00120" and exponent -2, the leading zeros simply go, the trailing one raises the
// exponent, and "12" with exponent -1 remains: 1.2.
void Decimal::normalize() {
    const std::size_t first = digits_.find_first_not_of('0');
    // Zero gets one form without a sign, so "-0.00" equals "0" and sign() gives 0.
    if (first == std::string::npos) {
        digits_.clear();
        exponent_ = 0;
        negative_ = false;
        return;
    }
    digits_.erase(0, first);
    const std::size_t last = digits_.find_last_not_of('0');
    // Must be computed before the erase below, while the length still includes the trailing zeros.
    exponent_ += static_cast<std::int64_t>(digits_.size() - last - 1);
    digits_.erase(last + 1);
}

// An infinity also has empty digits, but is_zero requires a finite value, so infinities still
// report their sign.
int Decimal::sign() const {
    if (kind_ == Kind::NOT_A_NUMBER || is_zero()) return 0;
    return negative_ ? -1 : 1;
}

bool Decimal::is_integer() const { return is_finite() && (digits_.empty() || exponent_ >= 0); }

Decimal Decimal::rounded(int places) const {
    const std::int64_t target_exponent = -static_cast<std::int64_t>(places);
    // Nothing lies beyond the requested place, so the value is already exact there. Negative
    // places are allowed: -1 rounds to tens.
    if (!is_finite() || digits_.empty() || exponent_ >= target_exponent) return *this;

    const std::int64_t length = static_cast<std::int64_t>(digits_.size());
    // How many digits lie right of the rounding place. For 12.505 and two places, "12505" with
    // exponent -3 drops one digit; the 5 raises "1250" to "1251", giving 12.51.
    const std::int64_t dropped = target_exponent - exponent_;
    Decimal result;
    result.negative_ = negative_;
    result.exponent_ = target_exponent;
    // When all digits are dropped, the first still decides: 0.005 to two places becomes 0.01,
    // 0.004 becomes zero. If even more places are dropped, the value is below a tenth of a unit
    // and the digits stay empty.
    if (dropped <= length) {
        const auto kept_length = static_cast<std::size_t>(length - dropped);
        std::string kept = digits_.substr(0, kept_length);
        // The first dropped digit alone settles it, since 5 or more means at least half a unit.
        // The sign is kept apart, so -0.5 moves away from zero to -1.
        if (digits_[kept_length] >= '5') kept = increment_digits(std::move(kept));
        result.digits_ = std::move(kept);
    }
    // Needed again because a carry can leave trailing zeros, and because a negative value rounded
    // to nothing must lose its sign.
    result.normalize();
    return result;
}

std::optional<std::int64_t> Decimal::to_scaled_integer(int places) const {
    if (!is_finite()) return std::nullopt;
    const Decimal whole = rounded(places);
    if (whole.digits_.empty()) return 0;

    // Zeros to append to the digits: 12.5 with two places is "125" with exponent -1, so the shift
    // is 1 and the result 1250.
    const std::int64_t shift = whole.exponent_ + places;
    // Testing the shift before adding it to the length stops huge exponents such as 1e1000000
    // here, ahead of the multiplying loop.
    if (shift < 0 || shift > static_cast<std::int64_t>(MAX_INT64_DIGITS)) return std::nullopt;
    const std::size_t length = whole.digits_.size() + static_cast<std::size_t>(shift);
    if (length > MAX_INT64_DIGITS) return std::nullopt;

    // At most 19 digits: the magnitude fits an unsigned 64-bit value without overflow.
    std::uint64_t magnitude = 0;
    for (const char digit : whole.digits_) magnitude = magnitude * 10 + (digit - '0');
    for (std::int64_t step = 0; step < shift; ++step) magnitude *= 10;
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return whole.negative_ ? -value : value;
}

std::string Decimal::to_plain_text() const {
    if (kind_ == Kind::NOT_A_NUMBER) return "NaN";
    if (kind_ == Kind::INFINITE) return negative_ ? "-Infinity" : "Infinity";
    if (digits_.empty()) return "0";
    std::string text = negative_ ? "-" : "";
    const auto length = static_cast<std::int64_t>(digits_.size());
    // The exponent becomes that many zeros: "12" with exponent 2 prints as "1200".
    if (exponent_ >= 0) {
        text += digits_;
        text.append(static_cast<std::size_t>(exponent_), '0');
        return text;
    }
    // Digits before the point: "125" with exponent -1 leaves 2, so "12.5". Zero or less means the
    // number starts with "0.".
    const std::int64_t whole_digits = length + exponent_;
    if (whole_digits > 0) {
        text += digits_.substr(0, static_cast<std::size_t>(whole_digits));
        text += '.';
        text += digits_.substr(static_cast<std::size_t>(whole_digits));
        return text;
    }
    text += "0.";
    // Fills the gap between point and first digit: "5" with exponent -2 gives -1, so one zero and
    // "0.05".
    text.append(static_cast<std::size_t>(-whole_digits), '0');
    text += digits_;
    return text;
}

}  // namespace kontavia
