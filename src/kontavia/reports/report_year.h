// The fiscal year of a report request (BWA, business calculations): a whole number, written as
// digits with an optional sign and surrounding white space, from FIRST_REPORT_YEAR to the year
// after the current one. Pure and thread-safe.
//
//   checked_report_year(" 2025 ", 2025);   // 2025
//   checked_report_year("abc", 2025);      // AccountingError "Bitte ein gültiges Geschäftsjahr
//                                          // angeben."
//   checked_report_year("2027", 2025);     // AccountingError "Das Geschäftsjahr liegt außerhalb
//                                          // des zulässigen Bereichs."
#pragma once

#include <string_view>

namespace kontavia {

inline constexpr int FIRST_REPORT_YEAR = 2000;

// The year of `text`, checked against `current_year` (the local calendar year). Throws
// AccountingError with the German message for a text that is no whole number and for a year
// outside the range.
[[nodiscard]] int checked_report_year(std::string_view text, int current_year);

}  // namespace kontavia
