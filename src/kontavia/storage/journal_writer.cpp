#include "kontavia/storage/journal_writer.h"

#include "kontavia/storage/statement_binding.h"

namespace kontavia {

void insert_journal_entry(SQLite::Database& db, const JournalEntryRow& entry,
                          const std::vector<BookingLine>& lines) {
    SQLite::Statement insert_entry(
        db,
        "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
        "description, created_by_user_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert_entry.bind(1, entry.id);
    bind_text_or_null(insert_entry, 2, entry.invoice_id);
    insert_entry.bind(3, entry.entry_kind);
    insert_entry.bind(4, entry.entry_date);
    insert_entry.bind(5, entry.reference);
    insert_entry.bind(6, entry.description);
    bind_text_or_null(insert_entry, 7, entry.created_by_user_id);
    insert_entry.bind(8, entry.created_at);
    insert_entry.exec();

    SQLite::Statement insert_line(db,
                                  "INSERT INTO journal_lines (journal_entry_id, account_code, "
                                  "debit_cents, credit_cents, description) VALUES (?, ?, ?, ?, ?)");
    for (const auto& line : lines) {
        insert_line.reset();
        insert_line.bind(1, entry.id);
        insert_line.bind(2, line.account_code);
        insert_line.bind(3, static_cast<std::int64_t>(line.debit_cents));
        insert_line.bind(4, static_cast<std::int64_t>(line.credit_cents));
        insert_line.bind(5, line.description);
        insert_line.exec();
    }
}

}  // namespace kontavia
