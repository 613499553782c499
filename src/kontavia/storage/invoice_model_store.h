// The invoice model inside the invoicing store: reading and checking the positions, tax case,
// dates, terms and correction of an invoice of the new shape on the caller's connection (inside
// the posting's write transaction, or the preview's read), storing its positions and tax
// breakdown, and the record members the answers carry. Internal to storage/invoices.cpp; the
// money rules are in booking/invoice_model.h. Not thread-safe beyond the caller's connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/booking/invoice_model.h"
#include "kontavia/booking/invoice_request.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/letterhead.h"

namespace kontavia {

// The invoice a credit note corrects.
struct CorrectedInvoice {
    std::string id;
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_id;  // empty when none
    std::string partner_name;
};

// The checked model members of one invoice.
struct ModelInvoice {
    DocumentKind kind = DocumentKind::INVOICE;
    TaxTreatment treatment = TaxTreatment::STANDARD;
    std::string exemption_reason;
    std::vector<InvoicePosition> positions;
    std::vector<TaxGroup> breakdown;
    InvoiceTotals totals;
    std::string delivery_date;  // the invoice date when neither date nor period was given
    std::string service_period_start;
    std::string service_period_end;
    std::string due_date;
    std::optional<int> payment_terms_days;
    std::string cash_discount_percent;  // plain decimal text; empty without Skonto
    std::optional<int> cash_discount_days;
    Money cash_discount;              // the Skonto amount of the gross
    std::string cash_discount_until;  // the last day of the Skonto
    std::string buyer_reference;
    std::string notes;
    std::string recipient_address;  // the buyer's address as the invoice was written
    std::string buyer_vat_id;
    std::string buyer_tax_number;
    std::optional<CorrectedInvoice> corrects;
};

// The document kind and, for a credit note, the corrected invoice (loaded and checked for type);
// runs before the partner is assigned, so that a credit note may leave the partner out.
struct ModelKind {
    DocumentKind kind = DocumentKind::INVOICE;
    std::optional<CorrectedInvoice> corrects;
};
ModelKind read_model_kind(SQLite::Database& db, const InvoiceRequest& request);

// The account record for a position's counter account: the chart's row, or a catalogue account
// that is not in the chart yet (with `join_chart` inserted into the chart first).
boost::json::object model_account(SQLite::Database& db, const std::string& code, bool join_chart);

// Checks and computes the model members in their order: tax case, positions (or the remainder
// of the corrected invoice), breakdown, dates of supply, due date and terms, Skonto, buyer
// reference and notes, the ids the tax case needs, the address rule of § 33 UStDV.
ModelInvoice prepare_model_invoice(SQLite::Database& db, const InvoiceRequest& request,
                                   InvoiceType type, const ModelKind& kind,
                                   const std::string& invoice_date,
                                   const std::optional<boost::json::object>& partner,
                                   const LetterheadData& letterhead, bool posting);

// The model columns of the invoice row, in the order of INVOICE_MODEL_COLUMN_NAMES, bound from
// parameter `index` + 1 on; returns the last index bound. Bound in the row's INSERT, so that the
// stored PDF is written once and never rewritten by an UPDATE of the same row.
inline constexpr const char* INVOICE_MODEL_COLUMN_NAMES =
    "document_kind, corrects_invoice_id, tax_treatment, exemption_reason, delivery_date, "
    "service_period_start, service_period_end, due_date, payment_terms_days, "
    "cash_discount_percent, cash_discount_days, buyer_reference, notes, recipient_address, "
    "buyer_vat_id, buyer_tax_number";
inline constexpr int INVOICE_MODEL_COLUMN_COUNT = 16;
int bind_model_columns(SQLite::Statement& statement, int index, const ModelInvoice& invoice);

// Inserts the positions and the tax breakdown of a posted invoice.
void store_model_rows(SQLite::Database& db, const std::string& invoice_id,
                      const ModelInvoice& invoice);

// The one position and one breakdown group of an invoice of the old shape.
ModelInvoice single_position_invoice(const std::string& description, const std::string& account,
                                     std::int64_t net_cents, int tax_rate, std::int64_t tax_cents,
                                     const std::string& invoice_date);

// Appends the model members to a preview or posting record.
void add_model_members(boost::json::object& record, const ModelInvoice& invoice);

// The model members that the PDF of an invoice of the new shape prints: positions, tax lines,
// dates, terms, tax-case note, buyer ids, correction (also for the e-invoice PDF of a stored
// invoice).
void fill_invoice_details(BusinessDocumentData& data, const ModelInvoice& model);

// The positions and breakdown records of one invoice as JSON arrays.
boost::json::array position_records(const std::vector<InvoicePosition>& positions);
boost::json::array breakdown_records(const std::vector<TaxGroup>& groups);

}  // namespace kontavia
