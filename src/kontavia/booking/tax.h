// Value-added tax: the supported rates, reading a rate from a payload and the tax of a net
// amount. Pure and thread-safe.
//
//   parse_tax_rate(boost::json::value("7,0"))   // 7
//   calculate_tax_cents(250, 7)                  // 18 (17.5 cents, half away from zero)
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstdint>

namespace kontavia {

// The only tax rates, whole percent, in this order.
inline constexpr std::array<int, 3> SUPPORTED_TAX_RATES = {0, 7, 19};
// The rate when a payload names none.
inline constexpr int DEFAULT_TAX_RATE = 19;

// Reads a whole-percent rate: the value as text with "," read as "."; no number fails with
// "Der Steuersatz ist ungültig." (null included), a number that is not a finite whole number
// with "Der Steuersatz muss 0, 7 oder 19 Prozent betragen.", and a whole number other than
// 0, 7 or 19 with "Unterstützt werden aktuell 0 %, 7 % und 19 %.". Throws AccountingError.
[[nodiscard]] int parse_tax_rate(const boost::json::value& value);
// parse_tax_rate of a value already read as text.
[[nodiscard]] int tax_rate_from_text(std::string_view text);

// net × rate ÷ 100 rounded to whole cents with halves away from zero, exactly. For rates up to
// 100 the tax never exceeds the net amount in magnitude; a result outside 64 bits (only possible
// with larger rates) throws std::bad_optional_access.
[[nodiscard]] std::int64_t calculate_tax_cents(std::int64_t net_cents, int tax_rate);

}  // namespace kontavia
