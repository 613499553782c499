// E-invoices of invoice documents: their record with the booking suggestion, their original XML,
// and uploads of XML e-invoices, which become invoice documents with a readable PDF.
//
// Reading the XML and rendering the PDF happen before any connection is opened; the document
// and its e-invoice are then stored in the one transaction of the invoice documents store.
#include "kontavia/core/errors.h"
#include "kontavia/documents/pdf_attachments.h"
#include "kontavia/einvoice/booking_suggestion.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_pdf.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/embedded_invoice.h"
#include "kontavia/storage/e_invoices_store.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "kontavia/storage/partners_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Both messages leave through InvoiceNotFoundError; the text alone tells an unknown document from
// one without an e-invoice.
constexpr std::string_view DOCUMENT_NOT_FOUND = "Der PDF-Beleg wurde nicht gefunden.";
constexpr std::string_view NO_E_INVOICE = "Dieser Beleg enthält keine E-Rechnung.";
constexpr std::string_view PDF_TOO_LARGE =
    "Die E-Rechnung ist zu groß, um sie als PDF-Beleg (höchstens 10 MB) zu speichern.";
constexpr std::string_view XML_EXTENSION = ".xml";
constexpr std::string_view PDF_EXTENSION = ".pdf";

// The left join keeps the document's row when it has no e-invoice. No row therefore means an
// unknown document, and a row with NULL columns means a document without an e-invoice; an inner
// join would merge the two cases.
constexpr std::string_view SELECT_E_INVOICE = R"sql(
SELECT e.filename, e.content
FROM invoice_documents AS d LEFT JOIN e_invoices AS e ON e.document_id = d.id
WHERE d.id = ?)sql";

constexpr std::string_view SELECT_DOCUMENT_CONTENT =
    "SELECT content FROM invoice_documents WHERE id = ?";

// The XML of the document's e-invoice, or nullopt when the document has none;
// InvoiceNotFoundError for an unknown document.
std::optional<StoredXml> find_stored_xml(SQLite::Database& db, const std::string& document_id) {
    SQLite::Statement query(db, std::string(SELECT_E_INVOICE));
    query.bind(1, document_id);
    if (!query.executeStep()) throw InvoiceNotFoundError(std::string(DOCUMENT_NOT_FOUND));
    if (query.getColumn(0).isNull()) return std::nullopt;
    return StoredXml{query.getColumn(0).getString(), query.getColumn(1).getString()};
}

// The XML of the document's e-invoice; the failures of get_e_invoice_xml.
StoredXml read_stored_xml(SQLite::Database& db, const std::string& document_id) {
    auto xml = find_stored_xml(db, document_id);
    if (!xml) throw InvoiceNotFoundError(std::string(NO_E_INVOICE));
    return std::move(*xml);
}

std::string read_document_content(SQLite::Database& db, const std::string& document_id) {
    SQLite::Statement query(db, std::string(SELECT_DOCUMENT_CONTENT));
    query.bind(1, document_id);
    if (!query.executeStep()) throw InvoiceNotFoundError(std::string(DOCUMENT_NOT_FOUND));
    return query.getColumn(0).getString();
}

// Why a document without a stored e-invoice has none: UnreadableFileError with the reason when
// its PDF carries an e-invoice that cannot be read, else InvoiceNotFoundError.
[[noreturn]] void refuse_missing_e_invoice(const std::string& pdf) {
    const einvoice::EmbeddedSearch search =
        einvoice::examine_embedded_e_invoice(embedded_pdf_files(pdf, MAX_XML_BYTES));
    if (!search.failure.empty()) throw UnreadableFileError(search.failure);
    throw InvoiceNotFoundError(std::string(NO_E_INVOICE));
}

// Builds the record that reading and uploading both answer with, so the two stay alike. The checks
// and the suggestion are computed anew on each call from the invoice and the partners passed in.
json::object e_invoice_answer(const std::string& document_id, const std::string& xml_filename,
                              const einvoice::EInvoice& invoice,
                              const std::vector<PartnerName>& partners) {
    json::object answer = e_invoice_to_json(invoice, einvoice::check_e_invoice(invoice));
    const einvoice::BookingSuggestion suggestion = einvoice::suggest_booking(invoice, partners);
    answer["document_id"] = document_id;
    answer["xml_filename"] = xml_filename;
    answer["booking_suggestion"] = einvoice::booking_suggestion_to_json(suggestion);
    answer["booking_suggestion_reason"] = suggestion.reason;
    return answer;
}

// "Rechnung 17.xml" -> "Rechnung 17.pdf".
std::string pdf_name_of(const std::string& xml_filename) {
    // Cuts the last four characters by length without comparing them, so the caller must pass a
    // name that ends in the extension.
    return xml_filename.substr(0, xml_filename.size() - XML_EXTENSION.size()) +
           std::string(PDF_EXTENSION);
}

}  // namespace

json::object EInvoicesStore::get_e_invoice(const std::string& document_id) {
    std::optional<StoredXml> xml;
    std::string pdf;
    std::vector<PartnerName> partners;
    {
        Connection db = database_.connect();
        SQLite::Transaction transaction(db);
        xml = find_stored_xml(db, document_id);
        if (xml) {
            partners = read_partner_names(db);
        } else {
            pdf = read_document_content(db, document_id);
        }
        transaction.commit();
    }
    // The PDF is read again only for documents without an e-invoice, after the connection ends.
    if (!xml) refuse_missing_e_invoice(pdf);
    return e_invoice_answer(document_id, xml->filename, einvoice::read_e_invoice(xml->content),
                            partners);
}

StoredXml EInvoicesStore::get_e_invoice_xml(const std::string& document_id) {
    Connection db = database_.connect();
    return read_stored_xml(db, document_id);
}

json::object EInvoicesStore::create_e_invoice(const einvoice::EInvoiceUpload& upload) {
    einvoice::EInvoice invoice = einvoice::read_e_invoice(upload.xml);
    einvoice::RenderedEInvoice rendered = einvoice::render_e_invoice(
        invoice, einvoice::check_e_invoice(invoice), upload.xml, upload.filename);
    if (rendered.pdf.size() > MAX_PDF_BYTES) throw AccountingError(std::string(PDF_TOO_LARGE));

    const UploadedPdf document_upload{pdf_name_of(upload.filename), std::move(rendered.pdf)};
    const einvoice::EmbeddedEInvoice e_invoice{upload.filename, upload.xml, std::move(invoice)};
    json::object document = InvoiceDocumentsStore(database_).create_invoice_document(
        document_upload, e_invoice, rendered.text);

    std::vector<PartnerName> partners;
    {
        Connection db = database_.connect();
        partners = read_partner_names(db);
    }
    const std::string document_id(document.at("id").as_string());
    json::object record =
        e_invoice_answer(document_id, upload.filename, e_invoice.invoice, partners);
    return json::object{{"document", std::move(document)}, {"e_invoice", std::move(record)}};
}

}  // namespace kontavia
