/*
 * Runs the SQL behind the annual closing on a connection opened by the caller: it sums the ledger
 * for a draft, and reads and inserts the row that locks a finalized year. The closing store asks
 * for the stored row first and reads the sums only when there is none; finalizing then looks up
 * the user's name and inserts the row on the same connection. No function here starts a
 * transaction, so the statements of one draft see the same ledger state only if the caller holds
 * one around them.
 */
#include "kontavia/storage/year_end_ledger.h"

#include "kontavia/pdf/display_format.h"
#include "kontavia/storage/year_end_sql.h"

namespace kontavia {

namespace {

// Keeps NULL apart from an empty text, which getString alone would not do.
std::optional<std::string> optional_text(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getString();
}

// The trimmed "first last" of a user row's two name columns, empty parts left out.
std::string full_name(SQLite::Statement& query, int first_column) {
    // When the LEFT JOIN finds no user, both columns are NULL and read as empty texts, so the name
    // comes out empty.
    return pdf::contact_name(query.getColumn(first_column).getString(),
                             query.getColumn(first_column + 1).getString());
}

}  // namespace

ClosingLedgerSums read_closing_ledger_sums(SQLite::Database& db, int year) {
    ClosingLedgerSums sums;
    sums.year = year;
    const std::string period_start = closing_period_start(year);
    const std::string period_end = closing_period_end(year);

    SQLite::Statement balances(db, year_end_sql::ACCOUNT_BALANCES);
    balances.bind(1, period_start);
    balances.bind(2, period_end);
    while (balances.executeStep()) {
        AccountSums cumulative{balances.getColumn(0).getString(), balances.getColumn(1).getString(),
                               balances.getColumn(2).getString(), balances.getColumn(3).getInt64(),
                               balances.getColumn(4).getInt64()};
        // The copy keeps code, name and category and must be taken before the move below. With 500
        // debit up to the period end, 200 of it in the year, the lists hold 500 and 200 at the
        // same index; an account booked only in earlier years gets zeros here.
        AccountSums in_year = cumulative;
        in_year.debit_cents = balances.getColumn(5).getInt64();
        in_year.credit_cents = balances.getColumn(6).getInt64();
        sums.cumulative_accounts.push_back(std::move(cumulative));
        sums.year_accounts.push_back(std::move(in_year));
    }

    SQLite::Statement entries(db, year_end_sql::PERIOD_ENTRIES);
    entries.bind(1, period_start);
    entries.bind(2, period_end);
    // An aggregate without GROUP BY yields one row even on an empty ledger, so the step needs no
    // check: the count is 0 and both dates become nullopt.
    entries.executeStep();
    sums.entry_count = entries.getColumn(0).getInt64();
    sums.first_entry_date = optional_text(entries.getColumn(1));
    sums.last_entry_date = optional_text(entries.getColumn(2));

    SQLite::Statement invoices(db, year_end_sql::INVOICE_COUNT);
    invoices.bind(1, period_start);
    invoices.bind(2, period_end);
    invoices.executeStep();
    sums.invoice_count = invoices.getColumn(0).getInt64();

    // Takes no period: the prefixes come from the whole ledger, so other years show up too.
    SQLite::Statement years(db, year_end_sql::ENTRY_YEAR_PREFIXES);
    while (years.executeStep()) {
        if (!years.getColumn(0).isNull()) sums.entry_year_prefixes.push_back(years.getColumn(0));
    }
    return sums;
}

std::optional<StoredClosingRow> find_stored_closing(SQLite::Database& db, std::int64_t year) {
    // The LEFT JOIN matters: an inner join would drop the closing of a deleted user, and the
    // locked year would look open.
    SQLite::Statement query(db,
                            "SELECT c.snapshot_json, c.snapshot_sha256, c.finalized_by_user_id, "
                            "c.finalized_at, u.first_name, u.last_name "
                            "FROM annual_closings c "
                            "LEFT JOIN users u ON u.id = c.finalized_by_user_id "
                            "WHERE c.fiscal_year = ?");
    query.bind(1, year);
    if (!query.executeStep()) return std::nullopt;
    return StoredClosingRow{query.getColumn(0).getString(), query.getColumn(1).getString(),
                            optional_text(query.getColumn(2)), query.getColumn(3).getString(),
                            full_name(query, 4)};
}

// finalized_by_name is not stored; reading joins the user's current name instead. A second row for
// the year makes exec throw.
void insert_stored_closing(SQLite::Database& db, int year, const StoredClosingRow& row) {
    SQLite::Statement insert(db,
                             "INSERT INTO annual_closings (fiscal_year, status, snapshot_json, "
                             "snapshot_sha256, finalized_by_user_id, finalized_at) "
                             "VALUES (?, 'finalized', ?, ?, ?, ?)");
    insert.bind(1, year);
    insert.bind(2, row.snapshot_json);
    insert.bind(3, row.snapshot_sha256);
    if (row.finalized_by_user_id) {
        insert.bind(4, *row.finalized_by_user_id);
    } else {
        // Binding without a value stores NULL.
        insert.bind(4);
    }
    insert.bind(5, row.finalized_at);
    insert.exec();
}

std::optional<std::string> find_user_full_name(SQLite::Database& db, const std::string& user_id) {
    SQLite::Statement query(db, "SELECT first_name, last_name FROM users WHERE id = ?");
    query.bind(1, user_id);
    if (!query.executeStep()) return std::nullopt;
    return full_name(query, 0);
}

}  // namespace kontavia
