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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/documents/invoice_analysis.h"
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

// Which documents a list holds: those not posted yet, those attached to an invoice, or both.
enum class DocumentListStatus { unbooked, booked, all };

// One page of the document list, newest upload first.
struct DocumentListPage {
    DocumentListStatus status = DocumentListStatus::unbooked;
    std::size_t limit = 50;
    std::size_t offset = 0;
};

// The invoice a booked document is attached to.
struct DocumentInvoice {
    std::string id;
    std::string invoice_type;
    std::string invoice_number;
    std::string invoice_date;
    std::string partner_name;
    std::int64_t gross_cents = 0;
};

// A document of the list, without its bytes. It is booked when an invoice was posted with it
// (`invoice`) or a free booking names it (`booking_number`, the lowest of them). `suggestions`
// are read from the stored text for documents not booked yet (empty for booked ones); `e_invoice_syntax` names the syntax of the
// e-invoice the document carries ("cii", "zugferd1", "ubl"), nullopt when it carries none.
struct InvoiceDocumentListEntry {
    std::string id;
    std::string filename;
    std::int64_t size_bytes = 0;
    std::string extraction_status;
    std::string created_at;
    std::optional<std::string> e_invoice_syntax;
    std::optional<DocumentInvoice> invoice;
    std::optional<std::int64_t> booking_number;
    InvoiceSuggestions suggestions;
    bool booked() const { return invoice.has_value() || booking_number.has_value(); }
};

struct InvoiceDocumentList {
    std::vector<InvoiceDocumentListEntry> documents;
    bool has_more = false;  // further documents follow after this page
};

class InvoiceDocumentsStore {
  public:
    explicit InvoiceDocumentsStore(AccountingRepository& database) : database_(database) {}

    // Stores a checked upload: extracts the text and reads an embedded e-invoice outside any
    // transaction, stores the document (with its e-invoice, when it carries a readable one) and
    // answers with id, filename, mime_type, size_bytes, sha256, extraction_status,
    // extracted_character_count, suggestions and created_at.
    boost::json::object create_invoice_document(const UploadedPdf& upload);
    // The same for a PDF this program laid out from an e-invoice the caller has read already:
    // `text` is the text the layout set (it is not read back from the PDF).
    boost::json::object create_invoice_document(const UploadedPdf& upload,
                                                const einvoice::EmbeddedEInvoice& e_invoice,
                                                std::string_view text);
    // InvoiceNotFoundError "Der PDF-Beleg wurde nicht gefunden." for an unknown id.
    InvoiceDocumentRecord get_invoice_document(const std::string& document_id);
    // One page of stored documents, newest upload first (ties: the later stored first), with their e-invoice state
    // and, for booked ones, their invoice: one indexed query for the page, plus one read of the
    // partner names when the page holds an unbooked document (for its suggestions).
    InvoiceDocumentList list_invoice_documents(const DocumentListPage& page);
    // The list entry of one document (for the invoice form that starts from it);
    // InvoiceNotFoundError "Der PDF-Beleg wurde nicht gefunden." for an unknown id.
    InvoiceDocumentListEntry get_invoice_document_entry(const std::string& document_id);
    // Deletes an unattached document; refuses an attached one (AccountingError) and an unknown id
    // (InvoiceNotFoundError).
    void delete_invoice_document(const std::string& document_id);

  private:
    // Stores the upload with its extracted text (and the e-invoice it carries, if any).
    boost::json::object store_document(const UploadedPdf& upload, const PdfText& extracted,
                                       const std::optional<einvoice::EmbeddedEInvoice>& e_invoice);

    AccountingRepository& database_;
};

// The list statement of a status (its parameters: limit, offset); also what the tests ask the
// query planner about.
const std::string& invoice_document_list_sql(DocumentListStatus status);

}  // namespace kontavia
