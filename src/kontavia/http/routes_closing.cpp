// The annual closing routes: the closing record of a year, its PDF and its finalization.
#include "kontavia/core/clock.h"
#include "kontavia/http/route_table.h"
#include "kontavia/pdf/annual_closing_layout.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/year_end_store.h"

namespace kontavia {

namespace {

// The year of the query (the dispatcher puts in the current year when it is missing).
std::int64_t query_year(const RouteContext& context) {
    return read_fiscal_year(context.request.query_value("year").value_or(""));
}

std::string user_text(const boost::json::object& user, std::string_view key) {
    const boost::json::value* value = user.if_contains(key);
    return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

ClosingProfile closing_profile(const boost::json::object& user) {
    return ClosingProfile{user_text(user, "company_name"), user_text(user, "first_name"),
                          user_text(user, "last_name"),    user_text(user, "street"),
                          user_text(user, "house_number"), user_text(user, "postal_code"),
                          user_text(user, "city"),         user_text(user, "vat_id")};
}

ApiResponse annual_closing(const RouteContext& context) {
    const YearEndStore store(context.repository);
    return send_json(closing_to_json(store.annual_closing(query_year(context))));
}

ApiResponse annual_closing_pdf(const RouteContext& context) {
    const YearEndStore store(context.repository);
    const AnnualClosing closing = store.annual_closing(query_year(context));
    const std::string creation_date = local_date(context.repository.clock().now());
    return send_download(
        generate_annual_closing_pdf(closing, closing_profile(*context.request.user), creation_date),
        "application/pdf", annual_closing_file_name(closing));
}

ApiResponse finalize_annual_closing(const RouteContext& context) {
    const FinalizeClosingRequest request = read_finalize_closing_request(context.request.body);
    const YearEndStore store(context.repository);
    const std::string user_id(context.request.user->at("id").as_string());
    return send_json(closing_to_json(store.finalize_annual_closing(request, user_id)), 201);
}

}  // namespace

void register_closing_routes(RouteTable& table) {
    table.set("GET /api/annual-closing", annual_closing);
    table.set("GET /api/annual-closing.pdf", annual_closing_pdf);
    table.set("POST /api/annual-closing/finalize", finalize_annual_closing);
}

}  // namespace kontavia
