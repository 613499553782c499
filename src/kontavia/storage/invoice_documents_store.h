// InvoiceDocumentsStore: uploaded invoice PDFs, stored unchanged with their extracted text;
// unattached until an invoice is posted with their id. A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   InvoiceDocumentsStore documents(repository);
//   boost::json::object uploaded = documents.create_invoice_document(
//       read_pdf_upload(body, INVOICE_DOCUMENT_UPLOAD_MESSAGES));
//
// A document may carry an e-invoice (the XML inside a ZUGFeRD or Factur-X PDF): the upload reads
// it outside the transaction and keeps it in the table e_invoices beside the document, in the
// same transaction as the document. Its reading side is storage/e_invoices_store.h.
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "kontavia/documents/pdf_text.h"
#include "kontavia/documents/pdf_upload.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

// The messages of the invoice-document upload checks, in the order the checks run.
inline constexpr PdfUploadMessages INVOICE_DOCUMENT_UPLOAD_MESSAGES = {
    "Bitte eine PDF-Datei mit einem gültigen Dateinamen auswählen.",
    "Als Rechnungsbeleg sind nur PDF-Dateien zulässig.",
    "Die PDF-Datei konnte nicht gelesen werden.",
    "Die PDF-Datei darf höchstens 10 MB groß sein.",
    "Die ausgewählte Datei ist keine gültige PDF-Datei.",
};

// A stored invoice document with its bytes.
struct InvoiceDocumentRecord {
    std::string id;
    std::optional<std::string> invoice_id;
    std::string filename;
    std::string mime_type;
    std::string content;
    std::string sha256;
    std::string extraction_status;
    std::string created_at;
    std::size_t size_bytes() const { return content.size(); }
    StoredPdf as_pdf() const { return {filename, content}; }
};

class InvoiceDocumentsStore {
  public:
    explicit InvoiceDocumentsStore(AccountingRepository& database) : database_(database) {}

    // Stores a checked upload: extracts the text and reads an embedded e-invoice outside any
    // transaction, stores the document (with its e-invoice, when it carries a readable one) and
    // answers with id, filename, mime_type, size_bytes, sha256, extraction_status,
    // extracted_character_count, suggestions and created_at.
    boost::json::object create_invoice_document(const UploadedPdf& upload);
    // The same for a PDF whose e-invoice the caller has read already (a PDF made from it).
    boost::json::object create_invoice_document(const UploadedPdf& upload,
                                                const einvoice::EmbeddedEInvoice& e_invoice);
    // InvoiceNotFoundError "Der PDF-Beleg wurde nicht gefunden." for an unknown id.
    InvoiceDocumentRecord get_invoice_document(const std::string& document_id);
    // Deletes an unattached document; refuses an attached one (AccountingError) and an unknown id
    // (InvoiceNotFoundError).
    void delete_invoice_document(const std::string& document_id);

  private:
    // Stores the upload with its extracted text (and the e-invoice it carries, if any).
    boost::json::object store_document(const UploadedPdf& upload, const PdfText& extracted,
                                       const std::optional<einvoice::EmbeddedEInvoice>& e_invoice);

    AccountingRepository& database_;
};

}  // namespace kontavia
