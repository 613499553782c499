/*
 * Copies an offer request out of the JSON body without judging it. read_offer_request takes the
 * plain fields with read_text, leaves the positions to read_items, which picks one of three forms,
 * and takes the creator and small-business flag from the user record. Unusable positions are
 * recorded in the result, so that a later check can report them.
 */
#include "kontavia/documents/offer_request.h"

#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/documents/offer_values.h"

namespace kontavia {
namespace {

namespace json = boost::json;

OfferItemRequest item_from_value(const json::value& element) {
    OfferItemRequest result;
    // An element of the wrong type is kept as an entry with is_object false, so the elements after
    // it keep their place in the numbering.
    if (!element.is_object()) {
        result.is_object = false;
        return result;
    }
    const json::object& item = element.get_object();
    result.description = read_text(item, "description");
    result.details = read_text(item, "details");
    result.quantity = read_text(item, "quantity");
    result.unit = read_text(item, "unit");
    result.unit_price = read_text(item, "unit_price");
    return result;
}

// The one position of the single-amount form, checked later by the same rules as a listed one.
OfferItemRequest single_amount_item(const json::object& body) {
    // details stays empty, and a quantity or unit in the body is not read in this form.
    OfferItemRequest result;
    result.description = read_text(body, "description");
    result.quantity = "1";
    result.unit = DEFAULT_OFFER_UNIT;
    result.unit_price = read_text(body, "net_amount");
    return result;
}

void read_items(const json::object& body, OfferRequest& request) {
    const auto* items = body.if_contains("items");
    if (items == nullptr || items->is_null()) {
        request.items_form = OfferItemsForm::SINGLE_AMOUNT;
        request.items.push_back(single_amount_item(body));
    } else if (items->is_array()) {
        request.items_form = OfferItemsForm::LIST;
        for (const json::value& element : items->get_array()) {
            request.items.push_back(item_from_value(element));
        }
    } else {
        request.items_form = OfferItemsForm::NOT_A_LIST;
    }
}

}  // namespace

OfferRequest read_offer_request(const json::object& body, const json::object& user) {
    OfferRequest request;
    request.offer_date = read_text(body, "offer_date");
    request.valid_until = read_text(body, "valid_until");
    request.customer_id = read_text(body, "customer_id");
    request.project_id = read_text(body, "project_id");
    request.subject = read_text(body, "subject");
    request.offer_text = read_text(body, "offer_text");
    read_items(body, request);
    // Absent and null differ here: absent leaves nullopt, null becomes an empty text.
    if (const auto* rate = body.if_contains("tax_rate")) request.tax_rate = value_to_text(*rate);

    request.small_business = boolean_flag(user, "small_business");
    request.created_by_user_id = trim_unicode(read_text(user, "id"));
    return request;
}

}  // namespace kontavia
