/*
 * Turns the text of a year into an int, telling apart text that is no whole number from a number
 * outside the allowed range, each with its own message.
 */
#include "kontavia/reports/report_year.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

// Significant digits beyond this are far outside every allowed year; they need not be read.
constexpr std::size_t MAX_YEAR_DIGITS = 9;

[[noreturn]] void out_of_range() {
    throw AccountingError("Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs.");
}

}  // namespace

int checked_report_year(std::string_view text, int current_year) {
    const std::string trimmed = trim_unicode(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw AccountingError("Bitte ein gültiges Geschäftsjahr angeben.");
    }
    // For "000" the search returns npos, and std::min limits the removal to the whole text. The
    // year then reads as 0 and fails the range check.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // A signed number is well formed, so "-2025" gets the range message, not the format message.
    if (negative || digits.size() > MAX_YEAR_DIGITS) out_of_range();
    std::int64_t year = 0;
    for (char digit : digits) year = year * 10 + (digit - '0');
    // Widening before adding 1 avoids overflow for the largest int.
    if (year < FIRST_REPORT_YEAR || year > std::int64_t{current_year} + 1) out_of_range();
    return static_cast<int>(year);
}

}  // namespace kontavia
