// Routes of the year-end area: the annual closing with its PDF and its finalization. The BWA and
// the business calculations are in routes_reports.cpp.
#include "kontavia/core/clock.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/pdf/annual_closing_layout.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/year_end_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

// The session user; the dispatcher resolves it before every year-end route.
json::object session_user(const RouteContext& context) {
    return user_record_json(context.request.user.value());
}

// The year of the query; the dispatcher puts in the current year when it is absent or empty.
std::int64_t query_year(const RouteContext& context) {
    return read_fiscal_year(context.request.query_value("year").value_or(""));
}

ClosingProfile closing_profile(const json::object& user) {
    return ClosingProfile{read_text(user, "company_name"), read_text(user, "first_name"),
                          read_text(user, "last_name"),    read_text(user, "street"),
                          read_text(user, "house_number"), read_text(user, "postal_code"),
                          read_text(user, "city"),         read_text(user, "vat_id")};
}

ApiResponse annual_closing(const RouteContext& context) {
    const AnnualClosing closing =
        YearEndStore(context.repository).annual_closing(query_year(context));
    return send_json(closing_to_json(closing));
}

ApiResponse annual_closing_pdf(const RouteContext& context) {
    const AnnualClosing closing =
        YearEndStore(context.repository).annual_closing(query_year(context));
    const std::string creation_date = local_date(context.repository.clock().now());
    return send_download(
        generate_annual_closing_pdf(closing, closing_profile(session_user(context)), creation_date),
        "application/pdf", annual_closing_file_name(closing));
}

ApiResponse finalize_annual_closing(const RouteContext& context) {
    const FinalizeClosingRequest request = read_finalize_closing_request(context.request.body);
    const AnnualClosing closing =
        YearEndStore(context.repository)
            .finalize_annual_closing(request, read_text(session_user(context), "id"));
    return send_json(closing_to_json(closing), CREATED);
}

}  // namespace

void register_closing_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/annual-closing",          USER, NONE, {YEAR_DEFAULTS_TO_CURRENT},
               {"annual_closing_draft"}, annual_closing});
    table.add({"GET",  "/api/annual-closing.pdf",      USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {},
               annual_closing_pdf});
    table.add({"POST", "/api/annual-closing/finalize", USER, STANDARD, {},
               {"annual_closing_finalization"}, finalize_annual_closing});
    // clang-format on
}

}  // namespace kontavia
