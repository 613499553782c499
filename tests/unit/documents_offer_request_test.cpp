/*
 * JSON bodies and session users go through read_offer_request, and the resulting OfferRequest is
 * compared field by field. Reading turns values into text without judging them: malformed
 * positions are recorded rather than refused, which leaves the decision to a later check. The
 * first test covers plain fields and the values taken from the user. The second covers the ways a
 * body can state its positions, which items_form records.
 */
#include <gtest/gtest.h>

#include <string>

#include "kontavia/documents/offer_request.h"

namespace kontavia {
namespace {

namespace json = boost::json;

TEST(DocumentsOfferRequest, ReadsTheBodyByTheReadingRuleAndTheUserFromTheSession) {
    // The body mixes the value kinds on purpose: padded strings, numbers, a null, a foreign
    // creator id and an item that is no object.
    const json::object body{{"offer_date", "2025-03-05"},
                            {"valid_until", " 2025-04-05 "},
                            {"customer_id", 42},
                            {"project_id", nullptr},
                            {"subject", " Fliesen "},
                            {"tax_rate", 7},
                            {"small_business", true},
                            {"created_by_user_id", "fremd"},
                            {"items", json::array{json::object{{"description", "A"},
                                                               {"quantity", 1.5},
                                                               {"unit", " m "},
                                                               {"unit_price", 10.005},
                                                               {"position_number", 9}},
                                                  json::value(5)}}};
    const OfferRequest request =
        read_offer_request(body, {{"id", " u-1 "}, {"small_business", false}});
    EXPECT_EQ(request.offer_date, "2025-03-05");
    // Blanks stay in body strings at this stage, whereas the user id further down arrives trimmed.
    EXPECT_EQ(request.valid_until, " 2025-04-05 ");
    EXPECT_EQ(request.customer_id, "42");
    // Null reads as empty text, and so does the absent offer_text below.
    EXPECT_EQ(request.project_id, "");
    EXPECT_EQ(request.subject, " Fliesen ");
    EXPECT_EQ(request.offer_text, "");
    EXPECT_EQ(request.tax_rate, "7");
    // The creator and the flag come from the user record, whatever the body says.
    EXPECT_FALSE(request.small_business);
    EXPECT_EQ(request.created_by_user_id, "u-1");

    EXPECT_EQ(request.items_form, OfferItemsForm::LIST);
    // ASSERT stops the test here if the count is wrong, because the lines below index into the
    // vector.
    ASSERT_EQ(request.items.size(), 2u);
    EXPECT_TRUE(request.items[0].is_object);
    EXPECT_EQ(request.items[0].description, "A");
    EXPECT_EQ(request.items[0].details, "");
    EXPECT_EQ(request.items[0].quantity, "1.5");
    EXPECT_EQ(request.items[0].unit, " m ");
    // 10.005 keeps its third decimal, so no rounding to cents has taken place yet.
    EXPECT_EQ(request.items[0].unit_price, "10.005");
    // The bad entry keeps its slot with is_object false, so the entries keep their numbering and a
    // later message can name the right position.
    EXPECT_FALSE(request.items[1].is_object);

    // The flag may also be the string "1", and an empty body is accepted.
    const OfferRequest small = read_offer_request({}, {{"small_business", "1"}});
    EXPECT_TRUE(small.small_business);
    EXPECT_EQ(small.created_by_user_id, "");
    // A missing tax rate stays distinguishable from one that was sent, which an empty string alone
    // could not express.
    EXPECT_FALSE(small.tax_rate.has_value());
}

TEST(DocumentsOfferRequest, FormsOfThePositions) {
    // Without items the body's own description and net_amount become one position with quantity 1
    // and unit "Stck". An items value of null has to behave exactly like a missing key.
    const json::object absent{{"description", " Pauschale "}, {"net_amount", 99.5}};
    json::object null_items = absent;
    null_items["items"] = nullptr;
    for (const json::object& body : {absent, null_items}) {
        const OfferRequest request = read_offer_request(body, {});
        EXPECT_EQ(request.items_form, OfferItemsForm::SINGLE_AMOUNT);
        ASSERT_EQ(request.items.size(), 1u);
        EXPECT_TRUE(request.items[0].is_object);
        EXPECT_EQ(request.items[0].description, " Pauschale ");
        EXPECT_EQ(request.items[0].quantity, "1");
        EXPECT_EQ(request.items[0].unit, "Stck");
        EXPECT_EQ(request.items[0].unit_price, "99.5");
    }
    // An empty array is still a list, so it must not fall back to the single-amount form.
    const OfferRequest empty = read_offer_request({{"items", json::array()}}, {});
    EXPECT_EQ(empty.items_form, OfferItemsForm::LIST);
    EXPECT_TRUE(empty.items.empty());
    // A string and an object are both present but no array. They get their own form and no
    // positions, instead of being taken for a missing key.
    for (const json::value& items : {json::value("viele"), json::value(json::object{})}) {
        const OfferRequest request = read_offer_request({{"items", items}}, {});
        EXPECT_EQ(request.items_form, OfferItemsForm::NOT_A_LIST);
        EXPECT_TRUE(request.items.empty());
    }
}

}  // namespace
}  // namespace kontavia
