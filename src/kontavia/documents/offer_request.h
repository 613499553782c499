// The offer request: an offer as the preview and creation routes submit it, read once from the
// JSON body. Reading checks nothing and never fails: every value is kept in the text form of the
// reading rule (core/request_values.h: a string unchanged, a number as its decimal text, absent or
// null as ""), so that it means exactly what the body said. The creating user and the
// small-business flag come from the logged-in user's record, never from the client. The checks run
// afterwards, in their fixed order, in check_offer_request (documents/offer_values.h). Pure and
// thread-safe.
//
//   OfferRequest request = read_offer_request(body, session_user);
//   OfferValues values = check_offer_request(request, lookup);   // throws AccountingError
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kontavia {

// One position as the body gives it; texts in their read form, untrimmed.
struct OfferItemRequest {
    bool is_object = true;  // false when the list element was no JSON object
    std::string description;
    std::string details;
    std::string quantity;
    std::string unit;
    std::string unit_price;
};

// How the body gives its positions.
enum class OfferItemsForm {
    SINGLE_AMOUNT,  // `items` absent or null: one position from `description` and `net_amount`
    LIST,           // `items` a list (possibly empty): one position per element, in list order
    NOT_A_LIST,     // `items` anything else: no positions
};

struct OfferRequest {
    std::string offer_date;
    std::string valid_until;
    std::string customer_id;
    std::string project_id;
    std::string subject;
    std::string offer_text;
    OfferItemsForm items_form = OfferItemsForm::SINGLE_AMOUNT;
    // SINGLE_AMOUNT: the one position with `description`, quantity "1", unit "Stck" and
    // `net_amount` as unit price. LIST: every element. NOT_A_LIST: empty.
    std::vector<OfferItemRequest> items;
    // tax_rate as read; nullopt when absent (the default rate applies).
    std::optional<std::string> tax_rate;
    // From the user's record, never from the client:
    bool small_business = false;
    std::string created_by_user_id;  // trimmed; empty when not recorded
};

// The request of `body` with the creator (`id`) and small-business flag of the safe user record
// `user`; members of the body with those names are ignored. Never throws.
[[nodiscard]] OfferRequest read_offer_request(const boost::json::object& body,
                                              const boost::json::object& user);

}  // namespace kontavia
