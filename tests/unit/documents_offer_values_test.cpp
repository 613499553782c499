/*
 * Payloads run through read_offer_request and then check_offer_request, with a small in-memory
 * party lookup in place of real master data. Refusals surface as AccountingError, which helpers
 * turn into message text, so a test can compare the exact wording or an empty string for success.
 * Quantities are checked as integer thousandths and money as integer cents. Most failure cases
 * start from one valid payload and break it, and those with two faults fix which check speaks
 * first. Storing has an additional check that runs on values already computed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/documents/offer_request.h"
#include "kontavia/documents/offer_values.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// One customer "k-1" with project "pr-1"; "l-1" exists only as a supplier, so it is no customer.
class FakeParties final : public OfferPartyLookup {
  public:
    // An id that is not known yields nullopt and no exception, so turning it into a user message
    // is left to the check that asked.
    std::optional<OfferCustomer> customer(const std::string& id) const override {
        if (id != "k-1") return std::nullopt;
        return OfferCustomer{"k-1", "Kunde GmbH", "Weg 1, 12345 Ort", "K-0001"};
    }
    // Both ids have to match, so a project is found only together with its own customer.
    std::optional<OfferProject> project_of_customer(const std::string& project_id,
                                                    const std::string& customer_id) const override {
        if (project_id != "pr-1" || customer_id != "k-1") return std::nullopt;
        return OfferProject{"pr-1", "P-7", "Umbau"};
    }
};

// A payload that passes every check, worth 1.5 x 10.00 = 15.00 net. Tests alter their own copy, so
// a failure can be traced to the change they made.
json::object valid_payload() {
    return {{"offer_date", "2025-03-05"},
            {"valid_until", "2025-04-05"},
            {"customer_id", "k-1"},
            {"subject", "Fliesenarbeiten"},
            {"items", json::array{json::object{{"description", "Fliesen legen"},
                                               {"quantity", "1,5"},
                                               {"unit", "m²"},
                                               {"unit_price", "10,00"}}}}};
}

// The values of a body sent by the session user `user`.
OfferValues values_of(const json::object& payload, const json::object& user = {}) {
    // The lookup is a temporary that lives until the end of this full expression, long enough for
    // the whole check.
    return check_offer_request(read_offer_request(payload, user), FakeParties{});
}

// Returns the message of the refusal, or an empty string if the payload is accepted. Another
// exception type is not caught and fails the test instead of passing for a refusal.
std::string error_of(const json::object& payload) {
    try {
        (void)values_of(payload);
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

// Takes a JSON value and not text, so numbers, null and booleans take the same conversion as in a
// request. The position number affects only the wording of the message.
std::string quantity_error(const json::value& value, int position_number = 1) {
    try {
        (void)quantity_to_millis(value_to_text(value), position_number);
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

TEST(DocumentsOfferValues, QuantitiesInThousandths) {
    struct Case {
        json::value value;
        std::int64_t millis;
    };
    // "1,5" and 1.5 both give 1500, since comma and dot are accepted as decimal separators.
    // Trailing zeros do not count as extra precision: "1,0000" is 1000 thousandths. One million is
    // the largest quantity, and it is itself still allowed.
    const std::vector<Case> accepted = {
        {"1,5", 1500},    {1.5, 1500},      {" 2 ", 2000},         {"0,001", 1},
        {"1,0000", 1000}, {"1e3", 1000000}, {1000000, 1000000000}, {"1000000.000", 1000000000},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(json::serialize(c.value));
        EXPECT_EQ(quantity_to_millis(value_to_text(c.value), 1), c.millis);
    }

    const std::string invalid = "Die Menge in Position 1 ist ungültig.";
    const std::string not_positive = "Die Menge in Position 1 muss größer als 0 sein.";
    const std::string too_precise =
        "Die Menge in Position 1 darf höchstens drei Nachkommastellen haben.";
    const std::string too_large = "Die Menge in Position 1 ist zu groß.";
    // The chosen message matters for the odd inputs. "1e-400" is positive but far finer than a
    // thousandth, so it must be called too precise and not zero, and "1e400" must be called too
    // large although a double cannot hold it. NaN and Infinity parse as numbers but fail the test
    // for a positive quantity. Null becomes empty text and is refused like "".
    const std::vector<std::pair<json::value, std::string>> refused = {
        {"0,0005", too_precise},
        {"1e-400", too_precise},
        {"1000000.001", too_large},
        {"1e400", too_large},
        {"0", not_positive},
        {"-1", not_positive},
        {"NaN", not_positive},
        {"Infinity", not_positive},
        {"abc", invalid},
        {"1.234,5", invalid},
        {"", invalid},
        {nullptr, invalid},
        {true, invalid},
    };
    for (const auto& [value, message] : refused) {
        SCOPED_TRACE(json::serialize(value));
        EXPECT_EQ(quantity_error(value), message);
    }
    // The number in the message follows the argument and is not fixed at 1.
    EXPECT_EQ(quantity_error("x", 7), "Die Menge in Position 7 ist ungültig.");
}

TEST(DocumentsOfferValues, QuantityText) {
    // Trailing zeros of the fraction are cut, and the point with them: 1250 becomes "1.25" and
    // 1000 becomes "1".
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {1000, "1"}, {1500, "1.5"}, {1250, "1.25"}, {1, "0.001"}, {1000000000, "1000000"}};
    for (const auto& [millis, text] : cases) EXPECT_EQ(quantity_text(millis), text);
}

TEST(DocumentsOfferValues, ValuesOfAValidOffer) {
    json::object payload = valid_payload();
    // The fake lookup compares ids exactly, so the project is found only if the blanks are trimmed
    // before the lookup.
    payload["project_id"] = " pr-1 ";
    const OfferValues values = values_of(payload, {{"id", " u-1 "}});
    EXPECT_EQ(values.customer.name, "Kunde GmbH");
    ASSERT_TRUE(values.project.has_value());
    EXPECT_EQ(values.project->project_number, "P-7");
    // The valid payload has no offer_text, so the default text is filled in.
    EXPECT_EQ(values.offer_text, DEFAULT_OFFER_TEXT);
    ASSERT_EQ(values.items.size(), 1u);
    EXPECT_EQ(values.items[0].quantity_millis, 1500);
    // 1500 thousandths x 1000 cents / 1000 = 1500 cents.
    EXPECT_EQ(values.items[0].line_total_cents, 1500);
    EXPECT_EQ(values.description, "Fliesen legen");
    EXPECT_EQ(values.net_cents, 1500);
    // With no rate in the payload 19 applies: 19 % of 1500 cents is 285, and 1500 + 285 = 1785
    // gross.
    EXPECT_EQ(values.tax_rate, 19);
    EXPECT_EQ(values.tax_cents, 285);
    EXPECT_EQ(values.gross_cents, 1785);
    EXPECT_EQ(values.created_by_user_id, "u-1");
}

TEST(DocumentsOfferValues, PositionsTotalsAndTax) {
    json::object payload = valid_payload();
    // The first item sends position number 9 and the second pads its texts, to show that neither
    // is taken over as sent.
    payload["items"] = json::array{
        json::object{{"description", "A"},
                     {"quantity", 1.5},
                     {"unit", "Stck"},
                     {"unit_price", "3,33"},
                     {"position_number", 9}},
        json::object{{"description", "B"},
                     {"details", "  lang  "},
                     {"quantity", "2"},
                     {"unit", " lfm. "},
                     {"unit_price", 2.5}},
    };
    payload["tax_rate"] = "7";
    const OfferValues values = values_of(payload);
    ASSERT_EQ(values.items.size(), 2u);
    // 1.5 x 333 cents = 499.5 cents, the half cent rounds up.
    EXPECT_EQ(values.items[0].line_total_cents, 500);
    // Positions are numbered by their place in the list, starting at 1.
    EXPECT_EQ(values.items[0].position_number, 1);
    EXPECT_EQ(values.items[1].position_number, 2);
    EXPECT_EQ(values.items[1].details, "lang");
    EXPECT_EQ(values.items[1].unit, "lfm.");
    // The offer's description is built from the item descriptions, one per line in list order.
    EXPECT_EQ(values.description, "A\nB");
    // The net total adds the line totals after rounding: 500 + 2 x 250 = 1000 cents. 7 % of that
    // is 70.
    EXPECT_EQ(values.net_cents, 1000);
    EXPECT_EQ(values.tax_cents, 70);

    // A small business pays no tax whatever rate is sent, so the valid rate 19 must end up as 0
    // and gross must equal net.
    payload["tax_rate"] = "19";
    const OfferValues small = values_of(payload, {{"small_business", "true"}});
    EXPECT_TRUE(small.small_business);
    EXPECT_EQ(small.tax_rate, 0);
    EXPECT_EQ(small.tax_cents, 0);
    EXPECT_EQ(small.gross_cents, small.net_cents);
}

TEST(DocumentsOfferValues, SingleAmountFormWhenItemsAreAbsentOrNull) {
    json::object absent = valid_payload();
    absent.erase("items");
    json::object null_items = valid_payload();
    null_items["items"] = nullptr;
    // The loop variable is a copy because the elements of the braced list are const and each
    // payload still gets its description and amount.
    for (json::object payload : {absent, null_items}) {
        payload["description"] = "Pauschale";
        payload["net_amount"] = "99,99";
        const OfferValues values = values_of(payload);
        ASSERT_EQ(values.items.size(), 1u);
        EXPECT_EQ(values.items[0].description, "Pauschale");
        // The implied quantity of one is 1000 thousandths, so the net total equals the amount
        // sent: 99,99 gives 9999 cents.
        EXPECT_EQ(values.items[0].quantity_millis, 1000);
        EXPECT_EQ(values.items[0].unit, "Stck");
        EXPECT_EQ(values.net_cents, 9999);
    }
}

TEST(DocumentsOfferValues, FirstFailingCheckGivesItsMessage) {
    // A minimal valid position. The lambdas below capture it by reference and copy it before a
    // change, so one case cannot affect the next.
    const json::object item{
        {"description", "X"}, {"quantity", "1"}, {"unit", "Stck"}, {"unit_price", "1"}};
    struct Case {
        std::string name;
        std::function<void(json::object&)> change;
        std::string message;
    };
    // A case with one fault fixes a message, and a case with two faults fixes an order. Length is
    // tested before the calendar: "2025-03-055" has 11 characters and is called too long, not
    // invalid. The customer and project lookups come before the positions, and the positions
    // before the tax rate. Reordering the checks would change what users see even if the same
    // payloads were refused.
    const std::vector<Case> cases = {
        {"no offer date", [](json::object& p) { p.erase("offer_date"); },
         "Angebotsdatum ist erforderlich."},
        {"no date and no customer",
         [](json::object& p) {
             // Two faults at once: the message about the date shows that dates are checked before
             // the customer.
             p["valid_until"] = "";
             p.erase("customer_id");
         },
         "Gültigkeitsdatum ist erforderlich."},
        {"date too long", [](json::object& p) { p["offer_date"] = "2025-03-055"; },
         "Angebotsdatum darf höchstens 10 Zeichen enthalten."},
        {"impossible date", [](json::object& p) { p["valid_until"] = "2025-02-30"; },
         "Angebots- und Gültigkeitsdatum müssen gültig sein."},
        {"German date", [](json::object& p) { p["offer_date"] = "05.03.2025"; },
         "Angebots- und Gültigkeitsdatum müssen gültig sein."},
        {"expires a day early", [](json::object& p) { p["valid_until"] = "2025-03-04"; },
         "Das Angebot kann nicht vor dem Angebotsdatum ablaufen."},
        {"supplier as customer", [](json::object& p) { p["customer_id"] = "l-1"; },
         "Bitte einen Kunden aus den Stammdaten auswählen."},
        {"foreign project", [](json::object& p) { p["project_id"] = "pr-2"; },
         "Das gewählte Projekt gehört nicht zum Kunden."},
        {"no subject", [](json::object& p) { p["subject"] = "  "; }, "Betreff ist erforderlich."},
        {"offer text too long", [](json::object& p) { p["offer_text"] = std::string(3001, 'a'); },
         "Angebotstext darf höchstens 3000 Zeichen enthalten."},
        {"empty item list", [](json::object& p) { p["items"] = json::array(); },
         "Bitte mindestens eine Leistungsposition anlegen."},
        {"items not a list", [](json::object& p) { p["items"] = "viele"; },
         "Bitte mindestens eine Leistungsposition anlegen."},
        {"101 positions", [&](json::object& p) { p["items"] = json::array(101, item); },
         "Ein Angebot darf höchstens 100 Positionen enthalten."},
        {"position not an object",
         [&](json::object& p) {
             // The valid item in front puts the bad one second, which shows that messages count
             // from 1.
             p["items"] = json::array{item, json::value(5)};
         },
         "Position 2 ist ungültig."},
        {"position without description",
         [&](json::object& p) {
             json::object second = item;
             second.erase("description");
             p["items"] = json::array{item, second};
         },
         "Beschreibung in Position 2 ist erforderlich."},
        {"details too long",
         [&](json::object& p) {
             json::object first = item;
             // 4001 characters is one more than allowed.
             first["details"] = std::string(4001, 'd');
             p["items"] = json::array{first};
         },
         "Ausführliche Leistungsbeschreibung in Position 1 darf höchstens 4000 Zeichen enthalten."},
        {"unit in lower case",
         [&](json::object& p) {
             json::object first = item;
             // Units are compared exactly, so "stck" is not accepted for "Stck".
             first["unit"] = "stck";
             p["items"] = json::array{first};
         },
         "Die Einheit in Position 1 muss Stck, m², m oder lfm. sein."},
        {"quantity before unit",
         [&](json::object& p) {
             json::object first = item;
             first["unit"] = "kg";
             // Unit and quantity are both wrong here, and the quantity is reported.
             first["quantity"] = "0";
             p["items"] = json::array{first};
         },
         "Die Menge in Position 1 muss größer als 0 sein."},
        {"price with thousands dot",
         [&](json::object& p) {
             json::object first = item;
             // A price with both separators is refused instead of guessing which one marks the
             // decimals.
             first["unit_price"] = "1.234,56";
             p["items"] = json::array{first};
         },
         "Der Netto-Einzelpreis in Position 1 ist ungültig."},
        {"price zero",
         [&](json::object& p) {
             json::object first = item;
             // A price of zero gets the same message as one that cannot be read.
             first["unit_price"] = "0";
             p["items"] = json::array{first};
         },
         "Der Netto-Einzelpreis in Position 1 ist ungültig."},
        {"single-amount form without amount",
         [](json::object& p) {
             // Removing items switches to the single-amount form. The description is supplied so
             // that its check passes and the missing net_amount is what fails, reported as the
             // unit price of position 1.
             p.erase("items");
             p["description"] = "Pauschale";
         },
         "Der Netto-Einzelpreis in Position 1 ist ungültig."},
        {"unsupported tax rate", [](json::object& p) { p["tax_rate"] = "16"; },
         "Unterstützt werden aktuell 0 %, 7 % und 19 %."},
        {"null tax rate", [](json::object& p) { p["tax_rate"] = nullptr; },
         "Der Steuersatz ist ungültig."},
        {"unknown customer before an empty item list",
         [](json::object& p) {
             // The empty list would fail on its own, so this message shows that the customer is
             // looked up first.
             p["customer_id"] = "l-1";
             p["items"] = json::array();
         },
         "Bitte einen Kunden aus den Stammdaten auswählen."},
        {"foreign project before a position that is no object",
         [](json::object& p) {
             p["project_id"] = "pr-2";
             p["items"] = json::array{json::value(5)};
         },
         "Das gewählte Projekt gehört nicht zum Kunden."},
        {"subject before items that are no list",
         [](json::object& p) {
             p["subject"] = "";
             p["items"] = "viele";
         },
         "Betreff ist erforderlich."},
        {"101 positions before a position that is no object",
         [&](json::object& p) {
             // 100 valid items plus a bad one at the front make 101. The limit is therefore tested
             // before even the first entry is looked at.
             json::array list(100, item);
             list.insert(list.begin(), json::value(5));
             p["items"] = list;
         },
         "Ein Angebot darf höchstens 100 Positionen enthalten."},
        {"offer text before the single-amount form",
         [](json::object& p) {
             // The single-amount form would fail as well, since the payload has no description,
             // but the offer text is checked earlier.
             p.erase("items");
             p["offer_text"] = std::string(3001, 'a');
         },
         "Angebotstext darf höchstens 3000 Zeichen enthalten."},
        {"single-amount form before the tax rate",
         [](json::object& p) {
             // The position built from the body lacks a description, which is reported before the
             // unsupported rate.
             p.erase("items");
             p["tax_rate"] = "16";
         },
         "Beschreibung in Position 1 ist erforderlich."},
        {"item list before the tax rate",
         [](json::object& p) {
             p["items"] = json::array();
             p["tax_rate"] = "16";
         },
         "Bitte mindestens eine Leistungsposition anlegen."},
        {"line total beyond 64 bits",
         [&](json::object& p) {
             json::object first = item;
             // The price is 9 x 10^18 cents and still fits into 64 bits, whose maximum is about
             // 9.22 x 10^18. Multiplying by a million does not, so the overflow has to be noticed
             // during the multiplication.
             first["quantity"] = "1000000";
             first["unit_price"] = "90000000000000000";
             p["items"] = json::array{first};
         },
         "Die Beträge des Angebots sind zu groß, um gespeichert zu werden."},
        {"net total beyond the storable range",
         [&](json::object& p) {
             json::object first = item;
             // Each line gives 1000 x 9 x 10^13 EUR = 9 x 10^18 cents, which just fits. Only the
             // sum of the two, 1.8 x 10^19, goes beyond the range, so the addition needs its own
             // guard.
             first["quantity"] = "1000";
             first["unit_price"] = "90000000000000";
             p["items"] = json::array{first, first};
         },
         "Die Beträge des Angebots sind zu groß, um gespeichert zu werden."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh payload for every case, because the change edits it in place.
        json::object payload = valid_payload();
        c.change(payload);
        EXPECT_EQ(error_of(payload), c.message);
    }

    json::object hundred = valid_payload();
    // The accepted side of two limits: exactly 100 positions, and below an offer that expires on
    // the day it is dated.
    hundred["items"] = json::array(100, item);
    EXPECT_EQ(error_of(hundred), "");
    json::object same_day = valid_payload();
    same_day["valid_until"] = same_day["offer_date"];
    EXPECT_EQ(error_of(same_day), "");
}

TEST(DocumentsOfferValues, ZeroLineTotalCanBePreviewedButNotStored) {
    json::object payload = valid_payload();
    // A thousandth of a piece at one cent is 0.001 cents, which rounds to 0. Quantity and price
    // are each valid, so only the computed line total shows the problem.
    payload["items"] = json::array{json::object{{"description", "Kleinstteil"},
                                                {"quantity", "0,001"},
                                                {"unit", "Stck"},
                                                {"unit_price", "0,01"}}};
    const OfferValues values = values_of(payload);
    EXPECT_EQ(values.items[0].line_total_cents, 0);
    try {
        check_offer_storable(values);
        // Reached only if nothing was thrown. Without it the test would pass silently when the
        // check accepts the values.
        ADD_FAILURE() << "a zero line total must not be stored";
    } catch (const AccountingError& error) {
        EXPECT_STREQ(error.what(),
                     "Der Gesamtpreis von Position 1 ergibt gerundet 0,00 EUR. "
                     "Bitte Menge oder Einzelpreis erhöhen.");
    }
    // The counterpart: an ordinary offer must pass, so a check that refuses everything would not
    // go unnoticed.
    EXPECT_NO_THROW(check_offer_storable(values_of(valid_payload())));
}

}  // namespace
}  // namespace kontavia
