/*
 * Turns three query texts into one checked span of days. Blank texts count as absent, and which of
 * them remain decides between no period, a whole year and a pair of dates. The checks run in a
 * fixed order and the first failure ends the reading.
 */
#include "kontavia/reports/fiscal_period.h"

#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/reports/annual_closing_request.h"

namespace kontavia {

namespace {

constexpr int LAST_FISCAL_YEAR = 9999;
constexpr int DECEMBER = 12;
constexpr int LAST_DAY_OF_DECEMBER = 31;

CalendarDate read_period_date(std::string_view text, const char* message) {
    const std::optional<CalendarDate> date = parse_iso_date(trim_unicode(text));
    if (!date) throw AccountingError(message);
    return *date;
}

}  // namespace

std::optional<FiscalPeriod> read_fiscal_period(std::string_view year, std::string_view from,
                                               std::string_view to) {
    const bool has_year = !trim_unicode(year).empty();
    const bool has_from = !trim_unicode(from).empty();
    const bool has_to = !trim_unicode(to).empty();
    if (!has_year && !has_from && !has_to) return std::nullopt;
    if (has_year && (has_from || has_to)) {
        throw AccountingError("Bitte entweder ein Geschäftsjahr oder einen Zeitraum angeben.");
    }
    if (has_year) {
        const std::int64_t value = read_fiscal_year(year);
        // The range is checked on the 64-bit value, so the narrowing to int below cannot lose
        // digits.
        if (value < FIRST_CLOSING_YEAR || value > LAST_FISCAL_YEAR) {
            throw AccountingError("Bitte ein gültiges Geschäftsjahr angeben.");
        }
        const int whole_year = static_cast<int>(value);
        return FiscalPeriod{{whole_year, 1, 1},
                            {whole_year, DECEMBER, LAST_DAY_OF_DECEMBER},
                            whole_year};
    }
    // Reached only with at least one date given, so this rejects a lone start or a lone end.
    if (!has_from || !has_to) throw AccountingError("Bitte Beginn und Ende des Zeitraums angeben.");
    const CalendarDate start = read_period_date(
        from, "Der Beginn des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT).");
    const CalendarDate end = read_period_date(
        to, "Das Ende des Zeitraums ist kein gültiges Datum (JJJJ-MM-TT).");
    if (end < start) throw AccountingError("Das Ende des Zeitraums liegt vor seinem Beginn.");
    // 2025-12-15 to 2026-01-15 fails here. One shared year lets year_start(), taken from the first
    // day, hold for the whole span.
    if (end.year != start.year) {
        throw AccountingError("Der Zeitraum muss innerhalb eines Geschäftsjahres liegen.");
    }
    // The year stays unset even when the dates span 1 January to 31 December.
    return FiscalPeriod{start, end, std::nullopt};
}

}  // namespace kontavia
