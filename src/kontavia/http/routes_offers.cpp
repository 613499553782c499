// Routes of the offer register: number proposal, list, preview PDF, creation and stored PDF.
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/offers_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

// The request body with the creating user and the user's small-business flag set by the server;
// values the client sent for them are overwritten.
json::object offer_payload(const RouteContext& context) {
    const json::object user = _route_user(context);
    json::object payload = context.request.body;
    payload["small_business"] = boolean_flag(user, "small_business");
    payload["created_by_user_id"] = read_text(user, "id");
    return payload;
}

ApiResponse next_number(const RouteContext& context) {
    const std::string date = context.request.query_value("date").value_or("");
    return send_json(
        json::object{{"offer_number", OffersStore(context.repository).next_offer_number(date)}});
}

ApiResponse list(const RouteContext& context) {
    return send_json(OffersStore(context.repository).list_offers());
}

ApiResponse preview(const RouteContext& context) {
    return send_pdf(OffersStore(context.repository).preview_offer(offer_payload(context)).pdf);
}

ApiResponse create(const RouteContext& context) {
    return send_json(OffersStore(context.repository).create_offer(offer_payload(context)), CREATED);
}

ApiResponse stored_pdf(const RouteContext& context) {
    return send_pdf(OffersStore(context.repository).get_offer_pdf(context.request.path_id));
}

}  // namespace

void register_offers_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",  "/api/offers/next-number", USER, NONE, {}, {"offers"}, next_number});
    table.add({"GET",  "/api/offers",             USER, NONE, {}, {"offers"}, list});
    table.add({"POST", "/api/offers/preview",     USER, STANDARD, {}, {"offers"}, preview});
    table.add({"POST", "/api/offers",             USER, STANDARD, {}, {"offers"}, create});
    table.add({"GET",  "/api/offers/<id>/pdf",    USER, NONE, {}, {"offers"}, stored_pdf});
    // clang-format on
}

}  // namespace kontavia
