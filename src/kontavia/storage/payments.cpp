// Payments: one journal entry of kind 'payment' with two lines per payment of an invoice.
#include "kontavia/booking/payment_lines.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/period_lock.h"

namespace kontavia {

namespace {

struct PaidSoFar {
    std::int64_t payment_count = 0;
    std::int64_t paid_cents = 0;
    std::int64_t credited_cents = 0;  // gross of the credit notes that correct the invoice
};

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
    if (!query.executeStep()) return {};
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64(),
            query.getColumn(2).getInt64()};
}

}  // namespace

boost::json::object InvoicingStore::post_payment(std::string_view invoice_id_text,
                                                 const PaymentRequest& request) {
    const std::string created_at = utc_timestamp(database_.clock().now());
    const std::string entry_id = new_uuid4();
    const std::string invoice_id(invoice_id_text);

    Connection db = database_.connect();
    // The paid amount is read under the write lock, so concurrent payments see each other.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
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
    const std::int64_t open_before = gross_cents - paid.paid_cents - paid.credited_cents;
    if (open_before <= 0) {
        throw DuplicatePaymentError("Diese Rechnung ist bereits vollständig bezahlt.");
    }
    const std::int64_t amount = payment_amount_cents(request, open_before);
    if (amount > open_before) {
        throw AccountingError("Die Zahlung darf den offenen Restbetrag nicht überschreiten.");
    }
    const std::string& account_code = request.payment_account_code;
    const boost::json::object account = get_account(db, account_code);
    if (account.at("category").as_string() != "ASSET") {
        throw AccountingError("Das Zahlungskonto muss ein Aktivkonto sein.");
    }

    const std::int64_t open_after = open_before - amount;
    const PaymentBooking booking =
        payment_booking(invoice, account_code, account.at("name").as_string(), amount,
                        paid.payment_count, paid.paid_cents, open_after);
    insert_journal_entry(db,
                         {entry_id, invoice_id, "payment", request.payment_date, booking.reference,
                          booking.description, request.created_by_user_id, created_at},
                         booking.lines);
    boost::json::array line_records;
    for (const auto& line : booking.lines) line_records.push_back(line.to_json());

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
    transaction.commit();
    return result;
}

}  // namespace kontavia
