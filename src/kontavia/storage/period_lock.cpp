/*
 * Reduces a booking date to its calendar year and refuses it when annual_closings has a row for
 * that year: 2024-12-31 and 2024-01-01 both fail once 2024 is there. The row's presence alone
 * decides; no column of it is evaluated.
 */
#include "kontavia/storage/period_lock.h"

#include <string>

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

void assert_period_open(SQLite::Database& db, std::string_view booking_date) {
    const auto date = parse_iso_date(booking_date);
    if (!date) throw AccountingError("Das Buchungsdatum ist ungültig.");
    const ReusedStatement query(db, "SELECT 1 FROM annual_closings WHERE fiscal_year = ?");
    query->bind(1, date->year);
    if (query->executeStep()) {
        throw AccountingError("Das Geschäftsjahr " + std::to_string(date->year) +
                              " wurde bereits abgeschlossen. Für diesen Zeitraum sind keine neuen "
                              "Buchungen mehr zulässig.");
    }
}

}  // namespace kontavia
