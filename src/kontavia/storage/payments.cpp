// Payments: one journal entry of kind 'payment' with two lines per payment of an invoice.
#include "kontavia/booking/cash_discount.h"
#include "kontavia/booking/payment_lines.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/chart_of_accounts.h"
#include "kontavia/storage/invoice_match_keys.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/period_lock.h"

namespace kontavia {

namespace {

// What has already reduced an invoice's balance. The members are in the order in which paid_so_far
// selects its columns, because the result is filled by position; reordering one side alone would
// swap amounts without a compile error.
struct PaidSoFar {
    std::int64_t payment_count = 0;
    std::int64_t paid_cents = 0;
    std::int64_t credited_cents = 0;  // gross of the credit notes that correct the invoice
};

// Both booking methods get their balance from here: open = gross_cents - paid_cents -
// credited_cents. The query text is assembled once, on the first call, and reused as a static.
PaidSoFar paid_so_far(SQLite::Database& db, const std::string& invoice_id) {
    // The payment totals of every view, narrowed to the one invoice; the condition reaches the
    // grouped entries, so only this invoice's entries and lines are read (through
    // idx_journal_entries_invoice and idx_journal_lines_entry).
    static const std::string paid_sql =
        std::string(ledger_sql::PAYMENT_TOTALS_CTE) +
        "SELECT payment_count, paid_cents, credited_cents FROM payment_totals "
        "WHERE invoice_id = ?";
    SQLite::Statement query(db, paid_sql);
    query.bind(1, invoice_id);
    // No row in the totals means nothing has been booked against the invoice yet, so all three
    // numbers are 0 and the full gross amount counts as open.
    if (!query.executeStep()) return {};
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64(),
            query.getColumn(2).getInt64()};
}

}  // namespace

// Wraps post_payment_on in a connection and transaction of its own. Passing no fixed amount leaves
// post_payment_on to derive it from the request and the open balance.
boost::json::object InvoicingStore::post_payment(std::string_view invoice_id_text,
                                                 const PaymentRequest& request) {
    const std::string created_at = utc_timestamp(database_.clock().now());
    Connection db = database_.connect();
    // The paid amount is read under the write lock, so concurrent payments see each other.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    boost::json::object result =
        post_payment_on(db, std::string(invoice_id_text), request, std::nullopt, created_at);
    // Reached only when every check and insert succeeded. An exception before this point destroys
    // the transaction uncommitted, which rolls the entry back.
    transaction.commit();
    return result;
}

// Books a payment on the caller's connection without opening or committing a transaction. The
// caller must already hold the write lock, otherwise another payment could be booked between
// reading the balance and inserting the entry, and both together could exceed the invoice. A given
// `amount_cents` replaces the amount derived from the request but passes the same checks.
boost::json::object InvoicingStore::post_payment_on(SQLite::Database& db,
                                                    const std::string& invoice_id,
                                                    const PaymentRequest& request,
                                                    std::optional<std::int64_t> amount_cents,
                                                    const std::string& created_at) {
    const std::string entry_id = new_uuid4();
    SQLite::Statement invoice_query(db,
                                    "SELECT invoice_type, invoice_number, partner_name, "
                                    "gross_cents, document_kind FROM invoices WHERE id = ?");
    invoice_query.bind(1, invoice_id);
    if (!invoice_query.executeStep()) {
        throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
    }
    const PaidInvoice invoice{invoice_query.getColumn(0).getString() == "incoming",
                              invoice_query.getColumn(1).getString(),
                              invoice_query.getColumn(2).getString()};
    const std::int64_t gross_cents = invoice_query.getColumn(3).getInt64();
    if (invoice_query.getColumn(4).getString() == "credit_note") {
        throw AccountingError(
            "Eine Rechnungskorrektur wird mit der korrigierten Rechnung verrechnet und erhält "
            "keine eigene Zahlung.");
    }

    assert_period_open(db, request.payment_date);
    const PaidSoFar paid = paid_so_far(db, invoice_id);
    // Credit notes lower the balance just as payments do. With gross 11900, paid 5000 and credited
    // 1900, 5000 cents are still open. The balance can reach 0 or less through credits alone, and
    // the invoice then takes no further payment.
    const std::int64_t open_before = gross_cents - paid.paid_cents - paid.credited_cents;
    if (open_before <= 0) {
        throw DuplicatePaymentError("Diese Rechnung ist bereits vollständig bezahlt.");
    }
    const std::int64_t amount =
        amount_cents ? *amount_cents : payment_amount_cents(request, open_before);
    if (amount <= 0) throw AccountingError("Der Zahlungsbetrag muss größer als 0 sein.");
    // Together with the check for amounts of 0 or less, this keeps the amount between 1 and
    // open_before, so open_after can never become negative.
    if (amount > open_before) {
        throw AccountingError("Die Zahlung darf den offenen Restbetrag nicht überschreiten.");
    }
    const std::string& account_code = request.payment_account_code;
    const boost::json::object account = get_account(db, account_code);
    if (account.at("category").as_string() != "ASSET") {
        throw AccountingError("Das Zahlungskonto muss ein Aktivkonto sein.");
    }

    const std::int64_t open_after = open_before - amount;
    // The count and paid sum passed here are those before this payment, while open_after already
    // includes it.
    const PaymentBooking booking =
        payment_booking(invoice, account_code, account.at("name").as_string(), amount,
                        paid.payment_count, paid.paid_cents, open_after);
    insert_journal_entry(db,
                         {entry_id, invoice_id, "payment", request.payment_date, booking.reference,
                          booking.description, request.created_by_user_id, created_at},
                         booking.lines);
    boost::json::array line_records;
    for (const auto& line : booking.lines) line_records.push_back(line.to_json());

    // paid_total_cents covers payments only, not credit notes. Continuing the example above, a
    // payment of 2000 gives paid_total_cents 7000, remaining_cents 3000 and status "partial"; the
    // missing 1900 up to the gross amount are the credits. A payment of 5000 would leave 0 and
    // give "paid".
    boost::json::object result{{"id", entry_id},
                               {"invoice_id", invoice_id},
                               {"entry_kind", "payment"},
                               {"entry_date", request.payment_date},
                               {"reference", booking.reference},
                               {"description", booking.description},
                               {"payment_account_code", account_code},
                               {"payment_cents", amount},
                               {"paid_total_cents", paid.paid_cents + amount},
                               {"remaining_cents", open_after},
                               {"status", open_after == 0 ? "paid" : "partial"},
                               {"created_at", created_at},
                               {"lines", decorate_lines(db, line_records)}};
    return result;
}

// Closes an invoice by booking its whole remaining balance as cash discount. The actual payment
// has to be booked first, because the balance must have shrunk to the granted discount or less.
// Like post_payment_on, it leaves the transaction to the caller, who must hold the write lock from
// the balance check to the insert.
boost::json::object InvoicingStore::book_cash_discount_on(SQLite::Database& db,
                                                          const std::string& invoice_id,
                                                          const std::string& booking_date,
                                                          const std::string& created_by_user_id,
                                                          const std::string& created_at) {
    SQLite::Statement invoice_query(
        db,
        "SELECT invoice_type, invoice_number, partner_name, gross_cents, document_kind, "
        "invoice_date, cash_discount_percent, cash_discount_days FROM invoices WHERE id = ?");
    invoice_query.bind(1, invoice_id);
    if (!invoice_query.executeStep()) {
        throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
    }
    const PaidInvoice invoice{invoice_query.getColumn(0).getString() == "incoming",
                              invoice_query.getColumn(1).getString(),
                              invoice_query.getColumn(2).getString()};
    const std::int64_t gross_cents = invoice_query.getColumn(3).getInt64();
    const std::string percent = invoice_query.getColumn(6).getString();
    // The discount is measured on the full gross amount, not on what is still open.
    const std::int64_t allowed = cash_discount_of(gross_cents, percent);
    if (invoice_query.getColumn(4).getString() == "credit_note" || allowed <= 0 ||
        invoice_query.getColumn(7).isNull()) {
        throw AccountingError("Die Rechnung " + invoice.invoice_number +
                              " gewährt kein Skonto.");
    }
    const std::string until =
        add_days_to_iso_date(invoice_query.getColumn(5).getString(),
                             invoice_query.getColumn(7).getInt())
            .value_or("");
    // Compares ISO dates as text, which orders them correctly because year, month and day have
    // fixed widths. The last day still counts: an invoice of 2024-03-01 with 14 days accepts a
    // booking on 2024-03-15 and refuses one on 2024-03-16.
    if (booking_date > until) {
        throw AccountingError("Die Skontofrist der Rechnung " + invoice.invoice_number +
                              " endete am " + format_german_date(until) + ".");
    }
    assert_period_open(db, booking_date);
    const PaidSoFar paid = paid_so_far(db, invoice_id);
    const std::int64_t open = gross_cents - paid.paid_cents - paid.credited_cents;
    if (open <= 0) {
        throw DuplicatePaymentError("Die Rechnung " + invoice.invoice_number +
                                    " ist bereits vollständig bezahlt.");
    }
    // With gross 11900 and 2 %, the discount is 238. After a payment of 11662 exactly 238 remain
    // and are booked; after one of 11000 the open 900 are refused. A balance below the discount is
    // accepted, and only that smaller amount is booked.
    if (open > allowed) {
        throw AccountingError("Der Restbetrag der Rechnung " + invoice.invoice_number +
                              " ist größer als das Skonto von " + percent + " %.");
    }

    // Net and tax per tax rate let cash_discount_booking divide the discount into a net and a tax
    // part. The sort order keeps the groups in the same sequence on every run.
    std::vector<CashDiscountGroup> groups;
    SQLite::Statement group_query(
        db, "SELECT tax_rate, net_cents, tax_cents FROM invoice_tax_breakdown WHERE invoice_id = ? "
            "ORDER BY tax_rate DESC, tax_category");
    group_query.bind(1, invoice_id);
    while (group_query.executeStep()) {
        groups.push_back({group_query.getColumn(0).getInt(), group_query.getColumn(1).getInt64(),
                          group_query.getColumn(2).getInt64()});
    }
    const CashDiscountBooking booking = cash_discount_booking(invoice, groups, open);
    // Each account must be in the chart before the entry is inserted. The codes come from
    // cash_discount_booking and not from the caller's input, hence a logic_error instead of an
    // AccountingError.
    for (const BookingLine& line : booking.lines) {
        if (!ensure_catalogue_account_in_chart(db, line.account_code)) {
            throw std::logic_error("Skonto line on an unknown account " + line.account_code);
        }
    }
    const std::string entry_id = new_uuid4();
    // Stored as kind 'payment' so that the payment totals, which sum entries of that kind, include
    // the discount and the invoice counts as settled.
    insert_journal_entry(db,
                         {entry_id, invoice_id, "payment", booking_date, booking.reference,
                          booking.description, created_by_user_id, created_at},
                         booking.lines);
    boost::json::array line_records;
    for (const auto& line : booking.lines) line_records.push_back(line.to_json());
    // Remaining amount and status are constants because the entry always covers the entire open
    // balance.
    return boost::json::object{{"id", entry_id},
                               {"invoice_id", invoice_id},
                               {"entry_kind", "payment"},
                               {"entry_date", booking_date},
                               {"reference", booking.reference},
                               {"description", booking.description},
                               {"cash_discount_cents", open},
                               {"net_cents", booking.net_cents},
                               {"tax_cents", booking.tax_cents},
                               {"remaining_cents", 0},
                               {"status", "paid"},
                               {"created_at", created_at},
                               {"lines", decorate_lines(db, line_records)}};
}

}  // namespace kontavia
