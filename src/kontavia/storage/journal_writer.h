// Writing one journal entry with its lines, shared by invoice posting, payments, free bookings
// and opening balances. Runs on the
// caller's connection inside the caller's write transaction; the lines are inserted in their
// order, so ascending line ids keep the booking order. Not thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <vector>

#include "kontavia/booking/booking_proposal.h"

namespace kontavia {

struct JournalEntryRow {
    std::string id;
    std::string invoice_id;  // empty: stored as null (free bookings, opening balances)
    // 'invoice', 'payment', 'booking', 'reversal' or 'opening_balance'
    std::string entry_kind;
    std::string entry_date;
    std::string reference;
    std::string description;
    std::string created_by_user_id;  // empty: stored as null
    std::string created_at;
};

void insert_journal_entry(SQLite::Database& db, const JournalEntryRow& entry,
                          const std::vector<BookingLine>& lines);

}  // namespace kontavia
