// Routes of uploaded invoice documents and of the loan register.
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "kontavia/storage/loan_documents_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

ApiResponse deleted() { return send_json(json::object{{"deleted", true}}); }

ApiResponse upload_invoice_document(const RouteContext& context) {
    return send_json(
        InvoiceDocumentsStore(context.repository).create_invoice_document(context.request.body),
        CREATED);
}

ApiResponse download_invoice_document(const RouteContext& context) {
    return send_pdf(InvoiceDocumentsStore(context.repository)
                        .get_invoice_document(context.request.path_id)
                        .as_pdf());
}

ApiResponse remove_invoice_document(const RouteContext& context) {
    InvoiceDocumentsStore(context.repository).delete_invoice_document(context.request.path_id);
    return deleted();
}

ApiResponse list_loans(const RouteContext& context) {
    return send_json(LoanDocumentsStore(context.repository).list_loan_documents());
}

ApiResponse upload_loan(const RouteContext& context) {
    const std::string user_id = read_text(_route_user(context), "id");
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

void register_documents_routes(RouteTable& table) {
    table.set("POST /api/invoice-documents", upload_invoice_document);
    table.set("GET /api/invoice-documents/<id>", download_invoice_document);
    table.set("DELETE /api/invoice-documents/<id>", remove_invoice_document);
    table.set("GET /api/loan-documents", list_loans);
    table.set("POST /api/loan-documents", upload_loan);
    table.set("GET /api/loan-documents/<id>/file", download_loan);
    table.set("DELETE /api/loan-documents/<id>", remove_loan);
}

}  // namespace kontavia
