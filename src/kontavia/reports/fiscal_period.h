// The period of a ledger view: a whole fiscal year (`year=2026`) or any span of days inside one
// fiscal year (`from=2026-03-01&to=2026-03-31`). Fiscal years are calendar years. Pure and
// thread-safe.
//
//   std::optional<FiscalPeriod> period = read_fiscal_period("2026", "", "");
//   period->from;          // 2026-01-01
//   period->year_start();  // 2026-01-01, where revenue and expense accounts start at zero
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kontavia/core/dates.h"

namespace kontavia {

struct FiscalPeriod {
    CalendarDate from;
    CalendarDate to;
    // Set when the period was asked for as a whole fiscal year.
    std::optional<int> year;

    // The first day of the fiscal year the period lies in.
    [[nodiscard]] CalendarDate year_start() const { return {from.year, 1, 1}; }
};

// Reads the query values `year`, `from` and `to` (each empty when absent). All empty: nullopt,
// the view over all time. Otherwise either a year (a whole number 2000 to 9999, blanks around it
// allowed) or both dates ("YYYY-MM-DD", `to` not before `from`, both in one fiscal year), each
// failure an AccountingError naming what is wrong:
//   "Bitte entweder ein Geschäftsjahr oder einen Zeitraum angeben."
//   "Bitte ein gültiges Geschäftsjahr angeben."
//   "Bitte Beginn und Ende des Zeitraums angeben."
//   "Der Beginn des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT)."
//   "Das Ende des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT)."
//   "Das Ende des Zeitraums liegt vor seinem Beginn."
//   "Der Zeitraum muss innerhalb eines Geschäftsjahres liegen."
[[nodiscard]] std::optional<FiscalPeriod> read_fiscal_period(std::string_view year,
                                                             std::string_view from,
                                                             std::string_view to);

}  // namespace kontavia
