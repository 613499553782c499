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

std::string session_user_id(const RouteContext& context) {
    return read_text(session_user(context), "id");
}

ApiResponse accounts(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).list_accounts());
}

ApiResponse partners(const RouteContext& context) {
    return send_json_text(PartnersStore(context.repository).list_partners_json());
}

ApiResponse create_partner(const RouteContext& context) {
    return send_json(PartnersStore(context.repository)
                         .create_partner(read_partner_request(context.request.body),
                                         session_user_id(context)),
                     CREATED);
}

ApiResponse create_project(const RouteContext& context) {
    const ProjectRequest request = read_project_request(context.request.body);
    return send_json(
        PartnersStore(context.repository)
            .create_project(context.request.path_id, request, session_user_id(context)),
        CREATED);
}

ApiResponse invoices(const RouteContext& context) {
    return send_json_text(InvoicingStore(context.repository).list_invoices_json());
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
    return send_json_text(LedgerStore(context.repository).list_journal_json());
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
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/accounts",               USER, NONE, {}, {}, accounts});
    table.add({"GET",  "/api/partners",               USER, NONE, {}, {}, partners});
    table.add({"POST", "/api/partners",               USER, STANDARD, {}, {}, create_partner});
    table.add({"POST", "/api/partners/<id>/projects", USER, STANDARD, {}, {}, create_project});
    table.add({"GET",  "/api/invoices",               USER, NONE, {}, {}, invoices});
    table.add({"GET",  "/api/invoices/next-number",   USER, NONE, {}, {}, next_invoice_number});
    table.add({"POST", "/api/invoices/preview",       USER, STANDARD, {}, {}, preview_invoice});
    table.add({"POST", "/api/invoices",               USER, STANDARD, {}, {}, post_invoice});
    table.add({"POST", "/api/invoices/<id>/pay",      USER, STANDARD, {}, {}, pay_invoice});
    table.add({"GET",  "/api/invoices/<id>/pdf",      USER, NONE, {}, {"generated_invoice_pdfs"},
               invoice_pdf});
    table.add({"GET",  "/api/journal",                USER, NONE, {}, {}, journal});
    table.add({"GET",  "/api/trial-balance",          USER, NONE, {}, {}, trial_balance});
    table.add({"GET",  "/api/profit-loss",            USER, NONE, {}, {}, profit_and_loss});
    table.add({"GET",  "/api/dashboard-statistics",   USER, NONE, {}, {}, dashboard_statistics});
    // clang-format on
}

}  // namespace kontavia
