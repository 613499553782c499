// Routes of uploaded invoice documents and of the loan register.
#include <charconv>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/einvoice/e_invoice_upload.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/e_invoices_store.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "kontavia/storage/loan_documents_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Serves uploaded invoice documents, the e-invoice records attached to them and the loan
// documents. Each handler builds a short-lived store on the request's repository, lets it do the
// work and wraps the result as JSON, PDF or XML download, so no state is kept here between
// requests. Uploads are parsed or handed on from the request body, while reads and deletes go by
// the id in the path. The document list is the one route that interprets query values:
// read_document_page turns them into a DocumentListPage or throws an AccountingError before the
// store is asked.
constexpr int CREATED = 201;
constexpr std::string_view XML_CONTENT_TYPE = "application/xml";

// Used when limit is missing or empty. It does not pass through bounded_count, so it has to be
// kept between 1 and MAX_LIST_LIMIT by hand.
constexpr std::size_t DEFAULT_LIST_LIMIT = 50;
constexpr std::size_t MAX_LIST_LIMIT = 200;
// Highest offset accepted, inclusive: 1000000000 passes and 1000000001 is refused.
constexpr std::size_t MAX_LIST_OFFSET = 1000000000;

// Shared answer of both delete handlers. They call it after the store has returned, so an
// exception from the store means this answer is not sent.
ApiResponse deleted() { return send_json(json::object{{"deleted", true}}); }

ApiResponse upload_invoice_document(const RouteContext& context) {
    // The body is parsed in a statement of its own, so if the parser throws, no store has been
    // created yet.
    const UploadedPdf upload =
        read_pdf_upload(context.request.body, INVOICE_DOCUMENT_UPLOAD_MESSAGES);
    return send_json(InvoiceDocumentsStore(context.repository).create_invoice_document(upload),
                     CREATED);
}

ApiResponse download_invoice_document(const RouteContext& context) {
    return send_pdf(InvoiceDocumentsStore(context.repository)
                        .get_invoice_document(context.request.path_id)
                        .as_pdf());
}

// A whole number from `low` to `high` written in ASCII digits only, or nullopt.
std::optional<std::size_t> bounded_count(std::string_view text, std::size_t low, std::size_t high) {
    // Unsigned on purpose of the parse below: from_chars accepts a minus sign only for signed
    // types, so "-1" fails instead of wrapping round to a huge count.
    std::size_t value = 0;
    // from_chars skips no blanks, takes no plus sign and ignores the locale, which limits the
    // input to plain ASCII digits. Leading zeros do pass: "007" gives 7.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A missing error is not enough, because parsing stops at the first foreign character: "12a"
    // yields 12 without error, but `end` then points at the "a". Digits too large for std::size_t
    // come back as an error and are refused here too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
    // Both bounds are inclusive. With 1 and 200, "0" and "201" give nullopt, while "1" and "200"
    // are returned.
    if (value < low || value > high) return {};
    return value;
}

// Missing and empty values are treated alike, so "?limit=" acts as if limit were not given. The
// checks run in the order status, limit, offset and the first bad value throws, so a request with
// several mistakes gets the message for one of them.
DocumentListPage read_document_page(const ApiRequest& request) {
    DocumentListPage page;
    const std::string status = request.query_value("status").value_or("");
    // The comparison is exact, including case: "Booked" matches no branch and ends in the
    // exception.
    if (status.empty() || status == "all") {
        page.status = DocumentListStatus::all;
    } else if (status == "unbooked") {
        page.status = DocumentListStatus::unbooked;
    } else if (status == "booked") {
        page.status = DocumentListStatus::booked;
    } else {
        throw AccountingError("Ungültiger Belegstatus: erlaubt sind unbooked, booked und all.");
    }
    const std::string limit = request.query_value("limit").value_or("");
    if (!limit.empty()) {
        // The lower bound is 1, so a limit of 0 is an error and not a request for an empty page. A
        // value above the maximum is refused as well, not cut down to it.
        const auto value = bounded_count(limit, 1, MAX_LIST_LIMIT);
        if (!value) {
            throw AccountingError("Der Wert für limit muss eine ganze Zahl von 1 bis " +
                                  std::to_string(MAX_LIST_LIMIT) + " sein.");
        }
        page.limit = *value;
    } else {
        page.limit = DEFAULT_LIST_LIMIT;
    }
    // There is no else branch: without an offset the page keeps the value that DocumentListPage
    // itself starts with, so the list relies on that initial value.
    const std::string offset = request.query_value("offset").value_or("");
    if (!offset.empty()) {
        const auto value = bounded_count(offset, 0, MAX_LIST_OFFSET);
        if (!value) throw AccountingError("Der Wert für offset muss eine ganze Zahl ab 0 sein.");
        page.offset = *value;
    }
    return page;
}

// A document without an invoice gives JSON null, so the "invoice" key is present in each entry and
// clients test its value, not its existence.
json::value document_invoice_json(const std::optional<DocumentInvoice>& invoice) {
    if (!invoice) return nullptr;
    return json::object{{"id", invoice->id},
                        {"invoice_type", invoice->invoice_type},
                        {"invoice_number", invoice->invoice_number},
                        {"invoice_date", invoice->invoice_date},
                        {"partner_name", invoice->partner_name},
                        {"gross_cents", invoice->gross_cents}};
}

// Used for the list as well as for the details route, so a field added here appears in both
// answers. Optional values are written as null instead of being left out, which keeps the set of
// keys the same for each document.
json::object document_entry_json(const InvoiceDocumentListEntry& entry) {
    json::object out;
    out["id"] = entry.id;
    out["filename"] = entry.filename;
    out["size_bytes"] = entry.size_bytes;
    out["extraction_status"] = entry.extraction_status;
    out["created_at"] = entry.created_at;
    // The two words are the same ones read_document_page accepts as a status filter, so a client
    // can send back what it received. Change them in both places.
    out["status"] = entry.booked() ? "booked" : "unbooked";
    // Derived from the presence of a syntax, so this flag and the field below cannot contradict
    // each other.
    out["e_invoice"] = entry.e_invoice_syntax.has_value();
    out["e_invoice_syntax"] = entry.e_invoice_syntax ? json::value(*entry.e_invoice_syntax)
                                                     : json::value(nullptr);
    out["invoice"] = document_invoice_json(entry.invoice);
    out["booking_number"] = entry.booking_number ? json::value(*entry.booking_number)
                                                 : json::value(nullptr);
    out["suggestions"] = suggestions_to_json(entry.suggestions);
    return out;
}

ApiResponse list_invoice_documents(const RouteContext& context) {
    const DocumentListPage page = read_document_page(context.request);
    const InvoiceDocumentList list =
        InvoiceDocumentsStore(context.repository).list_invoice_documents(page);
    json::array documents;
    documents.reserve(list.documents.size());
    for (const InvoiceDocumentListEntry& entry : list.documents) {
        documents.push_back(document_entry_json(entry));
    }
    // The limit and offset are the ones really applied, not the raw query: a request without limit
    // reads 50 here. While has_more is true, a client reaches the next page by adding limit to
    // offset, for example 0, 50, 100.
    return send_json(json::object{{"documents", std::move(documents)},
                                  {"limit", page.limit},
                                  {"offset", page.offset},
                                  {"has_more", list.has_more}});
}

ApiResponse invoice_document_details(const RouteContext& context) {
    return send_json(document_entry_json(
        InvoiceDocumentsStore(context.repository).get_invoice_document_entry(context.request.path_id)));
}

ApiResponse remove_invoice_document(const RouteContext& context) {
    InvoiceDocumentsStore(context.repository).delete_invoice_document(context.request.path_id);
    return deleted();
}

ApiResponse read_e_invoice_record(const RouteContext& context) {
    return send_json(EInvoicesStore(context.repository).get_e_invoice(context.request.path_id));
}

ApiResponse download_e_invoice_xml(const RouteContext& context) {
    // Not const, because the content is moved into the response below. The file name is a separate
    // member and stays usable after that move.
    StoredXml xml = EInvoicesStore(context.repository).get_e_invoice_xml(context.request.path_id);
    return send_download(std::move(xml.content), XML_CONTENT_TYPE, xml.filename);
}

ApiResponse upload_e_invoice(const RouteContext& context) {
    const einvoice::EInvoiceUpload upload = einvoice::read_e_invoice_upload(context.request.body);
    return send_json(EInvoicesStore(context.repository).create_e_invoice(upload), CREATED);
}

ApiResponse list_loans(const RouteContext& context) {
    return send_json(LoanDocumentsStore(context.repository).list_loan_documents());
}

ApiResponse upload_loan(const RouteContext& context) {
    // The id comes from the session user and is passed beside the body, so the creator of a loan
    // document is not taken from what the client sent.
    const std::string user_id = read_text(route_user(context), "id");
    return send_json(
        LoanDocumentsStore(context.repository).create_loan_document(context.request.body, user_id),
        CREATED);
}

ApiResponse download_loan(const RouteContext& context) {
    return send_pdf(
        LoanDocumentsStore(context.repository).get_loan_document(context.request.path_id));
}

ApiResponse remove_loan(const RouteContext& context) {
    LoanDocumentsStore(context.repository).delete_loan_document(context.request.path_id);
    return deleted();
}

}  // namespace

// The three POST routes carry uploads and are registered with LARGE. The GET and DELETE handlers
// do not read a body and use NONE. A route that starts reading one needs another limit here.
void register_documents_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"POST",   "/api/invoice-documents",        USER, LARGE, {}, {},
               upload_invoice_document});
    table.add({"GET",    "/api/invoice-documents",        USER, NONE, {}, {},
               list_invoice_documents});
    table.add({"GET",    "/api/invoice-documents/<id>",   USER, NONE, {}, {},
               download_invoice_document});
    table.add({"DELETE", "/api/invoice-documents/<id>",   USER, NONE, {}, {},
               remove_invoice_document});
    // The bare id path already answers with the PDF itself, so the JSON record of a single
    // document has its own path below it.
    table.add({"GET",    "/api/invoice-documents/<id>/details",       USER, NONE, {}, {},
               invoice_document_details});
    table.add({"GET",    "/api/invoice-documents/<id>/e-invoice",     USER, NONE, {}, {},
               read_e_invoice_record});
    table.add({"GET",    "/api/invoice-documents/<id>/e-invoice.xml", USER, NONE, {}, {},
               download_e_invoice_xml});
    // Uploading has its own path, while the stored record and its XML are read through the two
    // e-invoice paths under /api/invoice-documents.
    table.add({"POST",   "/api/e-invoices",               USER, LARGE, {}, {},
               upload_e_invoice});
    table.add({"GET",    "/api/loan-documents",           USER, NONE, {}, {"loan_documents"},
               list_loans});
    table.add({"POST",   "/api/loan-documents",           USER, LARGE, {}, {"loan_documents"},
               upload_loan});
    // For loans the PDF sits under /file, unlike invoice documents, where the bare id path
    // delivers it.
    table.add({"GET",    "/api/loan-documents/<id>/file", USER, NONE, {}, {"loan_documents"},
               download_loan});
    table.add({"DELETE", "/api/loan-documents/<id>",      USER, NONE, {}, {"loan_documents"},
               remove_loan});
    // clang-format on
}

}  // namespace kontavia
