#include "kontavia/booking/account_rules.h"
#include "kontavia/booking/booking_proposal.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/journal_writer.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

namespace {

constexpr std::string_view CASH_ACCOUNT = "1000";
constexpr std::string_view BANK_ACCOUNT = "1200";

struct PaidSoFar {
    std::int64_t payment_count = 0;
    std::int64_t paid_cents = 0;
};

PaidSoFar paid_so_far(SQLite::Database& db, const std::string& invoice_id) {
    // The payment totals of every view, narrowed to the one invoice; the condition reaches the
    // grouped entries, so only this invoice's entries and lines are read (through
    // idx_journal_entries_invoice and idx_journal_lines_entry).
    static const std::string paid_sql =
        std::string(ledger_sql::PAYMENT_TOTALS_CTE) +
        "SELECT payment_count, paid_cents FROM payment_totals WHERE invoice_id = ?";
    SQLite::Statement query(db, paid_sql);
    query.bind(1, invoice_id);
    if (!query.executeStep()) return {};
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
}

// "Restzahlung" settles the rest after earlier payments, "Teilzahlung" leaves something open,
// "Zahlung" pays the whole amount at once.
std::string payment_label(std::int64_t paid_before, std::int64_t remaining_after) {
    if (paid_before > 0 && remaining_after == 0) return "Restzahlung";
    if (remaining_after > 0) return "Teilzahlung";
    return "Zahlung";
}

// True when the payment amount was left out: absent, null or exactly the empty text.
bool amount_left_out(const boost::json::object& payload) {
    const auto* amount = payload.if_contains("payment_amount");
    return amount == nullptr || amount->is_null() ||
           (amount->is_string() && amount->get_string().empty());
}

}  // namespace

boost::json::object AccountingRepository::post_payment(std::string_view invoice_id_text,
                                                       const boost::json::object& payload) {
    const std::string payment_date = trim_unicode(read_text(payload, "payment_date"));
    if (!parse_iso_date(payment_date)) {
        throw AccountingError("Das Zahlungsdatum muss ein gültiges ISO-Datum sein.");
    }
    const std::string account_code = trim_unicode(read_text(payload, "payment_account_code"));
    if (account_code != CASH_ACCOUNT && account_code != BANK_ACCOUNT) {
        throw AccountingError("Als Zahlungskonto sind aktuell Bank oder Kasse zulässig.");
    }
    const std::string creator = trim_unicode(read_text(payload, "created_by_user_id"));
    const std::string created_at = utc_timestamp(clock().now());
    const std::string entry_id = new_uuid4();
    const std::string invoice_id(invoice_id_text);

    SQLite::Database db = _connect();
    // The paid amount is read under the write lock, so concurrent payments see each other.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement invoice_query(db,
                                    "SELECT invoice_type, invoice_number, partner_name, "
                                    "gross_cents FROM invoices WHERE id = ?");
    invoice_query.bind(1, invoice_id);
    if (!invoice_query.executeStep()) {
        throw InvoiceNotFoundError("Die Rechnung wurde nicht gefunden.");
    }
    const bool incoming = invoice_query.getColumn(0).getString() == "incoming";
    const std::string invoice_number = invoice_query.getColumn(1).getString();
    const std::string partner_name = invoice_query.getColumn(2).getString();
    const std::int64_t gross_cents = invoice_query.getColumn(3).getInt64();

    _assert_period_open(db, payment_date);
    const PaidSoFar paid = paid_so_far(db, invoice_id);
    const std::int64_t open_before = gross_cents - paid.paid_cents;
    if (open_before <= 0) {
        throw DuplicatePaymentError("Diese Rechnung ist bereits vollständig bezahlt.");
    }
    const std::int64_t amount =
        amount_left_out(payload) ? open_before : money_to_cents(payload, "payment_amount");
    if (amount > open_before) {
        throw AccountingError("Die Zahlung darf den offenen Restbetrag nicht überschreiten.");
    }
    const boost::json::object account = _get_account(db, account_code);
    if (account.at("category").as_string() != "ASSET") {
        throw AccountingError("Das Zahlungskonto muss ein Aktivkonto sein.");
    }

    const std::int64_t open_after = open_before - amount;
    const std::string label = payment_label(paid.paid_cents, open_after);
    const std::string account_name(account.at("name").as_string());
    const std::string reference =
        "Z" + std::to_string(paid.payment_count + 1) + "-" + invoice_number;
    const std::string description = label + (incoming ? " Eingangsrechnung" : " Ausgangsrechnung") +
                                    ENTRY_PARTNER_SEPARATOR + partner_name;
    const std::string via_account = label + " über " + account_name;
    std::vector<BookingLine> lines;
    if (incoming) {
        lines.push_back(
            {std::string(PAYABLE_ACCOUNT), amount, 0, label + ": Ausgleich Verbindlichkeit"});
        lines.push_back({account_code, 0, amount, via_account});
    } else {
        lines.push_back({account_code, amount, 0, via_account});
        lines.push_back(
            {std::string(RECEIVABLE_ACCOUNT), 0, amount, label + ": Ausgleich Forderung"});
    }

    insert_journal_entry(db,
                         {entry_id, invoice_id, "payment", payment_date, reference, description,
                          creator, created_at},
                         lines);
    boost::json::array line_records;
    for (const auto& line : lines) line_records.push_back(line.to_json());

    boost::json::object result{{"id", entry_id},
                               {"invoice_id", invoice_id},
                               {"entry_kind", "payment"},
                               {"entry_date", payment_date},
                               {"reference", reference},
                               {"description", description},
                               {"payment_account_code", account_code},
                               {"payment_cents", amount},
                               {"paid_total_cents", paid.paid_cents + amount},
                               {"remaining_cents", open_after},
                               {"status", open_after == 0 ? "paid" : "partial"},
                               {"created_at", created_at},
                               {"lines", _decorate_lines(db, line_records)}};
    transaction.commit();
    return result;
}

}  // namespace kontavia
