// The period lock: no booking may fall into a fiscal year whose annual closing has been
// finalized. Owned by the year-end area; every booking operation (invoices, payments,
// acquisitions, pools) calls it inside its own transaction. Stateless; thread-safe.
//
//   assert_period_open(db, "2024-12-31");   // throws when 2024 is closed
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string_view>

namespace kontavia {

// Fails when the fiscal year (calendar year) of `booking_date` has been finalized ("Das
// Geschäftsjahr {year} wurde bereits abgeschlossen. Für diesen Zeitraum sind keine neuen
// Buchungen mehr zulässig."), and with "Das Buchungsdatum ist ungültig." when the date does not
// parse. Runs on the caller's connection and transaction. Throws AccountingError.
void assert_period_open(SQLite::Database& db, std::string_view booking_date);

}  // namespace kontavia
