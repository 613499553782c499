// Invoice documents: upload with text extraction and booking suggestions, download, removal.
//
// The text of up to 40 pages is extracted, and an embedded e-invoice read, before a connection is
// opened, so no lock is held while poppler and libxml2 read; the inserts and the partner read
// then share one short transaction.
#include <algorithm>

#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/core/xml_document.h"
#include "kontavia/documents/invoice_analysis.h"
#include "kontavia/documents/pdf_text.h"
#include "kontavia/documents/pdf_upload.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "kontavia/storage/partners_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr std::string_view DOCUMENT_NOT_FOUND = "Der PDF-Beleg wurde nicht gefunden.";

// invoice_id is the literal NULL, so ten columns have only nine placeholders and the bind
// positions skip it: id is 1 and filename is already 2. A new document therefore starts
// unattached.
constexpr std::string_view INSERT_DOCUMENT = R"sql(
INSERT INTO invoice_documents
    (id, invoice_id, filename, mime_type, content, size_bytes, sha256, extracted_text,
     extraction_status, created_at)
VALUES (?, NULL, ?, ?, ?, ?, ?, ?, ?, ?))sql";

// The document list joins this table on document_id, so a document may have at most one row here;
// a second would show the document twice and shift the page limit.
constexpr std::string_view INSERT_E_INVOICE = R"sql(
INSERT INTO e_invoices (document_id, syntax, filename, content, size_bytes, sha256, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?))sql";

// get_invoice_document reads these columns by position, so a change to their order must be made
// there too. The size is left out because the record derives it from the content.
constexpr std::string_view SELECT_DOCUMENT = R"sql(
SELECT id, invoice_id, filename, mime_type, content, sha256, extraction_status, created_at
FROM invoice_documents WHERE id = ?)sql";

// The invoice of the document, or else a free booking that names it as its receipt.
constexpr std::string_view SELECT_ATTACHMENT =
    "SELECT COALESCE(d.invoice_id, (SELECT b.id FROM bookings b WHERE b.document_id = d.id "
    "LIMIT 1)) FROM invoice_documents d WHERE d.id = ?";
// The statement does not test for an attachment itself; it relies on SELECT_ATTACHMENT having been
// checked earlier in the same transaction.
constexpr std::string_view DELETE_DOCUMENT = "DELETE FROM invoice_documents WHERE id = ?";

// The document list: one statement per status, each served by a created_at index of
// invoice_documents (DOCUMENT_LIST_INDEXES). Booked documents carry their invoice; the stored text
// is read only for unbooked ones, whose suggestions are worked out from it.
constexpr std::string_view LIST_COLUMNS = R"sql(
SELECT d.id, d.filename, d.size_bytes, d.extraction_status, d.created_at, e.syntax,
       i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, i.gross_cents,
       CASE WHEN d.invoice_id IS NULL THEN d.extracted_text ELSE '' END,
       (SELECT MIN(b.booking_number) FROM bookings AS b WHERE b.document_id = d.id)
FROM invoice_documents AS d )sql";
// Named, because without statistics the planner would take the unique index of invoice_id for
// "IS NULL" and sort the whole result.
constexpr std::string_view BY_UNBOOKED = "INDEXED BY idx_invoice_documents_unbooked";
// Used for booked and for all documents: rows come out in creation order, so SQLite can stop once
// the page is full. INDEXED BY is binding in SQLite: if the index is missing or unusable,
// preparing the statement fails instead of falling back to another plan.
constexpr std::string_view BY_CREATED = "INDEXED BY idx_invoice_documents_created";
// Left joins keep documents that have no e-invoice or no invoice; their columns come back as NULL,
// which read_entry tests. The line breaks at both ends separate the text from the index name
// before it and the filter after it.
constexpr std::string_view LIST_JOINS = R"sql(
LEFT JOIN e_invoices AS e ON e.document_id = d.id
LEFT JOIN invoices AS i ON i.id = d.invoice_id
)sql";
// A document is booked when an invoice is posted with it or a free booking names it.
constexpr std::string_view LIST_UNBOOKED =
    "WHERE d.invoice_id IS NULL AND NOT EXISTS "
    "(SELECT 1 FROM bookings AS b WHERE b.document_id = d.id)";
// The exact negation of LIST_UNBOOKED, so each document falls into one of the two lists. A change
// to one condition belongs in the other and in InvoiceDocumentListEntry::booked() as well.
constexpr std::string_view LIST_BOOKED =
    "WHERE d.invoice_id IS NOT NULL OR EXISTS "
    "(SELECT 1 FROM bookings AS b WHERE b.document_id = d.id)";
// The rowid gives documents with the same created_at a fixed order; without it, a document could
// appear on two pages or on none as the offset moves.
constexpr std::string_view LIST_ORDER = " ORDER BY d.created_at DESC, d.rowid DESC LIMIT ? OFFSET ?";

// The order of the parts matters: LIST_COLUMNS ends with the table alias, and SQLite accepts
// INDEXED BY only directly after it, before the joins. An empty filter gives a valid statement
// over all documents.
std::string list_statement(std::string_view index, std::string_view filter) {
    std::string sql(LIST_COLUMNS);
    sql.append(index).append(LIST_JOINS).append(filter).append(LIST_ORDER);
    return sql;
}

// One entry of the list by its id (the primary key).
const std::string& entry_sql() {
    // Uses the same column list as the page statements, so read_entry can read either result. No
    // index is named, since the lookup goes by id.
    static const std::string sql =
        std::string(LIST_COLUMNS) + std::string(LIST_JOINS) + "WHERE d.id = ?";
    return sql;
}

// The entry of the current row of a list statement, and the stored text in `text`.
InvoiceDocumentListEntry read_entry(SQLite::Statement& query, std::string& text) {
    InvoiceDocumentListEntry entry;
    entry.id = query.getColumn(0).getString();
    entry.filename = query.getColumn(1).getString();
    entry.size_bytes = query.getColumn(2).getInt64();
    entry.extraction_status = query.getColumn(3).getString();
    entry.created_at = query.getColumn(4).getString();
    if (!query.getColumn(5).isNull()) entry.e_invoice_syntax = query.getColumn(5).getString();
    // Column 6 is the id from the joined invoices row, so NULL means that no invoice was joined
    // and the optional stays empty.
    if (!query.getColumn(6).isNull()) {
        entry.invoice = DocumentInvoice{query.getColumn(6).getString(),
                                        query.getColumn(7).getString(),
                                        query.getColumn(8).getString(),
                                        query.getColumn(9).getString(),
                                        query.getColumn(10).getString(),
                                        query.getColumn(11).getInt64()};
    }
    // Empty for a document with an invoice. A document booked only through a free booking still
    // delivers its text here, so callers decide by booked() and not by whether the text is empty.
    text = query.getColumn(12).getString();
    // MIN over no rows yields NULL, so a document that no free booking names keeps nullopt.
    if (!query.getColumn(13).isNull()) entry.booking_number = query.getColumn(13).getInt64();
    return entry;
}

}  // namespace

// Each text is built once, on the first call, and the returned reference stays valid for the rest
// of the program.
const std::string& invoice_document_list_sql(DocumentListStatus status) {
    static const std::string unbooked = list_statement(BY_UNBOOKED, LIST_UNBOOKED);
    static const std::string booked = list_statement(BY_CREATED, LIST_BOOKED);
    static const std::string all = list_statement(BY_CREATED, "");
    switch (status) {
        case DocumentListStatus::booked:
            return booked;
        case DocumentListStatus::all:
            return all;
        default:
            return unbooked;
    }
}

namespace {

// Runs on the caller's connection inside its open transaction, after the document row is inserted,
// so that both rows are kept or neither is.
void insert_e_invoice(SQLite::Database& db, const std::string& document_id,
                      const einvoice::EmbeddedEInvoice& e_invoice, const std::string& created_at) {
    SQLite::Statement insert(db, std::string(INSERT_E_INVOICE));
    insert.bind(1, document_id);
    insert.bind(2, std::string(einvoice::syntax_name(e_invoice.invoice.syntax)));
    insert.bind(3, e_invoice.filename);
    // SQLite gets only a pointer to the XML, so the bytes must stay alive and unchanged until exec
    // has run; the caller's reference ensures that. The length is passed as int and has to fit
    // one.
    insert.bindNoCopy(4, e_invoice.xml.data(), static_cast<int>(e_invoice.xml.size()));
    insert.bind(5, static_cast<std::int64_t>(e_invoice.xml.size()));
    insert.bind(6, sha256_hex(e_invoice.xml));
    insert.bind(7, created_at);
    insert.exec();
}

}  // namespace

// Both overloads end in store_document and differ only in where the text and the e-invoice come
// from. Here a PDF without a recognised e-invoice passes nullopt, and only the document row is
// written.
json::object InvoiceDocumentsStore::create_invoice_document(const UploadedPdf& upload) {
    // One reading of the PDF gives its text and the files it carries.
    const PdfReading reading = read_pdf(upload.content, MAX_XML_BYTES);
    return store_document(upload, reading.text,
                          einvoice::find_embedded_e_invoice(reading.attachments));
}

json::object InvoiceDocumentsStore::create_invoice_document(
    const UploadedPdf& upload, const einvoice::EmbeddedEInvoice& e_invoice,
    std::string_view text) {
    return store_document(upload, known_pdf_text(text), e_invoice);
}

// Works in three steps: id, hash and timestamp are prepared first, then the rows are written and
// the partner names read in one transaction, and the suggestions are worked out after the commit.
json::object InvoiceDocumentsStore::store_document(
    const UploadedPdf& upload, const PdfText& extracted,
    const std::optional<einvoice::EmbeddedEInvoice>& e_invoice) {
    const std::string status(extraction_status_text(extracted.status));
    const std::string id = new_uuid4();
    const std::string sha256 = sha256_hex(upload.content);
    // Taken once, so that the document row, the e-invoice row and the answer carry the same time.
    const std::string created_at = utc_timestamp(database_.clock().now());

    // Declared outside the block so that the names outlive the connection, which is released
    // before the text is analysed.
    std::vector<PartnerName> partners;
    {
        Connection db = database_.connect();
        // A deferred transaction, which takes the write lock at its first insert. Reading the
        // partners before that would mean upgrading from a read lock, which SQLite can refuse as
        // busy. An exception before the commit rolls everything back.
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db, std::string(INSERT_DOCUMENT));
        insert.bind(1, id);
        insert.bind(2, upload.filename);
        insert.bind(3, std::string(PDF_MIME_TYPE));
        insert.bindNoCopy(4, upload.content.data(), static_cast<int>(upload.content.size()));
        insert.bind(5, static_cast<std::int64_t>(upload.content.size()));
        insert.bind(6, sha256);
        insert.bind(7, extracted.text);
        insert.bind(8, status);
        insert.bind(9, created_at);
        insert.exec();
        if (e_invoice) insert_e_invoice(db, id, *e_invoice, created_at);
        partners = read_partner_names(db);
        transaction.commit();
    }

    json::object answer;
    answer["id"] = id;
    answer["filename"] = upload.filename;
    answer["mime_type"] = PDF_MIME_TYPE;
    answer["size_bytes"] = upload.content.size();
    answer["sha256"] = sha256;
    answer["extraction_status"] = status;
    // Counts characters, not bytes: "Müller" counts 6, although it takes 7 bytes in UTF-8.
    answer["extracted_character_count"] = code_point_count(extracted.text);
    // The document is already committed here, so an exception from the analysis would leave it
    // stored.
    answer["suggestions"] = suggestions_to_json(analyze_invoice_text(extracted.text, partners));
    answer["created_at"] = created_at;
    return answer;
}

InvoiceDocumentRecord InvoiceDocumentsStore::get_invoice_document(const std::string& document_id) {
    Connection db = database_.connect();
    SQLite::Statement query(db, std::string(SELECT_DOCUMENT));
    query.bind(1, document_id);
    if (!query.executeStep()) throw InvoiceNotFoundError(std::string(DOCUMENT_NOT_FOUND));
    InvoiceDocumentRecord record;
    record.id = query.getColumn(0).getString();
    if (!query.getColumn(1).isNull()) record.invoice_id = query.getColumn(1).getString();
    record.filename = query.getColumn(2).getString();
    record.mime_type = query.getColumn(3).getString();
    // getString copies by the column's byte length, so zero bytes inside the PDF do not cut the
    // content short.
    record.content = query.getColumn(4).getString();
    record.sha256 = query.getColumn(5).getString();
    record.extraction_status = query.getColumn(6).getString();
    record.created_at = query.getColumn(7).getString();
    return record;
}

InvoiceDocumentList InvoiceDocumentsStore::list_invoice_documents(const DocumentListPage& page) {
    Connection db = database_.connect();
    // One read transaction, so that the page and the partner names come from the same state of the
    // database.
    SQLite::Transaction transaction(db);
    SQLite::Statement query(db, invoice_document_list_sql(page.status));
    // One row more than the page shows tells whether another page follows.
    query.bind(1, static_cast<std::int64_t>(page.limit) + 1);
    query.bind(2, static_cast<std::int64_t>(page.offset));

    InvoiceDocumentList list;
    // Runs parallel to list.documents: the text at an index belongs to the entry at the same
    // index, so both must grow together.
    std::vector<std::string> texts;
    while (query.executeStep()) {
        // With a limit of 50 the query asks for 51 rows; the 51st only sets has_more and is not
        // read into the list. With 50 rows or fewer the loop ends by itself and has_more stays
        // false.
        if (list.documents.size() == page.limit) {
            list.has_more = true;
            break;
        }
        std::string text;
        list.documents.push_back(read_entry(query, text));
        texts.push_back(std::move(text));
    }
    const bool any_unbooked =
        std::any_of(list.documents.begin(), list.documents.end(),
                    [](const InvoiceDocumentListEntry& entry) { return !entry.booked(); });
    const std::vector<PartnerName> partners =
        any_unbooked ? read_partner_names(db) : std::vector<PartnerName>{};
    // After the break above the query still has a row pending; SQLite allows a commit while a read
    // statement is open.
    transaction.commit();

    for (std::size_t index = 0; index < list.documents.size(); ++index) {
        if (!list.documents[index].booked()) {
            list.documents[index].suggestions = analyze_invoice_text(texts[index], partners);
        }
    }
    return list;
}

// Follows the same path as the list for a single row: the entry and, if it is unbooked, the
// partner names are read in one transaction, and the analysis runs after the commit.
InvoiceDocumentListEntry InvoiceDocumentsStore::get_invoice_document_entry(
    const std::string& document_id) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db);
    SQLite::Statement query(db, entry_sql());
    query.bind(1, document_id);
    if (!query.executeStep()) throw InvoiceNotFoundError(std::string(DOCUMENT_NOT_FOUND));
    std::string text;
    InvoiceDocumentListEntry entry = read_entry(query, text);
    std::vector<PartnerName> partners;
    if (!entry.booked()) partners = read_partner_names(db);
    transaction.commit();
    if (!entry.booked()) entry.suggestions = analyze_invoice_text(text, partners);
    return entry;
}

void InvoiceDocumentsStore::delete_invoice_document(const std::string& document_id) {
    Connection db = database_.connect();
    // Immediate, so that no posting can attach the document between the test and the delete.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement attachment(db, std::string(SELECT_ATTACHMENT));
    attachment.bind(1, document_id);
    // No row means that the document does not exist. An existing but unattached document does give
    // a row, with NULL in its one column, which is what the next test relies on.
    if (!attachment.executeStep()) throw InvoiceNotFoundError(std::string(DOCUMENT_NOT_FOUND));
    if (!attachment.getColumn(0).isNull()) {
        // Leaving by exception destroys the uncommitted transaction, which rolls it back and gives
        // up the write lock.
        throw AccountingError("Ein bereits gebuchter PDF-Beleg kann nicht entfernt werden.");
    }
    SQLite::Statement remove(db, std::string(DELETE_DOCUMENT));
    remove.bind(1, document_id);
    remove.exec();
    transaction.commit();
}

}  // namespace kontavia
