/*
 * Turns free-form spreadsheet cells into an ISO date, a cent amount or a tax rate. Dates are
 * matched against fixed digit shapes by digit_parts and then checked against the calendar by
 * real_date; amounts go through the decimal parser and are scaled to whole cents; tax rates are
 * found by scanning runs of digits. The three readers share no state and report failure as
 * nullopt.
 */
#include "kontavia/exchange/cell_readers.h"

#include <array>
#include <limits>
#include <vector>

#include "kontavia/core/dates.h"
#include "kontavia/core/money.h"

namespace kontavia::exchange {
namespace {

constexpr int TWO_DIGIT_PIVOT = 69;  // 69–99 are 1969–1999, 00–68 are 2000–2068
constexpr int CENTURY_1900 = 1900;
constexpr int CENTURY_2000 = 2000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of `cell` between `separator`s when there are exactly three, each made of digits
// with the given lengths (minimum and maximum); empty otherwise.
std::vector<int> digit_parts(std::string_view cell, char separator,
                             const std::array<std::pair<std::size_t, std::size_t>, 3>& lengths) {
    std::vector<int> parts;
    std::size_t start = 0;
    for (std::size_t index = 0; index < 3; ++index) {
        // The last part runs to the end of the cell, so a further separator lands inside it and
        // fails the length or digit test.
        const std::size_t end = index < 2 ? cell.find(separator, start) : cell.size();
        if (end == std::string_view::npos) return {};
        const std::string_view part = cell.substr(start, end - start);
        // The length limit also bounds the number: the callers allow at most four digits, so
        // `value` stays below 10000.
        if (part.size() < lengths[index].first || part.size() > lengths[index].second) return {};
        int value = 0;
        for (const char c : part) {
            if (!is_digit(c)) return {};
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        start = end + 1;
    }
    return parts;
}

std::optional<std::string> real_date(int year, int month, int day) {
    // The month is checked before days_in_month is asked about it.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
        return std::nullopt;
    }
    return format_iso_date(CalendarDate{year, month, day});
}

}  // namespace

std::optional<std::string> parse_import_date(std::string_view cell) {
    using Lengths = std::array<std::pair<std::size_t, std::size_t>, 3>;
    constexpr Lengths ISO{{{4, 4}, {1, 2}, {1, 2}}};
    constexpr Lengths DAY_FIRST{{{1, 2}, {1, 2}, {4, 4}}};
    constexpr Lengths SHORT_YEAR{{{1, 2}, {1, 2}, {2, 2}}};

    // The first shape that fits is final: "31.02.2024" fits day-first, fails in real_date and
    // gives nullopt without trying other shapes. ISO and day-first cannot both fit, as one needs
    // four digits in front and the other allows two.
    if (auto parts = digit_parts(cell, '-', ISO); !parts.empty()) {
        return real_date(parts[0], parts[1], parts[2]);
    }
    for (const char separator : {'.', '/', '-'}) {
        if (auto parts = digit_parts(cell, separator, DAY_FIRST); !parts.empty()) {
            return real_date(parts[2], parts[1], parts[0]);
        }
    }
    if (auto parts = digit_parts(cell, '.', SHORT_YEAR); !parts.empty()) {
        const int year = parts[2] + (parts[2] >= TWO_DIGIT_PIVOT ? CENTURY_1900 : CENTURY_2000);
        return real_date(year, parts[1], parts[0]);
    }
    return std::nullopt;
}

std::optional<std::int64_t> parse_import_amount(std::string_view cell) {
    const auto amount = parse_grouped_amount(cell);
    if (!amount || !amount->is_finite() || amount->significant_digits() > MAX_SIGNIFICANT_DIGITS) {
        return std::nullopt;
    }
    const auto cents = amount->to_scaled_integer(CENT_PLACES);
    // The smallest int64 value has no positive counterpart, so negating it below would overflow.
    if (!cents || *cents == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return *cents < 0 ? -*cents : *cents;
}

std::optional<int> parse_import_tax_rate(std::string_view cell) {
    std::size_t i = 0;
    while (i < cell.size()) {
        if (!is_digit(cell[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < cell.size() && is_digit(cell[i])) ++i;
        const std::string_view run = cell.substr(start, i - start);
        // Runs are compared as text, so "07" differs from "7". A run that matches nothing is
        // skipped and the scan goes on: "A3 19 %" passes over "3" and gives 19.
        if (run == "0") return 0;
        if (run == "7") return 7;
        if (run == "19") return 19;
    }
    return std::nullopt;
}

}  // namespace kontavia::exchange
