// Routes of uploaded invoice documents and of the loan register.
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

constexpr int CREATED = 201;
constexpr std::string_view XML_CONTENT_TYPE = "application/xml";

ApiResponse deleted() { return send_json(json::object{{"deleted", true}}); }

// The body is turned into an UploadedPdf before the store is called, so an exception from reading
// it ends the request with nothing created. The messages passed in are the invoice variant for
// this reader.
ApiResponse upload_invoice_document(const RouteContext& context) {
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

// The confirmation is built only after the store call has returned. An exception from the store
// skips it, so `deleted` can never be sent for a deletion that threw.
ApiResponse remove_invoice_document(const RouteContext& context) {
    InvoiceDocumentsStore(context.repository).delete_invoice_document(context.request.path_id);
    return deleted();
}

ApiResponse read_e_invoice_record(const RouteContext& context) {
    // The id comes from a path under /api/invoice-documents, so it is that path's document id that
    // reaches EInvoicesStore, here and in the XML download below.
    return send_json(EInvoicesStore(context.repository).get_e_invoice(context.request.path_id));
}

ApiResponse download_e_invoice_xml(const RouteContext& context) {
    // Not const, because the content is moved into the response on the next line. Only that member
    // is given up, so the filename can still be read from the same object.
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

// The uploading user is taken from the session and handed over beside the body, so an id that a
// client writes into the body does not take its place here. The user is read before the store is
// called, and an exception there stores nothing.
ApiResponse upload_loan(const RouteContext& context) {
    const std::string user_id = read_text(route_user(context), "id");
    return send_json(
        LoanDocumentsStore(context.repository).create_loan_document(context.request.body, user_id),
        CREATED);
}

ApiResponse download_loan(const RouteContext& context) {
    // The store's result goes straight to send_pdf, while the invoice download has to convert its
    // record with as_pdf() first.
    return send_pdf(
        LoanDocumentsStore(context.repository).get_loan_document(context.request.path_id));
}

ApiResponse remove_loan(const RouteContext& context) {
    LoanDocumentsStore(context.repository).delete_loan_document(context.request.path_id);
    return deleted();
}

}  // namespace

// The three POST routes carry files or documents in their bodies and take the LARGE limit; the GET
// and DELETE routes expect no body. The loan routes also name the feature `loan_documents`, and a
// new loan route should repeat it to stay in the same group. The handlers read `path_id`, so their
// paths need the `<id>` part.
void register_documents_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"POST",   "/api/invoice-documents",        USER, LARGE, {}, {},
               upload_invoice_document});
    table.add({"GET",    "/api/invoice-documents/<id>",   USER, NONE, {}, {},
               download_invoice_document});
    table.add({"DELETE", "/api/invoice-documents/<id>",   USER, NONE, {}, {},
               remove_invoice_document});
    table.add({"GET",    "/api/invoice-documents/<id>/e-invoice",     USER, NONE, {}, {},
               read_e_invoice_record});
    table.add({"GET",    "/api/invoice-documents/<id>/e-invoice.xml", USER, NONE, {}, {},
               download_e_invoice_xml});
    table.add({"POST",   "/api/e-invoices",               USER, LARGE, {}, {},
               upload_e_invoice});
    table.add({"GET",    "/api/loan-documents",           USER, NONE, {}, {"loan_documents"},
               list_loans});
    table.add({"POST",   "/api/loan-documents",           USER, LARGE, {}, {"loan_documents"},
               upload_loan});
    table.add({"GET",    "/api/loan-documents/<id>/file", USER, NONE, {}, {"loan_documents"},
               download_loan});
    table.add({"DELETE", "/api/loan-documents/<id>",      USER, NONE, {}, {"loan_documents"},
               remove_loan});
    // clang-format on
}

}  // namespace kontavia
