// The business calculations over HTTP, gathered from the real areas: closing balances (the frozen
// snapshot of a finalized year), BWA totals, loan contracts by date, immediate write-offs and
// pools, time entries valued at hourly wages; the empty database and the year rules.
#include <gtest/gtest.h>

#include <string>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "unit/documents_test_pdfs.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;

// Checks the yearly business calculations, from the database inputs to the components and the
// indicators derived from them. book_the_year() creates one small, fully known set of data through
// the API, and the tests compare the record of a year with figures worked out by hand from that
// set. indicator() searches the list of indicators by key and throws if the key is missing, which
// fails the test at once. It returns a reference into the record, so the record must be kept in a
// variable as long as the result is used. Amounts are in cents and ratios in basis points.
const json::value& indicator(const json::value& record, std::string_view key) {
    for (const json::value& entry : record.at("indicators").as_array()) {
        if (entry.at("key").as_string() == key) return entry;
    }
    throw std::out_of_range(std::string(key));
}

class CalculationsApi : public testing::BookkeepingApiTest {
  protected:
    // Two invoices, a loan signed next year, an immediate write-off and a pool of this year, and
    // 90 minutes of an employee earning 20,00 per hour.
    void book_the_year() {
        // Net 2000,00 at 19 % gives 238000 cents of receivables, 200000 of revenue and 38000 of
        // output tax.
        post_invoice(testing::outgoing_invoice("2025-01-10", "2000"));
        // Net 1000,00 at 19 % gives 119000 cents of payables, 100000 of expense and 19000 of input
        // tax.
        post_invoice(testing::incoming_invoice("E-1", "Lieferant AG", "1000", "2025-01-12"));
        // The contract date lies after 2025-12-31, so the loan must be absent from the figures of
        // 2025 and present in those of 2026.
        expect_post("/api/loan-documents",
                    {{"title", "Darlehen"},
                     {"contract_date", "2026-02-01"},
                     {"original_amount", "20000"},
                     {"filename", "vertrag.pdf"},
                     {"content_base64", encode_base64(testing::text_pdf({{"Darlehen"}}))}});
        // Written off in full in the year of purchase: 20000 cents in 2025 and nothing afterwards.
        expect_post("/api/acquisitions", {{"description", "Werkzeug"},
                                          {"acquisition_date", "2025-01-05"},
                                          {"acquisition_costs", "200"},
                                          {"depreciation_enabled", true},
                                          {"gwg_immediate", true},
                                          {"gwg_eligibility_confirmed", true}});
        // The pool is spread over five years, 30000 ÷ 5 = 6000 cents in each.
        expect_post("/api/gwg-pools",
                    {{"items", json::array{json::object{{"description", "Bürostuhl"},
                                                        {"acquisition_date", "2025-01-03"},
                                                        {"acquisition_costs", "300"}}}},
                     {"eligibility_confirmed", true}});
        const json::value employee =
            expect_post("/api/employees", {{"first_name", "Erika"},
                                           {"last_name", "Mustermann"},
                                           {"position", "Monteurin"},
                                           {"employment_type", "full_time"},
                                           {"start_date", "2024-04-01"},
                                           {"hourly_wage", "20,00"}});
        const json::value customer =
            expect_post("/api/partners", {{"partner_type", "customer"}, {"name", "Kunde AG"}});
        const std::string customer_id(customer.at("id").as_string());
        // The project is created below its customer, so the customer's id must be known first. The
        // time entry then names both.
        const json::value project = expect_post("/api/partners/" + customer_id + "/projects",
                                                {{"project_number", "PR-1"}, {"name", "Umbau"}});
        // From 08:00 to 09:30 without a break is 90 minutes, which at 20,00 per hour costs 3000
        // cents.
        expect_post("/api/time-entries", {{"work_date", "2025-01-13"},
                                          {"employee_id", employee.at("id")},
                                          {"partner_id", customer_id},
                                          {"project_id", project.at("id")},
                                          {"start_time", "08:00"},
                                          {"end_time", "09:30"},
                                          {"break_minutes", "0"},
                                          {"description", "Montage"}});
    }
};

TEST_F(CalculationsApi, AnEmptyDatabaseHasNoRatios) {
    const json::value record = expect_get("/api/calculations");
    EXPECT_EQ(record.at("year"), 2025);
    EXPECT_EQ(record.at("as_of_date"), "2025-12-31");
    EXPECT_EQ(record.at("document_status"), "preliminary");
    // Walks over the components instead of naming them, so a new one is covered too. Reading each
    // as a double accepts whole numbers and fractions alike. The hourly rate is null because there
    // are no productive hours to divide by.
    for (const auto& member : record.at("components").as_object()) {
        if (member.key() == "hourly_billing_rate_cents") {
            EXPECT_TRUE(member.value().is_null());
        } else {
            EXPECT_EQ(member.value().to_number<double>(), 0) << member.key();
        }
    }
    // An indicator that divides has no value when its divisor is 0, and null keeps that apart from
    // a real 0. The cash flow is a sum and is therefore 0.
    EXPECT_TRUE(indicator(record, "liquidity_1").at("value_basis_points").is_null());
    EXPECT_TRUE(indicator(record, "receivables_days").at("value_days").is_null());
    EXPECT_TRUE(indicator(record, "hourly_billing_rate").at("value_cents").is_null());
    EXPECT_EQ(indicator(record, "cashflow").at("value_cents"), 0);
    EXPECT_EQ(indicator(record, "equity_ratio").at("note"),
              "Eigenkapitalbasis: rechnerisch aus Gesamtvermögen abzüglich Fremdkapital.");
}

TEST_F(CalculationsApi, GathersEveryInputOfTheYear) {
    book_the_year();
    const json::value record = expect_get("/api/calculations?year=2025");
    const json::value& c = record.at("components");
    // Equity is assets less debt, 257000 - 157000 = 100000. It equals the annual result, 200000 -
    // 100000, because nothing else is booked. The debt is 119000 + 38000. The hourly rate comes to
    // 135333.33 and is given in whole cents.
    const struct {
        const char* key;
        std::int64_t value;
    } expected[] = {
        {"current_assets_cents", 257000},  // receivables 2380,00 and input tax 190,00
        {"receivables_cents", 238000},
        {"trade_payables_cents", 119000},
        {"debt_cents", 157000},                  // payables and output tax
        {"documented_long_term_debt_cents", 0},  // the loan is signed after the year end
        {"equity_cents", 100000},
        {"annual_result_cents", 100000},
        {"planned_depreciation_cents", 26000},  // write-off 200,00 and a fifth of the pool
        {"operating_revenue_cents", 200000},
        {"captured_wage_costs_cents", 3000},
        {"personnel_cost_basis_cents", 3000},
        {"operating_overhead_cents", 100000},
        {"hourly_billing_rate_cents", 135333},  // 203000 × 60 ÷ 90
    };
    for (const auto& e : expected) EXPECT_EQ(c.at(e.key), e.value) << e.key;
    EXPECT_EQ(write_json(c.at("productive_hours")), "1.5");
    // 238000 ÷ 119000 = 2, or 20000 basis points. The input tax and the output tax are in neither
    // number.
    EXPECT_EQ(indicator(record, "liquidity_2").at("value_basis_points"), 20000);
    // 100000 ÷ 257000 = 0.38910, or 3891 basis points.
    EXPECT_EQ(indicator(record, "equity_ratio").at("value_basis_points"), 3891);
    // Counted with a year of 360 days: 238000 × 360 ÷ 200000 = 428.4. The receivables are gross
    // and the revenue is net.
    EXPECT_EQ(write_json(indicator(record, "receivables_days").at("value_days")), "428.4");
    // The planned depreciation is not booked: the cash flow does not add it.
    EXPECT_EQ(indicator(record, "cashflow").at("value_cents"), 100000);
    EXPECT_EQ(indicator(record, "hourly_billing_rate").at("productive_minutes"), 90);

    // Next year: the balances carry over, the loan now counts, the pool continues.
    const json::value next = expect_get("/api/calculations?year=2026");
    EXPECT_EQ(next.at("components").at("documented_long_term_debt_cents"), 2000000);
    EXPECT_EQ(next.at("components").at("long_term_debt_cents"), 2000000);
    // The loan adds debt without a matching asset in the books, so equity falls to -1900000 and
    // must not be cut off at 0.
    EXPECT_EQ(next.at("components").at("equity_cents"), 257000 - 157000 - 2000000);
    // Only the second fifth of the pool is left, as the immediate write-off was used up in 2025.
    EXPECT_EQ(next.at("components").at("planned_depreciation_cents"), 6000);
    // No time is recorded in 2026, so there are no hours to divide by.
    EXPECT_TRUE(next.at("components").at("hourly_billing_rate_cents").is_null());
}

TEST_F(CalculationsApi, AFinalizedYearKeepsItsFrozenBalances) {
    book_the_year();
    // Must come before the next invoice: finalizing takes the snapshot, and an invoice posted
    // earlier would be part of it.
    expect_post("/api/annual-closing/finalize", {{"year", 2025}, {"confirmed", true}});
    // Adds 1190,00 of receivables that would carry over into 2025 if its balances were computed
    // afresh.
    post_invoice(testing::outgoing_invoice("2024-06-01", "1000"));  // an earlier, open year

    const json::value finalized = expect_get("/api/calculations?year=2025");
    EXPECT_EQ(finalized.at("components").at("receivables_cents"), 238000);
    // 2026 is not finalized, so its balances include the late invoice of 2024 on top of those of
    // 2025.
    const json::value open = expect_get("/api/calculations?year=2026");
    EXPECT_EQ(open.at("components").at("receivables_cents"), 238000 + 119000);
}

TEST_F(CalculationsApi, RefusesYearsOutsideTheRange) {
    const struct {
        const char* query;
        const char* message;
    } cases[] = {
        {"abc", "Bitte ein gültiges Geschäftsjahr angeben."},
        {"1999", "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs."},
        {"2027", "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs."},
    };
    // The messages match those of the BWA, so both areas treat the year parameter alike.
    for (const auto& c : cases) {
        const HttpResult answer =
            server.get(std::string("/api/calculations?year=") + c.query, cookie);
        EXPECT_EQ(answer.status, 400) << c.query;
        EXPECT_EQ(answer.json().at("error"), c.message) << c.query;
    }
    EXPECT_EQ(server.get("/api/calculations").status, 401);
}

}  // namespace
}  // namespace kontavia
