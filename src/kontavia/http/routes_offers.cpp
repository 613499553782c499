// Routes of the offer register: number proposal, list, preview PDF, creation and stored PDF.
#include "kontavia/documents/offer_request.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/offers_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int CREATED = 201;

// The request body, read once, with the creating user and the small-business flag of the session
// user.
OfferRequest offer_request(const RouteContext& context) {
    return read_offer_request(context.request.body, route_user(context));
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
    return send_pdf(OffersStore(context.repository).preview_offer(offer_request(context)).pdf);
}

ApiResponse create(const RouteContext& context) {
    return send_json(OffersStore(context.repository).create_offer(offer_request(context)), CREATED);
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
