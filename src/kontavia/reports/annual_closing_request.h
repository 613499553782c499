// The fiscal year values of the annual closing requests, read once at the route boundary: the
// year of a query or body, the finalization body, and the checks of a year against the range a
// closing may be read or finalized in. Failures throw AccountingError with the German message.
// Pure and thread-safe.
//
//   std::int64_t year = read_fiscal_year(" 2025 ");                  // 2025
//   FinalizeClosingRequest request = read_finalize_closing_request(body);
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <string_view>

namespace kontavia {

inline constexpr int FIRST_CLOSING_YEAR = 2000;

// The fiscal year of a request value: an integer, or a text holding one (blanks around it
// allowed). A whole number too large for the year range reads as a value beyond it. Throws
// AccountingError "Bitte ein gültiges Geschäftsjahr angeben." for anything else.
[[nodiscard]] std::int64_t read_fiscal_year(const boost::json::value& value);
[[nodiscard]] std::int64_t read_fiscal_year(std::string_view text);

// The body of a finalization request, read once at the route boundary.
struct FinalizeClosingRequest {
    std::int64_t year = 0;  // a whole number, not yet checked against the year range
};

// Reads `confirmed` by the flag rule (false fails with "Bitte das endgültige Sperren des
// Geschäftsjahres ausdrücklich bestätigen.") and then `year` with read_fiscal_year.
[[nodiscard]] FinalizeClosingRequest read_finalize_closing_request(const boost::json::object& body);

// Throws AccountingError "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs." unless
// FIRST_CLOSING_YEAR <= year <= current_year + 1.
void check_closing_year_range(std::int64_t year, int current_year);

// Throws AccountingError "Ein zukünftiges Geschäftsjahr kann nicht abgeschlossen werden." when
// year > current_year.
void check_year_not_future(std::int64_t year, int current_year);

}  // namespace kontavia
