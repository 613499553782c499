// EInvoiceExportStore: the e-invoices of posted outgoing invoices and credit notes — XRechnung
// in CII or UBL, and the invoice PDF as PDF/A-3 with the Factur-X EN 16931 XML inside. Each
// file is written from the stored invoice (positions, breakdown, tax case, dates, terms) and the
// seller and buyer kept with it at posting (storage/invoice_parties.h), so that two downloads of
// one invoice never differ; an invoice posted before the parties were kept uses its customer's
// master data and the company profile of the user who posted it as they stand. Each file is
// read back by the e-invoice reader before it is handed out (einvoice/e_invoice_writer.h). An invoice that
// lacks what a valid e-invoice needs is refused with the list of what is missing; no file is
// written for it. Reads only, one snapshot per call. A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   EInvoiceExportStore exports(repository);
//   EInvoiceFile xml = exports.xrechnung(invoice_id, einvoice::InvoiceSyntax::UBL);
#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/einvoice/e_invoice_writer.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

struct EInvoiceFile {
    std::string filename;
    std::string content_type;
    std::string content;
};

// The two kinds of e-invoice a user can download.
enum class EInvoiceKind { XRECHNUNG, ZUGFERD };

class EInvoiceExportStore {
  public:
    explicit EInvoiceExportStore(AccountingRepository& database) : database_(database) {}

    // The e-invoice record of the invoice `invoice_id` for `kind`, before any check.
    // InvoiceNotFoundError "Die Rechnung wurde nicht gefunden."; AccountingError for an incoming
    // invoice.
    einvoice::OutgoingEInvoice outgoing_e_invoice(std::string_view invoice_id,
                                                  EInvoiceKind kind) const;
    // What is missing per kind: {"xrechnung": {"ready", "missing": [...]}, "zugferd": {...}}.
    boost::json::object readiness(std::string_view invoice_id) const;
    // The XRechnung XML in `syntax` (CII or UBL), named "XRechnung-<number>.xml".
    // AccountingError "Für eine gültige E-Rechnung fehlen: …" listing every missing item.
    EInvoiceFile xrechnung(std::string_view invoice_id, einvoice::InvoiceSyntax syntax) const;
    // The invoice PDF as PDF/A-3b with the Factur-X EN 16931 XML as "factur-x.xml"; the same
    // refusal for missing items.
    EInvoiceFile zugferd_pdf(std::string_view invoice_id) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
