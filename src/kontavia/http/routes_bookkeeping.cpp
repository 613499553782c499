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

// Serves partners, projects, invoices and payments, and the ledger views computed from the
// journal. Most handlers are thin: they read the request, call one store built on the request's
// repository and wrap the result as JSON, ready JSON text or PDF. The trial balance and the profit
// and loss have two forms: with a period in the query they convert a `PeriodLedger` here, and
// without one they pass on the store's own view. The period form also depends on the legal form
// found in the session user's record.
constexpr int CREATED = 201;

// The session user; the dispatcher resolves it before every bookkeeping route.
json::object session_user(const RouteContext& context) {
    // Each call builds the record anew, and `value()` throws if the request has no user.
    return user_record_json(context.request.user.value());
}

// The function of the same name in the bookings routes doesn't clash with this one, since both are
// in unnamed namespaces.
std::string session_user_id(const RouteContext& context) {
    return read_text(session_user(context), "id");
}

ApiResponse accounts(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).list_accounts());
}

ApiResponse partners(const RouteContext& context) {
    // The store delivers finished JSON text here. It has to go out through `send_json_text`; as a
    // JSON string value it would be quoted and escaped a second time.
    return send_json_text(PartnersStore(context.repository).list_partners_json());
}

ApiResponse create_partner(const RouteContext& context) {
    return send_json(PartnersStore(context.repository)
                         .create_partner(read_partner_request(context.request.body),
                                         session_user_id(context)),
                     CREATED);
}

ApiResponse update_partner(const RouteContext& context) {
    // This local hides the handler `partners` above for the rest of the function.
    PartnersStore partners(context.repository);
    const std::string& partner_id = context.request.path_id;
    // The stored partner is loaded first because the reader works from the old state and the body
    // together. The update must then go to the same id, which is why both calls use `partner_id`.
    const PartnerRequest request =
        read_partner_update(partners.stored_partner(partner_id), context.request.body);
    return send_json(partners.update_partner(partner_id, request, session_user_id(context)));
}

// The path id is that of the partner the project belongs to, not of a project.
ApiResponse create_project(const RouteContext& context) {
    const ProjectRequest request = read_project_request(context.request.body);
    return send_json(
        PartnersStore(context.repository)
            .create_project(context.request.path_id, request, session_user_id(context)),
        CREATED);
}

ApiResponse next_project_number(const RouteContext& context) {
    return send_json(
        json::object{{"project_number", PartnersStore(context.repository).next_project_number()}});
}

ApiResponse invoices(const RouteContext& context) {
    return send_json_text(InvoicingStore(context.repository).list_invoices_json());
}

ApiResponse next_invoice_number(const RouteContext& context) {
    // No default is registered for this route, so an absent date reaches the store as an empty
    // string, the same as an empty one.
    const std::string date = context.request.query_value("date").value_or("");
    return send_json(json::object{
        {"invoice_number", InvoicingStore(context.repository).next_invoice_number(date)}});
}

// Reads the body with the same arguments as `post_invoice`, so what the reader accepts for a
// preview it also accepts for posting. Keep the two calls alike when changing one. The answer is
// sent without the 201 status because it is only a preview.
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

ApiResponse offer_invoice(const RouteContext& context) {
    // Not const, unlike in the handlers above, because the request is moved into the store call
    // below; a const object could not be moved from.
    InvoiceRequest request =
        read_invoice_request(context.request.body, session_user(context), false);
    return send_json(InvoicingStore(context.repository)
                         .post_offer_invoice(context.request.path_id, std::move(request)),
                     CREATED);
}

// The invoice is named by the path and the payment by the body, so one request pays towards
// exactly one invoice.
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

// The period of the query values `year` or `from` and `to`; nullopt when none is given.
std::optional<FiscalPeriod> requested_period(const RouteContext& context) {
    // Maps a missing value to an empty string, so the period reader need not tell the two apart.
    // "?year=2024" arrives as "2024", "", "" and "?from=2024-01-01&to=2024-03-31" as "",
    // "2024-01-01", "2024-03-31".
    const auto value = [&](std::string_view name) {
        return context.request.query_value(name).value_or("");
    };
    return read_fiscal_period(value("year"), value("from"), value("to"));
}

// The legal form of the session user's company profile; the default while none is stored.
LegalForm company_legal_form(const RouteContext& context) {
    // Keep this copy in a named variable: `stored` points into it and is still read in the last
    // line.
    const boost::json::object user = session_user(context);
    const auto* stored = user.if_contains("legal_form");
    // Covers a missing key as well as a JSON null, since null is not a string.
    if (stored == nullptr || !stored->is_string()) return DEFAULT_LEGAL_FORM;
    // A text that names no known legal form also ends in the default, so an odd profile value
    // doesn't stop the report.
    return parse_legal_form(std::string_view(stored->get_string())).value_or(DEFAULT_LEGAL_FORM);
}

boost::json::object period_to_json(const FiscalPeriod& period) {
    boost::json::object record{{"period_start", format_iso_date(period.from)},
                               {"period_end", format_iso_date(period.to)}};
    // The key is written in either case: the number when the period has a year, otherwise null.
    // Both branches are spelled as `value` because the conditional operator needs a common type.
    record["year"] = period.year ? boost::json::value(*period.year) : boost::json::value();
    return record;
}

// Starts from the period's members and adds the accounts, totals and equity development. The
// amounts are copied from the ledger; only the balance check is worked out here.
boost::json::object period_trial_balance_to_json(const PeriodLedger& ledger) {
    boost::json::object record = period_to_json(ledger.period);
    boost::json::array accounts;
    for (const PeriodTrialBalanceRow& row : ledger.rows) {
        boost::json::object account{{"code", row.code},
                                    {"name", row.name},
                                    {"category", row.category},
                                    {"opening_balance_cents", row.opening_balance_cents},
                                    {"period_debit_cents", row.period_debit_cents},
                                    {"period_credit_cents", row.period_credit_cents},
                                    {"closing_balance_cents", row.closing_balance_cents}};
        // Writes the classification's members straight into the account, so it must come before
        // the account is moved into the array.
        row.classification.append_to(account);
        accounts.push_back(std::move(account));
    }
    record["accounts"] = std::move(accounts);
    record["legal_form"] = legal_form_name(ledger.legal_form);
    record["retained_earnings_account_code"] = ledger.retained_earnings_account_code;
    record["carried_result_cents"] = ledger.carried_result_cents;
    record["total_opening_balance_cents"] = ledger.total_opening_balance_cents;
    record["total_period_debit_cents"] = ledger.total_period_debit_cents;
    record["total_period_credit_cents"] = ledger.total_period_credit_cents;
    record["total_closing_balance_cents"] = ledger.total_closing_balance_cents;
    // Both conditions are needed. Period debits and credits of 11900 each with a closing total of
    // 0 give true; with a closing total of 100 the answer is false although the movements match.
    // The closing balances are signed, so debit and credit balances cancel out in their sum.
    record["is_balanced"] = ledger.total_period_debit_cents == ledger.total_period_credit_cents &&
                            ledger.total_closing_balance_cents == 0;
    record["result_cents"] = ledger.result_cents;
    // The nested "result_cents" comes from the equity figures, the outer one from the ledger
    // itself.
    record["equity_development"] =
        boost::json::object{{"opening_equity_cents", ledger.equity.opening_equity_cents},
                            {"private_deposits_cents", ledger.equity.private_deposits_cents},
                            {"private_withdrawals_cents", ledger.equity.private_withdrawals_cents},
                            {"result_cents", ledger.equity.result_cents},
                            {"closing_equity_cents", ledger.equity.closing_equity_cents}};
    return record;
}

boost::json::object period_profit_and_loss_to_json(const PeriodLedger& ledger) {
    boost::json::array accounts;
    // Uses `result_rows`, a separate list from the `rows` shown in the trial balance.
    for (const PeriodResultRow& row : ledger.result_rows) {
        accounts.push_back(boost::json::object{{"code", row.code},
                                               {"name", row.name},
                                               {"category", row.category},
                                               {"debit_cents", row.debit_cents},
                                               {"credit_cents", row.credit_cents},
                                               {"amount_cents", row.amount_cents}});
    }
    boost::json::object record{{"accounts", std::move(accounts)},
                               {"revenue_cents", ledger.revenue_cents},
                               {"expense_cents", ledger.expense_cents},
                               {"result_cents", ledger.result_cents},
                               {"result_type", result_type_name(ledger.result_cents)}};
    // The temporary object lives until the loop ends, so iterating over it directly is valid.
    // Assigning by key would overwrite an existing member, but "period_start", "period_end" and
    // "year" don't occur in the record above.
    for (auto& member : period_to_json(ledger.period)) record[member.key()] = member.value();
    return record;
}

ApiResponse trial_balance(const RouteContext& context) {
    LedgerStore ledger(context.repository);
    // The optional is tested in the condition, so `*period` is only read when there is one. The
    // legal form is looked up in this branch alone, as the view without a period takes none.
    if (const std::optional<FiscalPeriod> period = requested_period(context)) {
        return send_json(period_trial_balance_to_json(
            ledger.period_ledger(*period, company_legal_form(context))));
    }
    return send_json(ledger.trial_balance());
}

ApiResponse profit_and_loss(const RouteContext& context) {
    LedgerStore ledger(context.repository);
    // Asks for the same `period_ledger` with the same arguments as the trial balance, so for equal
    // queries both reports rest on the same calculation.
    if (const std::optional<FiscalPeriod> period = requested_period(context)) {
        return send_json(period_profit_and_loss_to_json(
            ledger.period_ledger(*period, company_legal_form(context))));
    }
    return send_json(ledger.profit_and_loss());
}

ApiResponse dashboard_statistics(const RouteContext& context) {
    return send_json(LedgerStore(context.repository).dashboard_statistics());
}

}  // namespace

// Handlers that use the session user need USER access here, and those that read a body need a
// limit other than NONE.
void register_bookkeeping_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/accounts",               USER, NONE, {}, {}, accounts});
    table.add({"GET",  "/api/partners",               USER, NONE, {}, {}, partners});
    table.add({"POST", "/api/partners",               USER, STANDARD, {}, {}, create_partner});
    table.add({"PUT",  "/api/partners/<id>",          USER, STANDARD, {}, {}, update_partner});
    table.add({"POST", "/api/partners/<id>/projects", USER, STANDARD, {}, {}, create_project});
    table.add({"GET",  "/api/projects/next-number",   USER, NONE, {}, {}, next_project_number});
    table.add({"GET",  "/api/invoices",               USER, NONE, {}, {}, invoices});
    // Can't be mistaken for an invoice id: the GET route with `<id>` below has a further segment,
    // "pdf".
    table.add({"GET",  "/api/invoices/next-number",   USER, NONE, {}, {}, next_invoice_number});
    table.add({"POST", "/api/invoices/preview",       USER, STANDARD, {}, {}, preview_invoice});
    table.add({"POST", "/api/invoices",               USER, STANDARD, {}, {}, post_invoice});
    table.add({"POST", "/api/invoices/<id>/pay",      USER, STANDARD, {}, {}, pay_invoice});
    // The `<id>` is that of the offer, while the answer describes the invoice made from it.
    table.add({"POST", "/api/offers/<id>/invoice",    USER, STANDARD, {}, {"offers"},
               offer_invoice});
    table.add({"GET",  "/api/invoices/<id>/pdf",      USER, NONE, {}, {"generated_invoice_pdfs"},
               invoice_pdf});
    table.add({"GET",  "/api/journal",                USER, NONE, {}, {}, journal});
    // Carries no year default on purpose of the handler's two forms: with the current year filled
    // in, `requested_period` would find a year and the view without a period could not be reached.
    // The same holds for the profit and loss.
    table.add({"GET",  "/api/trial-balance",          USER, NONE, {}, {}, trial_balance});
    table.add({"GET",  "/api/profit-loss",            USER, NONE, {}, {}, profit_and_loss});
    table.add({"GET",  "/api/dashboard-statistics",   USER, NONE, {}, {}, dashboard_statistics});
    // clang-format on
}

}  // namespace kontavia
