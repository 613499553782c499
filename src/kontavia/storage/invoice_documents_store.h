// InvoiceDocumentsStore: uploaded invoice PDFs, stored unchanged with their extracted text;
// unattached until an invoice is posted with their id. A cheap view over the database owner; as
// safe for concurrent use as the owner.
//
//   InvoiceDocumentsStore documents(repository);
//   boost::json::object uploaded = documents.create_invoice_document(payload);
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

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

    // Checks the upload {filename, content_base64}, extracts the text outside any transaction,
    // stores the document and answers with id, filename, mime_type, size_bytes, sha256,
    // extraction_status, extracted_character_count, suggestions and created_at.
    boost::json::object create_invoice_document(const boost::json::object& payload);
    // InvoiceNotFoundError "Der PDF-Beleg wurde nicht gefunden." for an unknown id.
    InvoiceDocumentRecord get_invoice_document(const std::string& document_id);
    // Deletes an unattached document; refuses an attached one (AccountingError) and an unknown id
    // (InvoiceNotFoundError).
    void delete_invoice_document(const std::string& document_id);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
