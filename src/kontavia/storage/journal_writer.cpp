/*
 * Appends a journal entry to the hash chain and stores it with its lines. The last link is read
 * from the database for each entry, so several entries written in one transaction chain onto each
 * other. The hash is computed from the values in memory before any row is inserted, because number
 * and hash go into the entry row itself. Nothing here commits or rolls back: when an insert throws
 * halfway, the caller's rollback has to remove the partial entry.
 */
#include "kontavia/storage/journal_writer.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>

#include "kontavia/booking/journal_chain.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {
namespace {

constexpr const char* SELECT_LAST_LINK =
    "SELECT sequence_number, entry_hash FROM journal_entries "
    "WHERE sequence_number IS NOT NULL ORDER BY sequence_number DESC LIMIT 1";

// Mirrors bind_text_or_null() for the hash: an empty id is hashed as absent, just as the
// verification later reads the stored NULL. The view points into `value`, which must outlive it.
std::optional<std::string_view> text_or_null(const std::string& value) {
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

JournalChainLink last_journal_chain_link(SQLite::Database& db) {
    const ReusedStatement query(db, SELECT_LAST_LINK);
    // Number 0 makes the first entry number 1, where the verification starts counting.
    if (!query->executeStep()) return {0, std::string(JOURNAL_CHAIN_GENESIS_HASH)};
    return {query->getColumn(0).getInt64(), query->getColumn(1).getString()};
}

JournalChainLink insert_journal_entry(SQLite::Database& db, const JournalEntryRow& entry,
                                      const std::vector<BookingLine>& lines) {
    // A deferred transaction that has only read so far is refused too. The check precedes reading
    // the last link, which could otherwise be outdated by the time of the insert.
    if (sqlite3_txn_state(db.getHandle(), "main") != SQLITE_TXN_WRITE) {
        throw std::logic_error("journal entries are written under the write lock only");
    }
    const JournalChainLink previous = last_journal_chain_link(db);
    JournalChainHasher hasher;
    hasher.begin(previous.entry_hash, previous.sequence_number + 1,
                 {entry.id, text_or_null(entry.invoice_id), entry.entry_kind, entry.entry_date,
                  entry.reference, entry.description, text_or_null(entry.created_by_user_id),
                  entry.created_at});
    for (const auto& line : lines) {
        hasher.add_line({line.account_code, line.debit_cents, line.credit_cents, line.description});
    }
    // After last number 41, the entry takes 42, the same value given to begin().
    JournalChainLink link{previous.sequence_number + 1, hasher.finish()};

    const ReusedStatement reused_entry(
        db,
        "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
        "description, created_by_user_id, created_at, sequence_number, entry_hash) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    SQLite::Statement& insert_entry = *reused_entry;
    insert_entry.bind(1, entry.id);
    bind_text_or_null(insert_entry, 2, entry.invoice_id);
    insert_entry.bind(3, entry.entry_kind);
    insert_entry.bind(4, entry.entry_date);
    insert_entry.bind(5, entry.reference);
    insert_entry.bind(6, entry.description);
    bind_text_or_null(insert_entry, 7, entry.created_by_user_id);
    insert_entry.bind(8, entry.created_at);
    insert_entry.bind(9, link.sequence_number);
    insert_entry.bind(10, link.entry_hash);
    insert_entry.exec();

    const ReusedStatement reused_line(db,
                                      "INSERT INTO journal_lines (journal_entry_id, account_code, "
                                      "debit_cents, credit_cents, description) "
                                      "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement& insert_line = *reused_line;
    // Must run in the order hashed above, since the verification hashes lines by ascending id.
    for (const auto& line : lines) {
        insert_line.reset();
        insert_line.bind(1, entry.id);
        insert_line.bind(2, line.account_code);
        insert_line.bind(3, static_cast<std::int64_t>(line.debit_cents));
        insert_line.bind(4, static_cast<std::int64_t>(line.credit_cents));
        insert_line.bind(5, line.description);
        insert_line.exec();
    }
    return link;
}

}  // namespace kontavia
