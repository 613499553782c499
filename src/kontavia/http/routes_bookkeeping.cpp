// Routes of the bookkeeping: accounts, partners and projects, invoices with their numbering,
// preview, posting, payments and stored PDFs, and the ledger views.
#include "kontavia/booking/invoice_request.h"
#include "kontavia/booking/partner_request.h"
#include "kontavia/booking/payment_request.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/partners_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

// The session user; the dispatcher resolves it before every bookkeeping route.
const json::object& session_user(const RouteContext& context) {
    return context.request.user.value();
}

ApiResponse accounts(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).list_accounts());
}

ApiResponse partners(const RouteContext& context) {
    return send_json(PartnersStore(context.repository).list_partners());
}

ApiResponse create_partner(const RouteContext& context) {
    return send_json(PartnersStore(context.repository)
                         .create_partner(read_partner_request(context.request.body)),
                     CREATED);
}

ApiResponse create_project(const RouteContext& context) {
    const ProjectRequest request = read_project_request(context.request.body);
    return send_json(
        PartnersStore(context.repository).create_project(context.request.path_id, request),
        CREATED);
}

ApiResponse invoices(const RouteContext& context) {
    return send_json(InvoicingStore(context.repository).list_invoices());
}

ApiResponse next_invoice_number(const RouteContext& context) {
    const std::string date = context.request.query_value("date").value_or("");
    return send_json(json::object{
        {"invoice_number", InvoicingStore(context.repository).next_invoice_number(date)}});
}

ApiResponse preview_invoice(const RouteContext& context) {
    const InvoiceRequest request =
        read_invoice_request(context.request.body, session_user(context), false);
    return send_json(InvoicingStore(context.repository).preview_invoice(request));
}

ApiResponse post_invoice(const RouteContext& context) {
    const InvoiceRequest request =
        read_invoice_request(context.request.body, session_user(context), false);
    return send_json(InvoicingStore(context.repository).post_invoice(request), CREATED);
}

ApiResponse pay_invoice(const RouteContext& context) {
    const PaymentRequest request =
        read_payment_request(context.request.body, read_text(session_user(context), "id"));
    return send_json(
        InvoicingStore(context.repository).post_payment(context.request.path_id, request), CREATED);
}

ApiResponse invoice_pdf(const RouteContext& context) {
    return send_pdf(
        InvoicingStore(context.repository).get_generated_invoice_pdf(context.request.path_id));
}

ApiResponse journal(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).list_journal());
}

ApiResponse trial_balance(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).trial_balance());
}

ApiResponse profit_and_loss(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).profit_and_loss());
}

ApiResponse dashboard_statistics(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).dashboard_statistics());
}

}  // namespace

void register_bookkeeping_routes(RouteTable& table) {
    table.set("GET /api/accounts", accounts);
    table.set("GET /api/partners", partners);
    table.set("POST /api/partners", create_partner);
    table.set("POST /api/partners/<id>/projects", create_project);
    table.set("GET /api/invoices", invoices);
    table.set("GET /api/invoices/next-number", next_invoice_number);
    table.set("POST /api/invoices/preview", preview_invoice);
    table.set("POST /api/invoices", post_invoice);
    table.set("POST /api/invoices/<id>/pay", pay_invoice);
    table.set("GET /api/invoices/<id>/pdf", invoice_pdf);
    table.set("GET /api/journal", journal);
    table.set("GET /api/trial-balance", trial_balance);
    table.set("GET /api/profit-loss", profit_and_loss);
    table.set("GET /api/dashboard-statistics", dashboard_statistics);
}

}  // namespace kontavia
