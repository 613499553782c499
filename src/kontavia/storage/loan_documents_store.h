// LoanDocumentsStore: the register of loan contracts (PDF files with a few descriptive fields).
// Entries carry id, title, lender, contract_number, contract_date, original_amount_cents,
// filename, mime_type, size_bytes, sha256, created_by_user_id, created_by_name, created_at; never
// the bytes. A cheap view over the database owner; as safe for concurrent use as the owner.
//
//   LoanDocumentsStore loans(repository);
//   boost::json::array register_entries = loans.list_loan_documents();
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

class LoanDocumentsStore {
  public:
    explicit LoanDocumentsStore(AccountingRepository& database) : database_(database) {}

    // Checks and stores an uploaded contract; the same file (SHA-256) is refused a second time.
    // A given creating user must exist (AuthenticationError otherwise).
    boost::json::object create_loan_document(const boost::json::object& payload,
                                             const std::optional<std::string>& creating_user_id);
    // Newest contract date first, entries without date last, then newest upload first.
    boost::json::array list_loan_documents();
    // InvoiceNotFoundError "Der Darlehensvertrag wurde nicht gefunden." for an unknown id.
    StoredPdf get_loan_document(const std::string& document_id);
    void delete_loan_document(const std::string& document_id);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
