// Free bookings, their reversals and the opening balances.
#include <map>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/bookings_store.h"
#include "kontavia/storage/chart_of_accounts.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/period_lock.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

// The order of the select list is a contract with read_booking_row, which reads the columns by
// position, 0 to 16. The reference comes from the journal entry, not from the booking row. The
// self join finds the booking that reverses this one; it is a LEFT JOIN so that a booking without
// a reversal still appears, with NULL in column 14. Callers append their own WHERE or ORDER BY.
constexpr const char* BOOKING_COLUMNS = R"sql(
SELECT b.id, b.booking_number, b.booking_kind, b.journal_entry_id, b.booking_date,
       b.debit_account_code, b.credit_account_code, b.amount_cents, b.tax_rate, b.tax_cents,
       b.description, e.reference, b.document_id, b.reverses_booking_id, r.id,
       b.created_by_user_id, b.created_at
FROM bookings b
JOIN journal_entries e ON e.id = b.journal_entry_id
LEFT JOIN bookings r ON r.reverses_booking_id = b.id
)sql";

// The lines of the entries that `entry_filter` (a condition on journal_entry_id) selects, with
// their account names, in line order.
constexpr const char* LINES_OF_ENTRIES = R"sql(
SELECT l.journal_entry_id, l.account_code, a.name, l.debit_cents, l.credit_cents, l.description
FROM journal_lines l JOIN accounts a ON a.code = l.account_code
WHERE l.journal_entry_id IN )sql";

// SQL NULL becomes nullopt, which keeps a missing value apart from an empty string.
std::optional<std::string> optional_column(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getString();
}

// Needs a BOOKING_COLUMNS query that already stands on a row. The record comes back without its
// lines; attach_lines adds them from a second query.
BookingRecord read_booking_row(SQLite::Statement& query) {
    BookingRecord record;
    record.id = query.getColumn(0).getString();
    record.booking_number = query.getColumn(1).getInt64();
    record.booking_kind = query.getColumn(2).getString();
    record.journal_entry_id = query.getColumn(3).getString();
    record.booking_date = query.getColumn(4).getString();
    record.debit_account_code = query.getColumn(5).getString();
    record.credit_account_code = query.getColumn(6).getString();
    record.amount_cents = query.getColumn(7).getInt64();
    record.tax_rate = query.getColumn(8).getInt();
    record.tax_cents = query.getColumn(9).getInt64();
    record.description = query.getColumn(10).getString();
    record.reference = query.getColumn(11).getString();
    record.document_id = optional_column(query.getColumn(12));
    record.reverses_booking_id = optional_column(query.getColumn(13));
    record.reversed_by_booking_id = optional_column(query.getColumn(14));
    record.created_by_user_id = optional_column(query.getColumn(15));
    record.created_at = query.getColumn(16).getString();
    return record;
}

// Reads the lines of `query` (LINES_OF_ENTRIES) into the records by their entry ids.
void attach_lines(SQLite::Statement& query, std::vector<BookingRecord*> records) {
    // One pass over the query serves a whole page of records, each found by its entry id. The
    // pointers lead into the caller's storage, which must not move while this runs.
    std::map<std::string, BookingRecord*, std::less<>> by_entry;
    for (BookingRecord* record : records) by_entry[record->journal_entry_id] = record;
    while (query.executeStep()) {
        const auto found = by_entry.find(query.getColumn(0).getString());
        if (found == by_entry.end()) continue;
        // Lines are appended in the order of the rows, so the query's ORDER BY l.id decides their
        // order, and a record that already had lines would keep them in front.
        found->second->lines.push_back(
            {{query.getColumn(1).getString(), query.getColumn(3).getInt64(),
              query.getColumn(4).getInt64(), query.getColumn(5).getString()},
             query.getColumn(2).getString()});
    }
}

// Runs on the caller's connection, so inside a transaction it sees the same state that the caller
// goes on to write on. An unknown id throws instead of giving an empty record.
BookingRecord load_booking(SQLite::Database& db, std::string_view id) {
    SQLite::Statement query(db, std::string(BOOKING_COLUMNS) + "WHERE b.id = ?");
    query.bind(1, std::string(id));
    if (!query.executeStep()) throw InvoiceNotFoundError("Die Buchung wurde nicht gefunden.");
    BookingRecord record = read_booking_row(query);
    // LINES_OF_ENTRIES ends in an open IN; the "(?)" completes it with a single entry id.
    SQLite::Statement lines(db, std::string(LINES_OF_ENTRIES) + "(?) ORDER BY l.id");
    lines.bind(1, record.journal_entry_id);
    attach_lines(lines, {&record});
    return record;
}

// The account `code` of the chart, taken from the catalogue into the chart when needed.
BookingAccount chart_account(SQLite::Database& db,
                             std::map<std::string, BookingAccount, std::less<>>& chart,
                             const std::string& code, const std::string& missing_message) {
    // The result is a copy, because a later call may replace the whole map. `chart` is updated in
    // place, so a catalogue account added for the debit side is already found when the credit side
    // asks for it.
    const auto found = chart.find(code);
    if (found != chart.end()) return found->second;
    if (!ensure_catalogue_account_in_chart(db, code)) throw AccountingError(missing_message);
    chart = read_chart(db);
    return chart.at(code);
}

// Every account of `lines` in the chart (the tax accounts of a § 13b purchase join it here).
void ensure_line_accounts(SQLite::Database& db,
                          const std::map<std::string, BookingAccount, std::less<>>& chart,
                          const std::vector<BookingLine>& lines) {
    for (const BookingLine& line : lines) {
        if (chart.contains(line.account_code)) continue;
        // The requested accounts have passed chart_account by now, so an unknown code here comes
        // from the computed lines and not from the user's input; hence logic_error and not
        // AccountingError.
        if (!ensure_catalogue_account_in_chart(db, line.account_code)) {
            throw std::logic_error("booking line on an unknown account " + line.account_code);
        }
    }
}

// An empty table gives 0 + 1 = 1; with 41 as the highest number the next is 42. Call it inside a
// write transaction, otherwise two writers could read the same maximum. Bookings and reversals
// share this one sequence.
std::int64_t next_booking_number(SQLite::Database& db) {
    return db.execAndGet("SELECT COALESCE(MAX(booking_number), 0) + 1 FROM bookings").getInt64();
}

// The bind positions follow the column list of the INSERT, so a new column must be added in both.
// The id of a later reversal has no column here: it is derived by the join in BOOKING_COLUMNS.
void insert_booking_row(SQLite::Database& db, const BookingRecord& record) {
    SQLite::Statement insert(db, R"sql(
INSERT INTO bookings (id, booking_number, booking_kind, journal_entry_id, booking_date,
    debit_account_code, credit_account_code, amount_cents, tax_rate, tax_cents, description,
    reference, document_id, reverses_booking_id, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql");
    insert.bind(1, record.id);
    insert.bind(2, record.booking_number);
    insert.bind(3, record.booking_kind);
    insert.bind(4, record.journal_entry_id);
    insert.bind(5, record.booking_date);
    insert.bind(6, record.debit_account_code);
    insert.bind(7, record.credit_account_code);
    insert.bind(8, record.amount_cents);
    insert.bind(9, record.tax_rate);
    insert.bind(10, record.tax_cents);
    insert.bind(11, record.description);
    insert.bind(12, record.reference);
    bind_optional(insert, 13, record.document_id);
    bind_optional(insert, 14, record.reverses_booking_id);
    bind_optional(insert, 15, record.created_by_user_id);
    insert.bind(16, record.created_at);
    insert.exec();
}

// Writes the journal entry of `record` with `lines` and the booking row, and names the lines.
void write_booking(SQLite::Database& db, BookingRecord& record,
                   const std::vector<BookingLine>& lines) {
    // The entry and its lines must exist before they are read back below. Both writes rely on the
    // caller's transaction to stand or fall together.
    insert_journal_entry(
        db,
        {record.journal_entry_id, "", record.booking_kind, record.booking_date, record.reference,
         record.description, record.created_by_user_id.value_or(""), record.created_at},
        lines);
    insert_booking_row(db, record);
    // Reading the lines back supplies the account names. The inner join on accounts would silently
    // drop a line whose account is not in the chart, so the accounts must have joined it before.
    SQLite::Statement named(db, std::string(LINES_OF_ENTRIES) + "(?) ORDER BY l.id");
    named.bind(1, record.journal_entry_id);
    attach_lines(named, {&record});
}

// An empty user id becomes nullopt, so the row holds no creator instead of an empty one.
std::optional<std::string> creator(const std::string& user_id) {
    if (user_id.empty()) return std::nullopt;
    return user_id;
}

}  // namespace

BookingRecord BookingsStore::post_booking(const FreeBookingRequest& request) {
    Connection db = database_.connect();
    // IMMEDIATE takes the write lock before the first read, so the period, the chart and the
    // highest booking number cannot change before the commit. An exception on the way rolls
    // everything back, including catalogue accounts that just joined the chart.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    BookingRecord record = write_free_booking(db, request, utc_timestamp(database_.clock().now()));
    transaction.commit();
    return record;
}

BookingRecord write_free_booking(SQLite::Database& db, const FreeBookingRequest& request,
                                 const std::string& created_at) {
    BookingRecord record;
    record.id = new_uuid4();
    record.journal_entry_id = new_uuid4();
    record.created_at = created_at;
    // Checked before chart_account, which may already write to the chart.
    assert_period_open(db, request.booking_date);
    auto chart = read_chart(db);
    const BookingAccount debit =
        chart_account(db, chart, request.debit_account_code,
                      "Das Sollkonto " + request.debit_account_code +
                          " gibt es weder im Kontenplan noch im Kontenkatalog.");
    const BookingAccount credit =
        chart_account(db, chart, request.credit_account_code,
                      "Das Habenkonto " + request.credit_account_code +
                          " gibt es weder im Kontenplan noch im Kontenkatalog.");
    if (request.document_id) {
        // No row means an unknown document; a row with a NULL invoice_id is a receipt that is
        // still free to be booked.
        SQLite::Statement document(db, "SELECT invoice_id FROM invoice_documents WHERE id = ?");
        document.bind(1, *request.document_id);
        if (!document.executeStep()) throw InvoiceNotFoundError("Der Beleg wurde nicht gefunden.");
        // A receipt that an invoice books already would be booked twice.
        if (!document.getColumn(0).isNull()) {
            throw AccountingError("Dieser Beleg gehört bereits zu einer gebuchten Rechnung.");
        }
    }
    // The lines can touch more accounts than the two requested, such as tax accounts, so the
    // remaining ones can only be ensured once the lines are computed.
    const FreeBookingLines booked = free_booking_lines(request, debit, credit);
    ensure_line_accounts(db, chart, booked.lines);

    record.booking_number = next_booking_number(db);
    record.booking_kind = "booking";
    record.booking_date = request.booking_date;
    record.debit_account_code = debit.code;
    record.credit_account_code = credit.code;
    record.amount_cents = request.amount_cents;
    record.tax_rate = request.tax_rate;
    record.tax_cents = booked.tax_cents;
    record.description = request.description;
    // Without a reference the booking number supplies one: booking 17 gets "B17". The number must
    // therefore be drawn first.
    record.reference =
        request.reference.empty() ? "B" + std::to_string(record.booking_number) : request.reference;
    record.document_id = request.document_id;
    record.created_by_user_id = creator(request.created_by_user_id);
    write_booking(db, record, booked.lines);
    return record;
}

BookingPage BookingsStore::list_bookings(int page, int page_size) const {
    BookingPage result;
    result.page = page;
    result.page_size = page_size;
    // Widened before the multiplication so that a high page number cannot overflow int. Page 3 of
    // size 50 skips 100 bookings.
    const std::int64_t offset = static_cast<std::int64_t>(page - 1) * page_size;

    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);  // one consistent view over the three reads
    result.total_count = db.execAndGet("SELECT COUNT(*) FROM bookings").getInt64();
    // The booking number breaks ties between bookings of the same date, so that pages neither
    // repeat nor skip one.
    SQLite::Statement query(
        db, std::string(BOOKING_COLUMNS) +
                "ORDER BY b.booking_date DESC, b.booking_number DESC LIMIT ? OFFSET ?");
    query.bind(1, page_size);
    query.bind(2, offset);
    while (query.executeStep()) result.bookings.push_back(read_booking_row(query));

    // The subquery must keep the same order, limit and offset as the page query above, otherwise
    // lines would be fetched for other bookings and dropped by attach_lines.
    SQLite::Statement lines(db, std::string(LINES_OF_ENTRIES) + R"sql(
(SELECT journal_entry_id FROM bookings ORDER BY booking_date DESC, booking_number DESC
 LIMIT ? OFFSET ?) ORDER BY l.id)sql");
    lines.bind(1, page_size);
    lines.bind(2, offset);
    std::vector<BookingRecord*> records;
    // The pointers are taken only after the vector is complete, since a further push_back could
    // move the records.
    for (BookingRecord& record : result.bookings) records.push_back(&record);
    attach_lines(lines, records);
    return result;
}

BookingRecord BookingsStore::reverse_booking(std::string_view id, const ReversalRequest& request) {
    BookingRecord record;
    record.id = new_uuid4();
    record.journal_entry_id = new_uuid4();
    // One clock reading serves both the UTC timestamp and the default booking date, which is the
    // local calendar day; around midnight the two can name different days.
    const TimePoint now = database_.clock().now();
    record.created_at = utc_timestamp(now);

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Loaded under the write lock, so of two simultaneous reversals the second sees the first
    // one's row and is refused below.
    const BookingRecord original = load_booking(db, id);
    if (original.booking_kind == "reversal") {
        throw AccountingError("Eine Stornobuchung kann nicht storniert werden.");
    }
    if (original.reversed_by_booking_id) {
        throw AccountingError("Die Buchung " + std::to_string(original.booking_number) +
                              " wurde bereits storniert.");
    }
    record.booking_date = request.booking_date.value_or(local_date(now));
    // The dates are compared as strings, which gives calendar order only for fixed-width
    // year-month-day text. A reversal on the booking's own day passes.
    if (record.booking_date < original.booking_date) {
        throw AccountingError("Das Storno darf nicht vor dem Buchungsdatum liegen.");
    }
    // The reversal's own date is what counts, so a booking from a closed year can still be
    // reversed with a date in an open one.
    assert_period_open(db, record.booking_date);

    std::vector<BookingLine> lines;
    for (const BookedLine& line : original.lines) lines.push_back(line.line);
    record.booking_number = next_booking_number(db);
    record.booking_kind = "reversal";
    // The two accounts change sides while amount and tax keep their sign; the journal lines are
    // turned round by reversal_lines.
    record.debit_account_code = original.credit_account_code;
    record.credit_account_code = original.debit_account_code;
    record.amount_cents = original.amount_cents;
    record.tax_rate = original.tax_rate;
    record.tax_cents = original.tax_cents;
    record.description = "Storno: " + original.description;
    // The original's reference is carried on: "B17" becomes "Storno B17".
    record.reference = "Storno " + original.reference;
    record.document_id = original.document_id;
    // This link alone marks the original as reversed; its own row stays untouched.
    record.reverses_booking_id = original.id;
    record.created_by_user_id = creator(request.created_by_user_id);
    write_booking(db, record, reversal_lines(lines));
    // A reversed depreciation booking no longer books its year's depreciation; the proposal is
    // open again.
    SQLite::Statement depreciation(
        db, "UPDATE depreciation_bookings SET reversed_by_booking_id = ? WHERE booking_id = ?");
    // For a booking that is not a depreciation the update matches no row and changes nothing.
    depreciation.bind(1, record.id);
    depreciation.bind(2, original.id);
    depreciation.exec();
    transaction.commit();
    return record;
}

// Writes a journal entry but no row in `bookings`, so the opening balances neither take a booking
// number nor appear in list_bookings, and reverse_booking cannot find them.
OpeningBalanceEntry BookingsStore::post_opening_balances(const OpeningBalanceRequest& request) {
    OpeningBalanceEntry entry;
    entry.journal_entry_id = new_uuid4();
    entry.entry_date = request.opening_date;
    entry.reference = "EB " + request.opening_date;
    entry.description = "Eröffnungsbilanz: Saldenvorträge zum " + request.opening_date;
    entry.created_at = utc_timestamp(database_.clock().now());

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    assert_period_open(db, request.opening_date);
    auto chart = read_chart(db);
    std::vector<BookingAccount> accounts;
    accounts.reserve(request.balances.size());
    // accounts[i] belongs to balances[i]. The message counts from 1, so the first balance is
    // "Saldo 1".
    for (std::size_t i = 0; i < request.balances.size(); ++i) {
        const std::string& code = request.balances[i].account_code;
        accounts.push_back(chart_account(db, chart, code,
                                         "Saldo " + std::to_string(i + 1) + ": Das Konto " + code +
                                             " gibt es weder im Kontenplan noch im "
                                             "Kontenkatalog."));
    }
    const std::vector<BookingLine> lines = opening_balance_lines(request, accounts);
    // Covers accounts that only the computed lines name, such as the contra account, which the
    // loop above has not looked up.
    ensure_line_accounts(db, chart, lines);
    insert_journal_entry(
        db,
        {entry.journal_entry_id, "", "opening_balance", entry.entry_date, entry.reference,
         entry.description, request.created_by_user_id, entry.created_at},
        lines);
    SQLite::Statement named(db, std::string(LINES_OF_ENTRIES) + "(?) ORDER BY l.id");
    named.bind(1, entry.journal_entry_id);
    while (named.executeStep()) {
        entry.lines.push_back({{named.getColumn(1).getString(), named.getColumn(3).getInt64(),
                                named.getColumn(4).getInt64(), named.getColumn(5).getString()},
                               named.getColumn(2).getString()});
    }
    transaction.commit();
    return entry;
}

}  // namespace kontavia
