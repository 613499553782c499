// Decimal: a small exact decimal number for user-entered amounts, rates and quantities.
//
// A finite value is sign × digits × 10^exponent with the digits kept as text, so every decimal
// text is held exactly, whatever its length; no binary floating point is involved. Besides
// finite values a Decimal can be an infinity or NaN, because such texts ("NaN", "Infinity") must
// be recognised and refused by the callers rather than failing as syntax errors.
//
// Rounding is always to a number of decimal places with halves away from zero. Conversions to
// integers refuse what does not fit into 64 bits instead of wrapping.
//
//   auto amount = Decimal::parse(" 12.505 ");            // 12.505
//   amount->to_scaled_integer(2);                         // 1251 (cents)
//   Decimal::parse("1.25e1")->to_scaled_integer(2);       // 1250
//   Decimal::parse("1.234.56");                           // nullopt: not a number
//   Decimal::parse("NaN")->is_finite();                   // false
//
// Values are immutable; all functions are pure and thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

class Decimal {
  public:
    enum class Kind { FINITE, INFINITE, NOT_A_NUMBER };

    // Reads a decimal text: optional surrounding Unicode white space, an optional sign "+" or
    // "-", ASCII digits with at most one decimal point and at least one digit before or after it
    // (".5" and "5." are numbers, "." is not), and an optional exponent ("e" or "E", an optional
    // sign, digits). "Inf", "Infinity" and "NaN" (any letter case, optionally signed) give the
    // non-finite values. Anything else gives nullopt.
    [[nodiscard]] static std::optional<Decimal> parse(std::string_view text);

    // The value units × 10^-places ("from_scaled(1250, 2)" is 12.5).
    [[nodiscard]] static Decimal from_scaled(std::int64_t units, int places);

    Kind kind() const { return kind_; }
    bool is_finite() const { return kind_ == Kind::FINITE; }
    bool is_zero() const { return is_finite() && digits_.empty(); }
    // -1, 0 or 1; NaN counts as 0.
    int sign() const;
    // True for a finite whole number ("19", "19.0", "1.9e1").
    bool is_integer() const;
    // Number of digits needed to write the finite value without leading or trailing zeros
    // (0 for zero): "0.0120" needs 2, "1200" needs 2.
    std::size_t significant_digits() const { return digits_.size(); }
    // Decimal places needed to write the finite value without trailing zeros: 0 for whole
    // numbers, 3 for "1.1250", 4 for "0.0005". Rounding to fewer places changes the value.
    std::int64_t decimal_places() const {
        return digits_.empty() || exponent_ >= 0 ? 0 : -exponent_;
    }

    // The value rounded to `places` decimal places, halves away from zero. Non-finite values are
    // returned unchanged.
    [[nodiscard]] Decimal rounded(int places) const;

    // The value × 10^places, rounded to a whole number with halves away from zero; nullopt for
    // non-finite values and for results outside the signed 64-bit range.
    [[nodiscard]] std::optional<std::int64_t> to_scaled_integer(int places) const;

    // The finite value as plain decimal text without exponent, leading or trailing zeros: "12.5",
    // "-0.05", "1200", "0". The text is as long as the value needs, so callers bound the
    // exponent of what they read. Non-finite values give "NaN", "Infinity" or "-Infinity".
    [[nodiscard]] std::string to_plain_text() const;

  private:
    Decimal() = default;
    // Removes leading and trailing zeros of the digits, keeping the value.
    void normalize();

    Kind kind_ = Kind::FINITE;
    bool negative_ = false;
    // ASCII digits without leading or trailing zeros; empty for zero.
    std::string digits_;
    std::int64_t exponent_ = 0;
};

}  // namespace kontavia
