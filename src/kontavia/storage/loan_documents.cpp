// The loan register: upload with duplicate refusal, list, download and removal of contracts.
#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/money.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/documents/pdf_upload.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/loan_documents_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr std::size_t MAX_TITLE_LENGTH = 200;
constexpr std::size_t MAX_LENDER_LENGTH = 200;
constexpr std::size_t MAX_CONTRACT_NUMBER_LENGTH = 100;
// Exactly the length of a YYYY-MM-DD date such as 2025-03-05.
constexpr std::size_t MAX_CONTRACT_DATE_LENGTH = 10;

// Filled by position, so the order of the texts must follow the members of PdfUploadMessages.
constexpr PdfUploadMessages LOAN_DOCUMENT_UPLOAD = {
    "Bitte einen Darlehensvertrag mit gültigem Dateinamen auswählen.",
    "Darlehensverträge können nur als PDF gespeichert werden.",
    "Der Darlehensvertrag konnte nicht gelesen werden.",
    "Der Darlehensvertrag darf höchstens 10 MB groß sein.",
    "Die ausgewählte Datei ist keine gültige PDF-Datei.",
};

constexpr std::string_view LOAN_NOT_FOUND = "Der Darlehensvertrag wurde nicht gefunden.";

// The entry columns; the list and the read-back of a new upload share them.
constexpr std::string_view LOAN_ENTRY_QUERY = R"sql(
SELECT l.id, l.title, l.lender, l.contract_number, l.contract_date, l.original_amount_cents,
       l.filename, l.mime_type, l.size_bytes, l.sha256, l.created_by_user_id,
       TRIM(COALESCE(u.first_name, '') || ' ' || COALESCE(u.last_name, '')) AS created_by_name,
       l.created_at
FROM loan_documents l LEFT JOIN users u ON u.id = l.created_by_user_id
)sql";
// Undated contracts after all dated ones; the rowid orders uploads of the same second.
constexpr std::string_view ALL_LOAN_ENTRIES =
    "ORDER BY l.contract_date = '', l.contract_date DESC, l.created_at DESC, l.rowid DESC";
constexpr std::string_view ONE_LOAN_ENTRY = "WHERE l.id = ?";

// LOAN_ENTRY_QUERY ends with a line break, so the tail can start directly with its keyword. The
// tail is one of the constants above; values from a request are bound, not joined in here.
std::string loan_entry_sql(std::string_view tail) {
    return std::string(LOAN_ENTRY_QUERY) + std::string(tail);
}

constexpr std::string_view SELECT_SAME_FILE = "SELECT 1 FROM loan_documents WHERE sha256 = ?";
// The thirteen placeholders are bound by number in create_loan_document, so a change to the column
// order must be made in both places.
constexpr std::string_view INSERT_LOAN = R"sql(
INSERT INTO loan_documents
    (id, title, lender, contract_number, contract_date, original_amount_cents, filename,
     mime_type, content, size_bytes, sha256, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))sql";
constexpr std::string_view SELECT_LOAN_FILE =
    "SELECT filename, content FROM loan_documents WHERE id = ?";
constexpr std::string_view DELETE_LOAN = "DELETE FROM loan_documents WHERE id = ?";

// The descriptive fields after checking. contract_date is either empty or a date that parsed, and
// a missing amount stays nullopt, which keeps it apart from an amount of zero.
struct LoanFields {
    std::string title;
    std::string lender;
    std::string contract_number;
    std::string contract_date;
    std::optional<std::int64_t> original_amount_cents;
};

// Throws at the first field that fails, so the caller gets either a complete set of fields or
// none.
LoanFields read_loan_fields(const json::object& payload) {
    LoanFields fields;
    fields.title = required_text(payload, "title", "Bezeichnung", MAX_TITLE_LENGTH);
    fields.lender = optional_text(payload, "lender", "Darlehensgeber", MAX_LENDER_LENGTH);
    fields.contract_number =
        optional_text(payload, "contract_number", "Vertragsnummer", MAX_CONTRACT_NUMBER_LENGTH);
    fields.contract_date =
        optional_text(payload, "contract_date", "Vertragsdatum", MAX_CONTRACT_DATE_LENGTH);
    // An empty date is allowed and marks an undated contract. The list sorts this column as text,
    // which gives calendar order only because the year comes first: '2025-03-05' sorts above
    // '2024-12-31'.
    if (!fields.contract_date.empty() && !parse_iso_date(fields.contract_date)) {
        throw AccountingError("Das Vertragsdatum ist ungültig.");
    }
    // Trimmed first, so an amount of blanks counts as not given and is not handed to
    // money_to_cents.
    const std::string amount = trim_unicode(read_text(payload, "original_amount"));
    if (!amount.empty()) fields.original_amount_cents = money_to_cents(json::value(amount));
    return fields;
}

bool exists(SQLite::Database& db, std::string_view sql, const std::string& value) {
    SQLite::Statement query(db, std::string(sql));
    query.bind(1, value);
    return query.executeStep();
}

}  // namespace

// Checks the payload, then runs the user check, duplicate test, insert and read-back in one
// transaction. An exception at any step before the commit rolls everything back when the
// transaction object is destroyed.
json::object LoanDocumentsStore::create_loan_document(
    const json::object& payload, const std::optional<std::string>& creating_user_id) {
    // Payload and file are checked before the database is opened, so a refused upload never holds
    // the write lock.
    const LoanFields fields = read_loan_fields(payload);
    const UploadedPdf upload = read_pdf_upload(payload, LOAN_DOCUMENT_UPLOAD);
    const std::string id = new_uuid4();
    // The hash covers only the file's bytes, so the same PDF under another name or title still
    // counts as a duplicate.
    const std::string sha256 = sha256_hex(upload.content);

    SQLite::Database db = database_.connect();
    // Immediate: the duplicate test and the insert must not interleave with another upload.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Runs inside the transaction: the write lock already held keeps the user from being deleted
    // between this check and the insert.
    require_acting_user(db, creating_user_id);
    if (exists(db, SELECT_SAME_FILE, sha256)) {
        throw AccountingError("Dieser Darlehensvertrag wurde bereits hochgeladen.");
    }
    SQLite::Statement insert(db, std::string(INSERT_LOAN));
    insert.bind(1, id);
    insert.bind(2, fields.title);
    insert.bind(3, fields.lender);
    insert.bind(4, fields.contract_number);
    insert.bind(5, fields.contract_date);
    // Without an amount, parameter 6 stays unbound, and SQLite inserts NULL for an unbound
    // parameter.
    if (fields.original_amount_cents) insert.bind(6, *fields.original_amount_cents);
    insert.bind(7, upload.filename);
    insert.bind(8, std::string(PDF_MIME_TYPE));
    // SQLite gets only a pointer to the bytes here, so upload must stay alive and unchanged until
    // exec has run.
    insert.bindNoCopy(9, upload.content.data(), static_cast<int>(upload.content.size()));
    // The size is stored in its own column, so the list can show it without reading the content.
    insert.bind(10, static_cast<std::int64_t>(upload.content.size()));
    insert.bind(11, sha256);
    bind_optional_user(insert, 12, creating_user_id);
    insert.bind(13, utc_timestamp(database_.clock().now()));
    insert.exec();

    // The entry is read back rather than built from the fields, so the answer has the same columns
    // as the list, including created_by_name, which comes from the join with users.
    SQLite::Statement entry(db, loan_entry_sql(ONE_LOAN_ENTRY));
    entry.bind(1, id);
    // Taken before the commit, so a failure while building the answer also undoes the insert.
    json::object answer = first_row(entry).value();
    transaction.commit();
    return answer;
}

json::array LoanDocumentsStore::list_loan_documents() {
    SQLite::Database db = database_.connect();
    SQLite::Statement query(db, loan_entry_sql(ALL_LOAN_ENTRIES));
    return rows_to_array(query);
}

StoredPdf LoanDocumentsStore::get_loan_document(const std::string& document_id) {
    SQLite::Database db = database_.connect();
    SQLite::Statement query(db, std::string(SELECT_LOAN_FILE));
    query.bind(1, document_id);
    // Loans share the not-found error type of the invoices; only the message differs.
    if (!query.executeStep()) throw InvoiceNotFoundError(std::string(LOAN_NOT_FOUND));
    // getString takes the column's byte length, so zero bytes inside the PDF do not cut it short.
    return {query.getColumn(0).getString(), query.getColumn(1).getString()};
}

void LoanDocumentsStore::delete_loan_document(const std::string& document_id) {
    SQLite::Database db = database_.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement remove(db, std::string(DELETE_LOAN));
    remove.bind(1, document_id);
    // exec returns the number of deleted rows. Zero means the id is unknown, and the throw leaves
    // the transaction uncommitted.
    if (remove.exec() == 0) throw InvoiceNotFoundError(std::string(LOAN_NOT_FOUND));
    transaction.commit();
}

}  // namespace kontavia
