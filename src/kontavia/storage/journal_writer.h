// Writing one journal entry with its lines: the one place that writes journal entries, shared
// by every posting (invoices, payments, free bookings, their reversals, opening balances and
// every booking added later). Runs on the caller's connection inside the caller's write
// transaction.
//
// Each entry is linked into the journal's hash chain (booking/journal_chain.h) as it is
// written: it gets the next sequence number after the last chained entry and the SHA-256 over
// its content, its lines in their order and the previous entry's hash. The caller's transaction
// must hold the write lock before the entry is written (BEGIN IMMEDIATE, or an earlier write in
// the same transaction), so that two concurrent postings can never read the same last link:
// insert_journal_entry() refuses to run otherwise (std::logic_error, a programming error), and
// the unique index on the sequence number would refuse a fork anyway.
//
//   SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
//   insert_journal_entry(db, {entry_id, invoice_id, "payment", date, reference, text,
//                             user_id, created_at}, lines);
//   transaction.commit();
//
// The lines are inserted in their order, so ascending line ids keep the booking order (and the
// order the hash covers). Not thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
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

// The place an entry took in the hash chain.
struct JournalChainLink {
    std::int64_t sequence_number = 0;
    std::string entry_hash;
};

JournalChainLink insert_journal_entry(SQLite::Database& db, const JournalEntryRow& entry,
                                      const std::vector<BookingLine>& lines);

// The last link of the chain: sequence number 0 and the genesis hash for an empty chain.
JournalChainLink last_journal_chain_link(SQLite::Database& db);

}  // namespace kontavia
