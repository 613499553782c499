// EInvoicesStore: the e-invoices that invoice documents carry (table e_invoices, one per
// document at most): reading their record and their original XML, and turning an uploaded XML
// e-invoice into an invoice document. Uploaded PDFs get their e-invoice through the invoice
// documents store (storage/invoice_documents_store.h). A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   EInvoicesStore e_invoices(repository);
//   boost::json::object record = e_invoices.get_e_invoice(document_id);
//   boost::json::object created = e_invoices.create_e_invoice(read_e_invoice_upload(body));
#pragma once

#include <boost/json.hpp>
#include <string>

#include "kontavia/einvoice/e_invoice_upload.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

// The original XML of an e-invoice, as it was read.
struct StoredXml {
    std::string filename;
    std::string content;
};

class EInvoicesStore {
  public:
    explicit EInvoicesStore(AccountingRepository& database) : database_(database) {}

    // The record of the document's e-invoice (e_invoice_to_json, with its warnings) followed by
    // `document_id`, `xml_filename`, `booking_suggestion` (null when there is none) and
    // `booking_suggestion_reason` (German, empty when there is a suggestion). The suggestion
    // matches the seller against the partners as they are now. InvoiceNotFoundError "Der
    // PDF-Beleg wurde nicht gefunden." for an unknown document, "Dieser Beleg enthält keine
    // E-Rechnung." for a document without one. UnreadableFileError (422) with the reason when the
    // document's PDF carries an e-invoice that cannot be read ("Die eingebettete E-Rechnung
    // „factur-x.xml“ konnte nicht gelesen werden: ...").
    boost::json::object get_e_invoice(const std::string& document_id);

    // The original XML bytes of the document's e-invoice, unchanged; InvoiceNotFoundError as
    // above (also for a PDF whose e-invoice could not be read).
    StoredXml get_e_invoice_xml(const std::string& document_id);

    // Reads the uploaded XML (EInvoiceError, a 400, when it is no e-invoice), renders its
    // readable PDF with the XML embedded, and stores that PDF as an invoice document with its
    // e-invoice through the normal upload path. Answers {document: the upload answer of the
    // invoice documents store, e_invoice: the record as get_e_invoice gives it}.
    boost::json::object create_e_invoice(const einvoice::EInvoiceUpload& upload);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
