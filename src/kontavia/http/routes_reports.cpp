// Routes of the reports read from the journal: the BWA with its PDF, and the business
// calculations. The year is the query value `year`, the current year when it is absent.
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/bwa_store.h"
#include "kontavia/storage/calculations_store.h"

namespace kontavia {
namespace {

// The year of the query; the dispatcher puts in the current year when it is absent or empty.
std::int64_t requested_year(const RouteContext& context) {
    return read_fiscal_year(context.request.query_value("year").value_or(""));
}

// The session user as the PDF needs it.
BwaPdfUser pdf_user(const RouteContext& context) {
    const boost::json::object user = route_user(context);
    return BwaPdfUser{read_text(user, "id"), read_text(user, "company_name"),
                      boolean_flag(user, "logo_available")};
}

ApiResponse bwa(const RouteContext& context) {
    return send_json(bwa_report_to_json(
        BwaStore(context.repository).business_management_report(requested_year(context))));
}

ApiResponse bwa_pdf(const RouteContext& context) {
    StoredPdf pdf = BwaStore(context.repository)
                        .business_management_report_pdf(requested_year(context), pdf_user(context));
    return send_download(std::move(pdf.content), "application/pdf", pdf.filename);
}

ApiResponse calculations(const RouteContext& context) {
    return send_json(business_calculations_to_json(
        CalculationsStore(context.repository).business_calculations(requested_year(context))));
}

}  // namespace

void register_reports_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET", "/api/bwa",     USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {"bwa_report"}, bwa});
    table.add({"GET", "/api/bwa.pdf", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {"bwa_report"},
               bwa_pdf});
    table.add({"GET", "/api/calculations", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT},
               {"business_calculations"}, calculations});
    // clang-format on
}

}  // namespace kontavia
