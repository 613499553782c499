// OpenItemsStore (open_items_store.h): open items and payment reminders.
#include <algorithm>

#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/pdf/payment_reminder.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/invoice_match_keys.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/letterhead.h"
#include "kontavia/storage/open_items_store.h"

namespace kontavia {
namespace {

// The invoices with an open amount, with their highest reminder; the payment state is the one
// every ledger view computes.
const std::string& open_items_sql() {
    // Built once on first use; C++ makes this initialization thread-safe. The shared text already
    // opens the WITH clause, so the appended part starts with a comma to add a second table to it.
    // The open amount is gross less payments less credits: 11900 with 5000 paid and 1900 credited
    // leaves 5000. Highest level and latest date are taken separately but belong to the same
    // reminder, because create_reminder refuses a date before the last one.
    static const std::string sql = std::string(ledger_sql::PAYMENT_TOTALS_CTE) + R"sql(,
reminders AS (
    SELECT invoice_id, MAX(level) AS level, MAX(reminder_date) AS reminder_date
    FROM payment_reminders GROUP BY invoice_id)
SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, i.gross_cents,
       i.gross_cents - COALESCE(t.paid_cents, 0) - COALESCE(t.credited_cents, 0) AS open_cents,
       COALESCE(i.due_date, i.invoice_date), i.cash_discount_percent, i.cash_discount_days,
       COALESCE(r.level, 0), COALESCE(r.reminder_date, '')
FROM invoices i
LEFT JOIN payment_totals t ON t.invoice_id = i.id
LEFT JOIN reminders r ON r.invoice_id = i.id
WHERE i.document_kind = 'invoice'
  AND i.gross_cents - COALESCE(t.paid_cents, 0) - COALESCE(t.credited_cents, 0) > 0
  AND (?1 IS NULL OR i.invoice_type = ?1)
ORDER BY COALESCE(i.due_date, i.invoice_date), i.invoice_date, i.invoice_number)sql";
    return sql;
}

// Computes the open amount by the same formula as the list but filters by id alone. Settled
// invoices, incoming ones and credit notes still give a row, so create_reminder can name the
// reason for its refusal.
const std::string& one_open_item_sql() {
    static const std::string sql = std::string(ledger_sql::PAYMENT_TOTALS_CTE) + R"sql(
SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, i.gross_cents,
       i.gross_cents - COALESCE(t.paid_cents, 0) - COALESCE(t.credited_cents, 0),
       COALESCE(i.due_date, i.invoice_date), i.document_kind, i.created_by_user_id,
       i.recipient_address
FROM invoices i LEFT JOIN payment_totals t ON t.invoice_id = i.id
WHERE i.id = ?)sql";
    return sql;
}

// The order of the columns is the contract with reminder_of. The PDF content is left out, so
// listing reminders does not load the files; callers append their own WHERE.
constexpr std::string_view REMINDER_COLUMNS = R"sql(
SELECT r.id, r.invoice_id, i.invoice_number, r.level, r.reminder_date, r.payment_deadline,
       r.open_cents, r.pdf_filename, r.created_at
FROM payment_reminders r JOIN invoices i ON i.id = r.invoice_id)sql";

// Expects a statement that stands on a row of REMINDER_COLUMNS. The title is not stored but
// derived from the level, as in create_reminder.
PaymentReminder reminder_of(SQLite::Statement& row) {
    PaymentReminder reminder;
    reminder.id = row.getColumn(0).getString();
    reminder.invoice_id = row.getColumn(1).getString();
    reminder.invoice_number = row.getColumn(2).getString();
    reminder.level = row.getColumn(3).getInt();
    reminder.title = std::string(reminder_title(reminder.level));
    reminder.reminder_date = row.getColumn(4).getString();
    reminder.payment_deadline = row.getColumn(5).getString();
    reminder.open_cents = row.getColumn(6).getInt64();
    reminder.pdf_filename = row.getColumn(7).getString();
    reminder.created_at = row.getColumn(8).getString();
    return reminder;
}

// The ascending level order is needed beyond display: create_reminder takes the last element as
// the highest reminder. An invoice without reminders, or an unknown one, gives an empty vector.
std::vector<PaymentReminder> reminders_of(SQLite::Database& db, const std::string& invoice_id) {
    SQLite::Statement select(db, std::string(REMINDER_COLUMNS) +
                                     " WHERE r.invoice_id = ? ORDER BY r.level");
    select.bind(1, invoice_id);
    std::vector<PaymentReminder> reminders;
    while (select.executeStep()) reminders.push_back(reminder_of(select));
    return reminders;
}

// A file name part made of the invoice number's letters, digits, dashes and dots.
std::string file_safe(std::string_view text) {
    std::string safe;
    for (const char c : text) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                          (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_';
        // Replaces byte by byte and keeps the length, so "RE/2024 7" becomes "RE_2024_7". A UTF-8
        // umlaut has two bytes and becomes two underscores. Different numbers can therefore give
        // the same name, which is why reminders are looked up by id.
        safe.push_back(keep ? c : '_');
    }
    return safe;
}

}  // namespace

std::vector<OpenItem> OpenItemsStore::list_open_items(const std::optional<std::string>& kind) const {
    // Read once, so all rows are measured against the same day even if midnight passes during the
    // query.
    const std::string today = local_date(database_.clock().now());
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);
    SQLite::Statement select(db, open_items_sql());
    if (kind) {
        // The list speaks of payable and receivable, the table of incoming and outgoing. A given
        // kind other than "payable" selects the outgoing invoices.
        select.bind(1, *kind == "payable" ? "incoming" : "outgoing");
    } else {
        // Binding without a value sets NULL, which makes the ?1 IS NULL branch true for every row
        // and so switches the filter off.
        select.bind(1);
    }
    std::vector<OpenItem> items;
    while (select.executeStep()) {
        OpenItem item;
        item.invoice_id = select.getColumn(0).getString();
        item.kind = select.getColumn(1).getString() == "incoming" ? "payable" : "receivable";
        item.invoice_number = select.getColumn(2).getString();
        item.invoice_date = select.getColumn(3).getString();
        item.partner_name = select.getColumn(4).getString();
        item.gross_cents = select.getColumn(5).getInt64();
        item.open_cents = select.getColumn(6).getInt64();
        item.due_date = select.getColumn(7).getString();
        // An invoice due five days ago gives 5, one due in five days is raised from a negative
        // count to 0. If the days cannot be computed, the item also counts as not overdue.
        item.days_overdue = std::max(0, days_between(item.due_date, today).value_or(0));
        item.cash_discount_percent = select.getColumn(8).getString();
        // Null discount days mean there is no Skonto, and amount and deadline keep their empty
        // defaults. Otherwise the discount is taken from the gross amount, not from what is still
        // open, and its deadline runs from the invoice date, not the due date: 10 days from
        // 2024-03-01 end on 2024-03-11.
        if (!select.getColumn(9).isNull()) {
            item.cash_discount_cents = cash_discount_of(item.gross_cents, item.cash_discount_percent);
            item.cash_discount_until =
                add_days_to_iso_date(item.invoice_date, select.getColumn(9).getInt()).value_or("");
        }
        item.reminder_level = select.getColumn(10).getInt();
        item.last_reminder_date = select.getColumn(11).getString();
        items.push_back(std::move(item));
    }
    snapshot.commit();
    // Must be stable, so that ties keep the order of the query. Items not yet due all have 0 days
    // and stay sorted by due date behind the overdue ones: 0, 0, 12, 3 becomes 12, 3, 0, 0.
    std::stable_sort(items.begin(), items.end(), [](const OpenItem& a, const OpenItem& b) {
        return a.days_overdue > b.days_overdue;
    });
    return items;
}

// Runs the checks, picks the level, renders and inserts under a single write lock. Each refusal
// throws before the insert, and the uncommitted transaction then rolls back.
PaymentReminder OpenItemsStore::create_reminder(std::string_view invoice_id_text,
                                                const ReminderRequest& request) {
    // The same instant gives both the default reminder date, in local time, and created_at, in
    // UTC; around midnight the two can therefore show different days.
    const TimePoint now = database_.clock().now();
    const std::string invoice_id(invoice_id_text);
    const std::string reminder_date = request.reminder_date.value_or(local_date(now));
    Connection db = database_.connect();
    // The lock is taken before the earlier reminders are read. Otherwise two simultaneous calls
    // could see the same last level and both create the next one.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, request.created_by_user_id);
    SQLite::Statement invoice(db, one_open_item_sql());
    invoice.bind(1, invoice_id);
    // The statement stays on this row for the rest of the method, and further columns are read
    // from it while the PDF data is filled. It must not be reset or stepped before that.
    if (!invoice.executeStep()) throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
    const std::string number = invoice.getColumn(2).getString();
    // Both columns are needed: a credit note can be outgoing as well, but it is no claim that
    // could be reminded of.
    if (invoice.getColumn(1).getString() != "outgoing" ||
        invoice.getColumn(8).getString() != "invoice") {
        throw AccountingError("Zahlungserinnerungen und Mahnungen gibt es nur für "
                              "Ausgangsrechnungen.");
    }
    const std::int64_t gross = invoice.getColumn(5).getInt64();
    const std::int64_t open = invoice.getColumn(6).getInt64();
    // Covers overpaid invoices too, whose open amount is below zero.
    if (open <= 0) {
        throw AccountingError("Die Rechnung " + number + " ist bereits vollständig bezahlt.");
    }
    const std::string due_date = invoice.getColumn(7).getString();
    // Dates in the form YYYY-MM-DD sort as text in calendar order, so a plain comparison is
    // enough. The due date itself is still refused: for 2024-03-10 the first possible reminder
    // date is 2024-03-11.
    if (reminder_date <= due_date) {
        throw AccountingError("Die Rechnung " + number + " ist erst am " +
                              format_german_date(due_date) +
                              " fällig; eine Mahnung ist erst danach möglich.");
    }
    const std::vector<PaymentReminder> earlier = reminders_of(db, invoice_id);
    // The list is sorted by level, so its last element is the latest reminder. The level limit is
    // tested first, and a new reminder on the same day as the last one is allowed.
    if (!earlier.empty()) {
        if (earlier.back().level >= LAST_REMINDER_LEVEL) {
            throw AccountingError("Für die Rechnung " + number +
                                  " wurde bereits die 2. Mahnung erstellt.");
        }
        if (reminder_date < earlier.back().reminder_date) {
            throw AccountingError("Das Datum darf nicht vor dem der letzten Mahnung (" +
                                  format_german_date(earlier.back().reminder_date) +
                                  ") liegen.");
        }
    }

    PaymentReminder reminder;
    reminder.id = new_uuid4();
    reminder.invoice_id = invoice_id;
    reminder.invoice_number = number;
    // Levels follow each other without gaps; a caller cannot choose or skip one.
    reminder.level = earlier.empty() ? FIRST_REMINDER_LEVEL : earlier.back().level + 1;
    reminder.title = std::string(reminder_title(reminder.level));
    reminder.reminder_date = reminder_date;
    // Counted from the reminder date, not from today: 7 days after 2024-03-15 is 2024-03-22. If no
    // date can be computed, the reminder date itself becomes the deadline.
    reminder.payment_deadline =
        add_days_to_iso_date(reminder_date, request.payment_days).value_or(reminder_date);
    // Keeps the amount open at this moment. Later payments change the open items list but not a
    // stored reminder.
    reminder.open_cents = open;
    reminder.created_at = utc_timestamp(now);
    // The level in the name tells the reminders of one invoice apart, since both later levels
    // share the same first word.
    reminder.pdf_filename = (reminder.level == FIRST_REMINDER_LEVEL ? "Zahlungserinnerung_"
                                                                    : "Mahnung_") +
                            file_safe(number) + "_" + std::to_string(reminder.level) + ".pdf";

    // The letterhead is that of the user who created the invoice, not of the user who sends the
    // reminder; the latter is only stored with the row. An invoice without a creator asks with an
    // empty id.
    const std::string creator =
        invoice.getColumn(9).isNull() ? "" : invoice.getColumn(9).getString();
    const LetterheadData letterhead = letterhead_data(db, creator);
    PaymentReminderData data;
    data.level = reminder.level;
    data.reminder_date = reminder_date;
    data.payment_deadline = reminder.payment_deadline;
    data.company_name = letterhead.company_name;
    data.company_address = letterhead.address;
    data.first_name = letterhead.first_name;
    data.last_name = letterhead.last_name;
    data.vat_id = letterhead.vat_id;
    data.iban = letterhead.iban;
    data.bic = letterhead.bic;
    data.bank_name = letterhead.bank_name;
    data.recipient_name = invoice.getColumn(4).getString();
    data.recipient_address = invoice.getColumn(10).getString();
    data.invoice_number = number;
    data.invoice_date = invoice.getColumn(3).getString();
    data.due_date = due_date;
    data.gross_cents = gross;
    // Payments and credits together: with 11900 gross and 5000 open, 6900 counts as settled.
    data.settled_cents = gross - open;
    data.open_cents = open;
    // Only the reminders before this one; the new one is already described by the level and date
    // above.
    for (const PaymentReminder& each : earlier) data.earlier.push_back({each.level, each.reminder_date});
    const std::string pdf = render_payment_reminder(data);

    SQLite::Statement insert(db, R"sql(
INSERT INTO payment_reminders (id, invoice_id, level, reminder_date, payment_deadline, open_cents,
    pdf_filename, pdf_content, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql");
    insert.bind(1, reminder.id);
    insert.bind(2, invoice_id);
    insert.bind(3, reminder.level);
    insert.bind(4, reminder_date);
    insert.bind(5, reminder.payment_deadline);
    insert.bind(6, open);
    insert.bind(7, reminder.pdf_filename);
    // This form of bind copies the bytes into SQLite, unlike bindNoCopy, so the string need not
    // outlive the statement.
    insert.bind(8, pdf.data(), static_cast<int>(pdf.size()));
    bind_optional_user(insert, 9, request.created_by_user_id);
    insert.bind(10, reminder.created_at);
    insert.exec();
    transaction.commit();
    return reminder;
}

std::vector<PaymentReminder> OpenItemsStore::list_reminders(std::string_view invoice_id) const {
    Connection db = database_.connect();
    SQLite::Transaction snapshot(db);
    // An unknown invoice is not an error here and gives an empty list.
    std::vector<PaymentReminder> reminders = reminders_of(db, std::string(invoice_id));
    snapshot.commit();
    return reminders;
}

StoredPdf OpenItemsStore::reminder_pdf(std::string_view reminder_id) const {
    Connection db = database_.connect();
    SQLite::Statement select(
        db, "SELECT pdf_filename, pdf_content FROM payment_reminders WHERE id = ?");
    select.bind(1, std::string(reminder_id));
    if (!select.executeStep()) throw InvoiceNotFoundError("Die Mahnung wurde nicht gefunden.");
    // The pointer from getBlob belongs to the statement's current row, so the bytes are copied
    // into a string before the statement ends. The explicit length keeps zero bytes inside the
    // PDF.
    const SQLite::Column content = select.getColumn(1);
    return StoredPdf{select.getColumn(0).getString(),
                     std::string(static_cast<const char*>(content.getBlob()),
                                 static_cast<std::size_t>(content.getBytes()))};
}

}  // namespace kontavia
