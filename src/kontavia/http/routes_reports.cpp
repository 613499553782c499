// Routes of the reports read from the journal: the BWA with its PDF, the business calculations,
// and the cash-basis profit statement (EÜR) with its PDF. The year is the query value `year`, the
// current year when it is absent.
#include "kontavia/core/clock.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/bwa_store.h"
#include "kontavia/storage/calculations_store.h"
#include "kontavia/storage/eur_store.h"
#include "kontavia/pdf/eur_pdf.h"
#include "kontavia/tax/eur_profit_method.h"

namespace kontavia {
namespace {

// The year of the query; the dispatcher puts in the current year when it is absent or empty.
std::int64_t requested_year(const RouteContext& context) {
    // The fallback to an empty string only matters on a route registered without that default; the
    // decision about such a value then lies with read_fiscal_year.
    return read_fiscal_year(context.request.query_value("year").value_or(""));
}

// The session user as the PDF needs it.
BwaPdfUser pdf_user(const RouteContext& context) {
    // The user record is fetched once and the three values are read from this copy.
    const boost::json::object user = route_user(context);
    return BwaPdfUser{read_text(user, "id"), read_text(user, "company_name"),
                      boolean_flag(user, "logo_available")};
}

ApiResponse bwa(const RouteContext& context) {
    return send_json(bwa_report_to_json(
        BwaStore(context.repository).business_management_report(requested_year(context))));
}

ApiResponse bwa_pdf(const RouteContext& context) {
    // Not const, because the content is moved into the response. The file name is another member,
    // so using it in the same call as the move is fine.
    StoredPdf pdf = BwaStore(context.repository)
                        .business_management_report_pdf(requested_year(context), pdf_user(context));
    return send_download(std::move(pdf.content), "application/pdf", pdf.filename);
}

ApiResponse calculations(const RouteContext& context) {
    return send_json(business_calculations_to_json(
        CalculationsStore(context.repository).business_calculations(requested_year(context))));
}

namespace json = boost::json;

// Keeps "no line number" apart from a number: an empty optional becomes null, while a present 0
// would be sent as 0.
json::value optional_line(const std::optional<int>& line) {
    return line ? json::value(*line) : json::value(nullptr);
}

// Also used for the two totals and the private withdrawals and deposits, which therefore carry
// line, code and section like ordinary lines. Any section other than INCOME is written as
// "expense", so a new section needs its own case here.
json::object eur_line_to_json(const EurLine& line) {
    return json::object{{"line", optional_line(line.line)},
                        {"code", line.code},
                        {"label", line.label},
                        {"section", line.section == EurSection::INCOME ? "income" : "expense"},
                        {"amount_cents", line.amount_cents}};
}

// The four lists are built first and then moved into the answer. The profit method is a separate
// parameter because it is taken from the user record and not from the statement.
json::object eur_statement_to_json(const EurStatement& statement, std::string_view profit_method) {
    json::array lines;
    for (const EurLine& line : statement.lines) lines.push_back(eur_line_to_json(line));
    json::array ten_day;
    // Both entry_date and assigned_year are sent, because a payment made around the turn of the
    // year can count for a year other than that of its date.
    for (const EurTenDayPayment& payment : statement.ten_day_payments) {
        ten_day.push_back(json::object{{"entry_date", payment.entry_date},
                                       {"reference", payment.reference},
                                       {"amount_cents", payment.amount_cents},
                                       {"assigned_year", payment.assigned_year}});
    }
    json::array unassigned;
    // These amounts are identified by account and not by a form line, so they stay in a list of
    // their own instead of being mixed into "lines".
    for (const EurUnassigned& entry : statement.unassigned) {
        unassigned.push_back(json::object{{"account_code", entry.account_code},
                                          {"account_name", entry.account_name},
                                          {"amount_cents", entry.amount_cents}});
    }
    json::array open_lines;
    // Only line, code and label are passed on; an open line is sent without an amount.
    for (const EurOpenLine& line : statement.open_lines) {
        open_lines.push_back(json::object{
            {"line", optional_line(line.line)}, {"code", line.code}, {"label", line.label}});
    }
    // result_cents is taken from the statement and not recalculated from the totals. result_type
    // follows its sign: 1 gives "profit", -1 gives "loss" and 0 gives "balanced".
    return json::object{
        {"year", statement.year},
        {"form_year", statement.form_year},
        {"form_source", statement.form_source},
        {"profit_method", profit_method},
        {"lines", std::move(lines)},
        {"income_total", eur_line_to_json(statement.income_total)},
        {"expense_total", eur_line_to_json(statement.expense_total)},
        {"result_cents", statement.result_cents},
        {"result_type", statement.result_cents > 0   ? "profit"
                        : statement.result_cents < 0 ? "loss"
                                                     : "balanced"},
        {"entertainment_non_deductible_cents", statement.entertainment_non_deductible_cents},
        {"private_withdrawals", eur_line_to_json(statement.private_withdrawals)},
        {"private_deposits", eur_line_to_json(statement.private_deposits)},
        {"asset_purchases_cents", statement.asset_purchases_cents},
        {"ten_day_payments", std::move(ten_day)},
        {"unassigned", std::move(unassigned)},
        {"open_lines", std::move(open_lines)},
    };
}

// Shared by the JSON and the PDF route, so both ask for the statement with the same year and the
// same small-business flag. The cast narrows a 64-bit year to int and relies on read_fiscal_year
// letting only values through that fit.
EurStatement requested_eur(const RouteContext& context, const json::object& user) {
    return EurStore(context.repository)
        .eur_statement(static_cast<int>(requested_year(context)),
                       boolean_flag(user, "small_business"));
}

ApiResponse eur(const RouteContext& context) {
    const json::object user = route_user(context);
    // Kept in a local variable because eur_statement_to_json takes a string_view, and the text
    // behind it has to live until that call is done.
    const std::string method = read_text(user, "profit_method");
    // The user's own text is passed on only if parse_profit_method recognises it. An empty or
    // unknown value is replaced by the name of the default method, so the client gets a known name
    // either way.
    return send_json(eur_statement_to_json(
        requested_eur(context, user),
        parse_profit_method(method) ? method : profit_method_name(DEFAULT_PROFIT_METHOD)));
}

ApiResponse eur_pdf(const RouteContext& context) {
    const json::object user = route_user(context);
    const EurStatement statement = requested_eur(context, user);
    // The document receives today's local date, whereas the file name is built from the year of
    // the statement, so an older year downloaded today is still named after that year.
    return send_download(
        generate_eur_pdf(statement, read_text(user, "company_name"),
                         local_date(context.repository.clock().now())),
        "application/pdf", eur_pdf_filename(statement.year));
}

}  // namespace

// All five routes carry YEAR_DEFAULTS_TO_CURRENT, on which requested_year depends. A further
// report that reads the year has to be registered with it too.
void register_reports_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET", "/api/bwa",     USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {"bwa_report"}, bwa});
    table.add({"GET", "/api/bwa.pdf", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {"bwa_report"},
               bwa_pdf});
    table.add({"GET", "/api/calculations", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT},
               {"business_calculations"}, calculations});
    table.add({"GET", "/api/eur",     USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {}, eur});
    table.add({"GET", "/api/eur.pdf", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {}, eur_pdf});
    // clang-format on
}

}  // namespace kontavia
