/*
 * Exercises the rules that turn JSON payloads into asset registrations, previews and GWG pool
 * submissions, along with the catalogue rates, the GWG limit and the pool forecast. Small builders
 * supply a payload that passes, a test changes some of its fields, and failure() reduces the
 * outcome to one string, so acceptance and refusal are compared in the same way. Table rows with
 * several broken fields pin which check speaks first, so reordering checks in the rules breaks
 * them even if every message stays the same. Amounts go in as German decimal text or as JSON
 * numbers in euros and come out as whole cents.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kontavia/assets/acquisition_rules.h"
#include "kontavia/assets/gwg_pool_rules.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Starts from three fields that pass every check and lays the changes over them, replacing a key
// that exists and adding one that does not. A change to nullptr keeps the key with a JSON null; it
// does not remove the key.
json::object registration(const json::object& changes) {
    json::object payload{{"description", "Laptop"},
                         {"acquisition_date", "2025-07-01"},
                         {"acquisition_costs", "1000,00"}};
    for (const auto& member : changes) payload[member.key()] = member.value();
    return payload;
}

// Runs the action and returns the text of the AccountingError it throws. Only that type is caught,
// so a different exception escapes and fails the test instead of being mistaken for a refusal.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const AccountingError& error) {
        return error.what();
    }
    // Stands for "nothing thrown" and equals none of the expected messages, so a payload accepted
    // by mistake fails its row. ValueBoundsAndRequestSize compares with this exact text; change
    // both together.
    return "(kein Fehler)";
}

// The rows follow the order of the checks. Where a row breaks two fields, the earlier check must
// win: a description of 201 characters with an empty date reports the description. Some rows sit
// on an edge: a lone no-break space counts as blank, "0,004" rounds to 0 cents and is refused, and
// 92233720368547758,07 is the largest 64-bit cent value, so one more cent of ancillary costs makes
// the sum too large.
TEST(AssetsAcquisitionRules, RegistrationChecksInOrder) {
    const struct {
        json::object payload;
        const char* message;
    } cases[] = {
        {registration({{"description", " \u00a0"}}), "Bezeichnung ist erforderlich."},
        {registration({{"description", std::string(201, 'x')}, {"acquisition_date", ""}}),
         "Bezeichnung darf höchstens 200 Zeichen enthalten."},
        {registration({{"acquisition_date", nullptr}}), "Anschaffungsdatum ist erforderlich."},
        {registration({{"acquisition_date", "2025-07-011"}}),
         "Anschaffungsdatum darf höchstens 10 Zeichen enthalten."},
        {registration({{"acquisition_date", "2025-02-29"}, {"acquisition_costs", "x"}}),
         "Das Anschaffungsdatum ist ungültig."},
        {registration({{"acquisition_date", "1.7.2025"}}), "Das Anschaffungsdatum ist ungültig."},
        {registration({{"acquisition_costs", "abc"}}),
         "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden."},
        {registration({{"acquisition_costs", "-5"}}),
         "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden."},
        {registration({{"acquisition_costs", "0,004"}}),
         "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden."},
        {registration({{"ancillary_costs", "x"}, {"depreciation_method", "y"}}),
         "Die Anschaffungsnebenkosten sind ungültig."},
        {registration({{"ancillary_costs", "-0,01"}}),
         "Die Anschaffungsnebenkosten dürfen nicht negativ sein."},
        {registration({{"acquisition_costs", "92233720368547758,07"}, {"ancillary_costs", "0,01"}}),
         "Die Summe aus Anschaffungskosten und Anschaffungsnebenkosten ist zu groß."},
        // The method is checked even when depreciation is off.
        {registration({{"depreciation_method", "Linear"}, {"gwg_immediate", true}}),
         "Bitte eine gültige Abschreibungsmethode auswählen."},
        {registration({{"gwg_immediate", true}}),
         "Die GWG-Sofortabschreibung erfordert eine aktivierte Abschreibung."},
        {registration({{"gwg_immediate", "1"},
                       {"depreciation_enabled", "true"},
                       {"depreciation_method", "degressive"}}),
         "GWG werden im Anschaffungsjahr zu 100 % abgeschrieben."},
    };
    for (const auto& c : cases) {
        // Several rows expect the same message, so the payload is printed to tell which one
        // failed.
        EXPECT_EQ(failure([&] { (void)read_acquisition_registration(c.payload); }), c.message)
            << write_json(c.payload);
    }
}

TEST(AssetsAcquisitionRules, ReadsTheRegistration) {
    // Mixes the input forms that must be accepted: padded text, a JSON number beside decimal text
    // for the amounts, the integer 1 as a flag, and a blank method that falls back to "linear".
    const AcquisitionInput input =
        read_acquisition_registration(registration({{"description", "  Laptop  "},
                                                    {"acquisition_date", " 2025-07-01 "},
                                                    {"acquisition_costs", 699.99},
                                                    {"ancillary_costs", "100,005"},
                                                    {"depreciation_enabled", 1},
                                                    {"depreciation_method", "  "},
                                                    {"afa_asset_key", " laptop "}}));
    EXPECT_EQ(input.description, "Laptop");
    EXPECT_EQ(input.acquisition_date, "2025-07-01");
    // The JSON number 699.99 has no exact binary form, yet it has to arrive as 69999 without
    // losing a cent.
    EXPECT_EQ(input.acquisition_costs_cents, 69999);
    // 100,005 lies half a cent above 100,00 and is rounded up to 10001 cents.
    EXPECT_EQ(input.ancillary_costs_cents, 10001);
    // The decisive value is costs plus ancillary costs: 69999 + 10001 = 80000.
    EXPECT_EQ(input.decisive_value_cents(), 80000);
    EXPECT_TRUE(input.depreciation_enabled);
    EXPECT_EQ(input.depreciation_method, "linear");
    // The payload has no such key, and an absent flag reads as false.
    EXPECT_FALSE(input.gwg_immediate);
    EXPECT_EQ(input.afa_asset_key, "laptop");
}

// A preview tests the sign of the amount before rounding: "0,004" is greater than 0 and passes,
// then becomes 0 cents. Registration refuses the same text, so code working on a preview has to
// cope with zero costs.
TEST(AssetsAcquisitionRules, PreviewLetsCostsRoundToZero) {
    const AcquisitionInput input = read_acquisition_preview(
        {{"acquisition_date", "2025-07-01"}, {"acquisition_costs", "0,004"}});
    EXPECT_EQ(input.acquisition_costs_cents, 0);
    // A preview accepts a missing description and leaves the field empty.
    EXPECT_TRUE(input.description.empty());
    // Not a positive amount at all: refused as at registration.
    for (const char* costs : {"0", "-1", "abc", ""}) {
        EXPECT_EQ(failure([&] {
                      (void)read_acquisition_preview(
                          {{"acquisition_date", "2025-07-01"}, {"acquisition_costs", costs}});
                  }),
                  "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden.")
            << costs;
    }
    // The write-off rules of a registration do not apply.
    EXPECT_TRUE(read_acquisition_preview({{"acquisition_date", "2025-07-01"},
                                          {"acquisition_costs", "1"},
                                          {"gwg_immediate", true},
                                          {"depreciation_method", "degressive"}})
                    .gwg_immediate);
}

// Rates are in hundredths of a percent and derive from the useful life in years, the first value
// of the facts; the second says whether the asset is movable. Three years give 10000 / 3 = 3333,
// and 33 years give 303.
TEST(AssetsAcquisitionRules, CatalogueRates) {
    const AfaEntryFacts laptop{3, true};
    const AfaEntryFacts building{33, false};
    EXPECT_EQ(afa_rate_for("linear", laptop, {2025, 6, 30}), 3333);
    // The first day of the degressive window; the day before is refused below. Three times the
    // linear rate would be 99.99 %, so the ceiling of 30 % decides.
    EXPECT_EQ(afa_rate_for("degressive", laptop, {2025, 7, 1}), 3000);
    EXPECT_EQ(afa_rate_for("linear", building, {2026, 1, 1}), 303);
    EXPECT_EQ(failure([&] {
                  afa_rate_for("degressive", laptop, {2025, 6, 30});
              }),
              "Die degressive AfA nach § 7 Abs. 2 EStG ist für Anschaffungen vom 01.07.2025 bis "
              "31.12.2027 vorgesehen.");
    // The day after the window ends must give the same text as the day before it starts. The
    // assertion above has already pinned that text, so two calls that both succeed could not slip
    // through here.
    EXPECT_EQ(failure([&] {
                  afa_rate_for("degressive", laptop, {2028, 1, 1});
              }),
              failure([&] {
                  afa_rate_for("degressive", laptop, {2025, 6, 30});
              }));
    // Movability is checked before the date.
    EXPECT_EQ(failure([&] {
                  afa_rate_for("degressive", building, {2025, 6, 30});
              }),
              "Die degressive AfA ist hier nur für bewegliche Wirtschaftsgüter vorgesehen.");
}

TEST(AssetsAcquisitionRules, GwgLimitIsInclusive) {
    // 800,00 € itself still qualifies; one cent more does not.
    EXPECT_NO_THROW(check_gwg_limit(80000));
    EXPECT_EQ(failure([] { check_gwg_limit(80001); }),
              "Der maßgebliche GWG-Betrag darf nach § 6 Abs. 2 EStG 800,00 € nicht übersteigen.");
}

// Costs are JSON values so that a case can pass text, a number or null. Without ancillary costs
// the key is still sent, as null, and the reader has to count that as zero.
json::object pool_item(const char* date, json::value costs, json::value ancillary = nullptr) {
    return {{"description", "Bürostuhl"},
            {"acquisition_date", date},
            {"acquisition_costs", std::move(costs)},
            {"ancillary_costs", std::move(ancillary)}};
}

// Sets the confirmation because the reader refuses a payload without it; otherwise the item rules
// could not be reached.
json::object pool_payload(json::array items) {
    return {{"items", std::move(items)}, {"eligibility_confirmed", true}};
}

// Messages number the positions from 1, so a valid first item followed by a broken one must name
// position 2. A missing list, a list of the wrong type and an empty list share one message, and
// the text "yes" does not count as confirmation. The last rows test the sum: 200 + 50 is exactly
// 250,00 and too low, 700 + 100,01 is one cent too high.
TEST(AssetsPoolRules, ItemChecksInOrder) {
    const json::object ok = pool_item("2025-03-01", "300");
    const struct {
        json::object payload;
        const char* message;
    } cases[] = {
        {{{"eligibility_confirmed", true}},
         "Bitte mindestens ein Wirtschaftsgut zum Sammelposten hinzufügen."},
        {{{"items", json::object{}}, {"eligibility_confirmed", true}},
         "Bitte mindestens ein Wirtschaftsgut zum Sammelposten hinzufügen."},
        {pool_payload({}), "Bitte mindestens ein Wirtschaftsgut zum Sammelposten hinzufügen."},
        {{{"items", json::array{ok}}, {"eligibility_confirmed", "yes"}},
         "Bitte bestätigen, dass alle Wirtschaftsgüter abnutzbar, beweglich und selbständig "
         "nutzbar sind."},
        {pool_payload({ok, "Stuhl"}), "Position 2 des Sammelpostens ist ungültig."},
        {pool_payload({ok, {{"acquisition_date", "2025-01-01"}}}),
         "Bezeichnung der Position 2 ist erforderlich."},
        {pool_payload({{{"description", std::string(201, 'a')}}}),
         "Bezeichnung der Position 1 darf höchstens 200 Zeichen enthalten."},
        {pool_payload({{{"description", "Stuhl"}}}),
         "Anschaffungsdatum der Position 1 ist erforderlich."},
        {pool_payload({ok, pool_item("2025-13-01", "300")}),
         "Das Anschaffungsdatum der Position 2 ist ungültig."},
        {pool_payload({pool_item("2025-12-31", "300"), pool_item("2026-01-01", "300")}),
         "Alle Positionen eines Sammelpostens müssen aus demselben Wirtschaftsjahr stammen."},
        {pool_payload({pool_item("1999-12-31", "300")}),
         "Das Anschaffungsdatum der Position 1 darf nicht vor dem 01.01.2000 liegen."},
        {pool_payload({ok, pool_item("2025-05-01", "0,004")}),
         "Die Anschaffungskosten der Position 2 müssen größer als 0 sein."},
        {pool_payload({pool_item("2025-05-01", "abc")}),
         "Die Anschaffungskosten der Position 1 müssen größer als 0 sein."},
        {pool_payload({pool_item("2025-05-01", "300", "x")}),
         "Die Anschaffungsnebenkosten der Position 1 sind ungültig."},
        {pool_payload({pool_item("2025-05-01", "300", -1)}),
         "Die Anschaffungsnebenkosten der Position 1 dürfen nicht negativ sein."},
        {pool_payload({ok, pool_item("2025-05-01", "200", "50")}),
         "Position 2 muss einen maßgeblichen Einzelwert von mehr als 250,00 € haben."},
        {pool_payload({pool_item("2025-05-01", "700", "100,01")}),
         "Position 1 darf den maßgeblichen Einzelwert von 800,00 € nicht übersteigen."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] { (void)read_gwg_pool_submission(c.payload); }), c.message)
            << write_json(c.payload);
    }
}

// The bounds apply to costs plus ancillary costs: strictly more than 250,00 and at most 800,00. So
// 200 + 50,01 and 799,99 + 0,01 are both accepted although the second costs alone would not show
// the edge.
TEST(AssetsPoolRules, ValueBoundsAndRequestSize) {
    const struct {
        json::value costs;
        json::value ancillary;
        bool accepted;
    } cases[] = {{"250", nullptr, false}, {"250,01", nullptr, true},  {"200", "50,01", true},
                 {"800", nullptr, true},  {"800,01", nullptr, false}, {"799,99", "0,01", true}};
    for (const auto& c : cases) {
        const json::object payload = pool_payload({pool_item("2025-05-01", c.costs, c.ancillary)});
        // Looks only at accepted or refused; the wording of both bounds is pinned in
        // ItemChecksInOrder.
        EXPECT_EQ(failure([&] { (void)read_gwg_pool_submission(payload); }) == "(kein Fehler)",
                  c.accepted)
            << write_json(payload);
    }

    json::array items;
    // One hundred items is the largest request allowed; at 30000 cents each they total 3000000.
    for (int i = 0; i < 100; ++i) items.push_back(pool_item("2025-05-01", "300"));
    // pool_payload takes its array by value, so items stays intact here and can grow by one for
    // the refusal below.
    const GwgPoolSubmission hundred = read_gwg_pool_submission(pool_payload(items));
    EXPECT_EQ(hundred.items.size(), 100u);
    EXPECT_EQ(hundred.total_cents, 3000000);
    EXPECT_EQ(hundred.fiscal_year, 2025);
    items.push_back(pool_item("2025-05-01", "300"));
    EXPECT_EQ(failure([&] { (void)read_gwg_pool_submission(pool_payload(items)); }),
              "Ein Sammelposten kann in einem Schritt höchstens 100 Positionen aufnehmen.");
}

TEST(AssetsPoolRules, ItemRecordsAndForecast) {
    // The number 600 means euros, not cents, so the total is 40003 + 60000 = 100003, chosen here
    // as a sum that five does not divide.
    const GwgPoolSubmission submission = read_gwg_pool_submission(
        pool_payload({pool_item("2025-02-01", "400", "0,03"), pool_item("2025-11-30", 600)}));
    EXPECT_EQ(submission.total_cents, 100003);
    // Comparing the written text pins key order and spacing as well as the values.
    EXPECT_EQ(write_json(gwg_pool_item_record(submission.items[0])),
              R"({"description": "Bürostuhl", "acquisition_date": "2025-02-01", )"
              R"("acquisition_costs_cents": 40000, "ancillary_costs_cents": 3, )"
              R"("total_costs_cents": 40003})");
    const json::value forecast = gwg_pool_forecast_json(submission.total_cents, 2025);
    // Row 4 is the fifth and last year. 100003 / 5 is 20000.6; four years at the rounded 20001
    // make 80004, and the last year takes the remaining 19999 so that the rows add up to the
    // total.
    EXPECT_EQ(forecast.at("rows").as_array().at(4).at("depreciation_cents"), 19999);
    // An empty pool yields JSON null, not rows of zeros.
    EXPECT_TRUE(gwg_pool_forecast_json(0, 2025).is_null());
}

}  // namespace
}  // namespace kontavia
