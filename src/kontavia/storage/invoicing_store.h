// InvoicingStore: invoice preview and posting, the invoice list and the stored invoice PDFs,
// payments, and the numbering of outgoing invoices (the number rules are in
// storage/numbering.h). A cheap view over the database owner; as safe for concurrent use as the
// owner.
//
//   InvoicingStore invoicing(repository);
//   boost::json::object posted =
//       invoicing.post_invoice(read_invoice_request(body, user, false));
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/booking/invoice_request.h"
#include "kontavia/booking/payment_request.h"
#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class InvoicingStore {
  public:
    explicit InvoicingStore(AccountingRepository& database) : database_(database) {}

    // The booking proposal with partner, project and document fields; writes nothing. The
    // checks run in this order: counter account, partner and project, document, the number of
    // an outgoing invoice, the booking proposal, the period lock.
    boost::json::object preview_invoice(const InvoiceRequest& request) const;
    // Posts an invoice in one immediate transaction: partner, document link, number, proposal,
    // period lock, duplicate check, PDF of outgoing invoices, invoice row, journal entry, lines.
    boost::json::object post_invoice(const InvoiceRequest& request);
    // Posts an outgoing invoice with the positions, customer, project and rate of an offer, in
    // one immediate transaction with the link that makes the offer name its invoice. The
    // request brings the invoice date (default today) and the model members (dates, terms).
    // InvoiceNotFoundError for an unknown offer; AccountingError when the offer already became
    // an invoice.
    boost::json::object post_offer_invoice(const std::string& offer_id, InvoiceRequest request);
    // Every invoice with its payment state, newest invoice date first, then newest creation.
    boost::json::array list_invoices() const;
    // The same list as JSON text, written from the rows straight into the text.
    std::string list_invoices_json() const;
    // True when posting an invoice of that type, partner name and number would be refused as a
    // duplicate: an invoice of that type and number exists under exactly the name the posting
    // books, which is the stored name of the automatic partner matching `partner_name` (trimmed,
    // ASCII case ignored) or, without one, the trimmed name itself.
    bool invoice_exists(std::string_view invoice_type, std::string_view partner_name,
                        std::string_view invoice_number) const;
    // The stored PDF of an invoice; InvoiceNotFoundError "Für diese Rechnung wurde kein PDF
    // erzeugt." when the invoice does not exist or has none.
    StoredPdf get_generated_invoice_pdf(std::string_view invoice_id) const;
    // The number the next outgoing invoice of `invoice_date` would get; reserves nothing.
    std::string next_invoice_number(std::string_view invoice_date) const;

    // Books a payment of the invoice through cash (1000) or bank (1200) in one immediate
    // transaction: one journal entry of kind 'payment' with two lines, never more than the open
    // amount. InvoiceNotFoundError, DuplicatePaymentError (fully paid) or AccountingError.
    boost::json::object post_payment(std::string_view invoice_id, const PaymentRequest& request);

    // The one payment operation behind post_payment and the bank match, on the caller's
    // connection inside its immediate transaction: checks the invoice, the period lock, the
    // open amount and the account, and writes the entry. `amount_cents`, when given, is the
    // amount (the bank match's); otherwise the request's amount or the whole open amount.
    // The answer is that of the payment route.
    static boost::json::object post_payment_on(SQLite::Database& db, const std::string& invoice_id,
                                               const PaymentRequest& request,
                                               std::optional<std::int64_t> amount_cents,
                                               const std::string& created_at);

    // Books the rest of the invoice's open amount as Skonto (cash_discount.h), on the caller's
    // connection inside its immediate transaction, as an entry of kind 'payment' that settles
    // the invoice: refused in German when the invoice grants no Skonto, `booking_date` lies after
    // its last day, nothing is open or the rest exceeds the Skonto. The answer: the entry with
    // its lines, `cash_discount_cents`, `net_cents` and `tax_cents`.
    static boost::json::object book_cash_discount_on(SQLite::Database& db,
                                                     const std::string& invoice_id,
                                                     const std::string& booking_date,
                                                     const std::string& created_by_user_id,
                                                     const std::string& created_at);

    // The posting on the caller's connection inside its immediate transaction, which the caller
    // commits or rolls back (the import posts groups of rows in one transaction).
    boost::json::object post_invoice_on(SQLite::Database& db, const InvoiceRequest& request);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
