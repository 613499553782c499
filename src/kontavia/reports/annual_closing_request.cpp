/*
 * Reads fiscal years from request values and checks them against the allowed range, throwing on
 * failure. JSON strings go through the text reader, so both overloads cap at the same magnitude.
 * The range checks are separate calls, because they need the current year from the caller.
 */
#include "kontavia/reports/annual_closing_request.h"

#include <algorithm>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// Whole numbers beyond this magnitude are read as this value: far outside every valid year.
constexpr std::int64_t YEAR_MAGNITUDE_LIMIT = 1'000'000'000;

[[noreturn]] void invalid_year() {
    throw AccountingError("Bitte ein gültiges Geschäftsjahr angeben.");
}

}  // namespace

std::int64_t read_fiscal_year(std::string_view text) {
    const std::string trimmed = trim_unicode(text);
    std::string_view digits(trimmed);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        invalid_year();
    }
    std::int64_t magnitude = 0;
    for (char c : digits) {
        // Capping at each step keeps the product near ten billion at most, so no length of input
        // overflows: "99999999999" ends as 1000000000.
        magnitude = std::min(YEAR_MAGNITUDE_LIMIT, magnitude * 10 + (c - '0'));
    }
    return negative ? -magnitude : magnitude;
}

std::int64_t read_fiscal_year(const boost::json::value& value) {
    if (value.is_int64()) {
        return std::clamp(value.get_int64(), -YEAR_MAGNITUDE_LIMIT, YEAR_MAGNITUDE_LIMIT);
    }
    // Boost.JSON's parser uses uint64 only for numbers above the int64 range, so the limit stands
    // for them.
    if (value.is_uint64()) return YEAR_MAGNITUDE_LIMIT;
    // A fraction, a flag, null and containers are no whole number; their text never is one.
    if (!value.is_string()) invalid_year();
    return read_fiscal_year(std::string_view(value.get_string()));
}

FinalizeClosingRequest read_finalize_closing_request(const boost::json::object& body) {
    if (!boolean_flag(body, "confirmed")) {
        throw AccountingError(
            "Bitte das endgültige Sperren des Geschäftsjahres ausdrücklich bestätigen.");
    }
    const boost::json::value* year = body.if_contains("year");
    // A missing year is passed on as JSON null, which ends in the same error as an invalid one.
    return FinalizeClosingRequest{read_fiscal_year(year ? *year : boost::json::value())};
}

void check_closing_year_range(std::int64_t year, int current_year) {
    // Widened before adding, so current_year + 1 cannot overflow int.
    if (year < FIRST_CLOSING_YEAR || year > static_cast<std::int64_t>(current_year) + 1) {
        throw AccountingError("Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs.");
    }
}

void check_year_not_future(std::int64_t year, int current_year) {
    // Stricter than the range check: with current_year 2025, the year 2026 passes there but fails
    // here.
    if (year > current_year) {
        throw AccountingError("Ein zukünftiges Geschäftsjahr kann nicht abgeschlossen werden.");
    }
}

}  // namespace kontavia
