// The chart of accounts as the bookings change it: adding an account (from the built-in SKR03
// catalogue or the user's own), the catalogue with each account's place in the chart, the annual
// closing and the BWA, and the one function every booking area calls when a booking needs a
// catalogue account that the chart does not hold yet. A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   AccountsStore(repository).add_account(read_account_request(body));
//   // inside a booking's own write transaction:
//   if (!ensure_catalogue_account_in_chart(db, "8125")) throw AccountingError("…");
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <map>
#include <string>
#include <string_view>

#include "kontavia/booking/account_request.h"
#include "kontavia/booking/free_booking.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

// True when the chart holds `code` afterwards: it held it already, or `code` is a catalogue
// account and has just been inserted with its catalogue fields. False when neither knows the
// code. Runs on the caller's connection inside the caller's write transaction; one lookup, and
// one insert when the account joins the chart.
[[nodiscard]] bool ensure_catalogue_account_in_chart(SQLite::Database& db, std::string_view code);

// The whole chart by code, as the booking rules read it (one query).
[[nodiscard]] std::map<std::string, BookingAccount, std::less<>> read_chart(SQLite::Database& db);

class AccountsStore {
  public:
    explicit AccountsStore(AccountingRepository& database) : database_(database) {}

    // Inserts `account`; "Das Konto {code} ist bereits im Kontenplan." (AccountingError) when
    // the chart holds the code. Returns the stored record. The change log records the new
    // account's fields under `acting_user_id`.
    boost::json::object add_account(
        const ChartAccount& account,
        const std::optional<std::string>& acting_user_id = std::nullopt);

    // Every catalogue account by code: code, name, category, selectable, usage,
    // allowed_tax_rate, in_chart, closing_statement, closing_group, closing_group_order,
    // bwa_row and bwa_row_label (both null for balance-sheet accounts). Two queries' worth of
    // work: the chart codes once.
    boost::json::array catalogue() const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
