// The fixed-asset routes over HTTP: catalogue search, acquisition register and pools.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "support/test_server.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// Sends real HTTP requests to the fixed-asset routes and checks status, JSON and the exact German
// error texts. Each test starts its own TestServer, and those that need a login take the cookie
// from setup_owner and pass it with every request. Within a test the order matters: refused
// requests and previews run before the final list, so its size and content also show that they
// stored nothing. The helpers build the pool request and pull the error text out of an answer.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

// Sends a single item with the eligibility already confirmed, so the tests vary just date and
// costs. Costs stay text, because how "300" or "800,01" is read is part of what the route is
// tested for.
json::object pool_body(const char* date, const char* costs) {
    return {{"items", json::array{json::object{{"description", "Bürostuhl"},
                                               {"acquisition_date", date},
                                               {"acquisition_costs", costs}}}},
            {"eligibility_confirmed", true}};
}

TEST(AssetsApi, EveryRouteNeedsALogin) {
    TestServer server;
    // No cookie is passed, and the POST bodies are empty objects. A route that checked its input
    // before the login would answer something other than 401 here.
    const std::vector<HttpResult> answers = {
        server.get("/api/afa-assets?q=laptop"),
        server.get("/api/acquisitions"),
        server.get("/api/gwg-pools"),
        server.post("/api/acquisitions", json::object{}),
        server.post("/api/acquisitions/depreciation-preview", json::object{}),
        server.post("/api/gwg-pools/preview", json::object{}),
        server.post("/api/gwg-pools", json::object{}),
    };
    for (const HttpResult& answer : answers) EXPECT_EQ(answer.status, 401) << answer.body;
}

TEST(AssetsApi, SearchesTheCatalogue) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    // The query is "Reißwolf" in percent-encoded UTF-8. The first hit is named "Aktenvernichter",
    // so the search has to find entries by more than the text of their name.
    const HttpResult hit = server.get("/api/afa-assets?q=Rei%C3%9Fwolf&date=2025-07-01", cookie);
    ASSERT_EQ(hit.status, 200);
    const json::array hits = hit.json().as_array();
    // Stops the test on an empty result, since hits[0] must not be read from an empty array.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].at("name"), "Aktenvernichter");
    EXPECT_EQ(hits[0].at("match_score"), 122);
    EXPECT_EQ(hits[0].at("degressive_allowed"), true);
    // Rates are in basis points, 10000 being 100 %. 1250 is 12.5 % a year, the linear rate of an
    // eight-year life (10000 / 8).
    EXPECT_EQ(hits[0].at("linear_rate_basis_points"), 1250);

    // One day before the date used above, the degressive method is not allowed. The two dates
    // together pin the boundary at 2025-07-01.
    EXPECT_EQ(server.get("/api/afa-assets?q=laptop&date=2025-06-30", cookie)
                  .json()
                  .at(0)
                  .at("degressive_allowed"),
              false);
    // An empty date is no error: the search still answers, with the degressive method reported as
    // not allowed.
    EXPECT_EQ(
        server.get("/api/afa-assets?q=laptop&date=", cookie).json().at(0).at("degressive_allowed"),
        false);
    // A missing query and one of a single character both give an empty list, not an error and not
    // the whole catalogue.
    EXPECT_EQ(server.get("/api/afa-assets", cookie).body, "[]");
    EXPECT_EQ(server.get("/api/afa-assets?q=x", cookie).body, "[]");
}

TEST(AssetsApi, RegistersPreviewsAndListsAcquisitions) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    // An amount with a thousands point and a decimal comma is refused, not read as 1499 euros. The
    // error text is the one about amounts that must be greater than 0.
    const HttpResult created = server.post("/api/acquisitions",
                                           json::object{{"description", "Notebook"},
                                                        {"acquisition_date", "2025-07-01"},
                                                        {"acquisition_costs", "1.499,00"}},
                                           cookie);
    EXPECT_EQ(created.status, 400);
    EXPECT_EQ(error_of(created),
              "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden.");

    const HttpResult stored = server.post("/api/acquisitions",
                                          json::object{{"description", "Notebook"},
                                                       {"acquisition_date", "2025-07-01"},
                                                       {"acquisition_costs", "1499"},
                                                       {"depreciation_enabled", true},
                                                       {"depreciation_method", "degressive"},
                                                       {"afa_asset_key", "laptop"}},
                                          cookie);
    ASSERT_EQ(stored.status, 201) << stored.body;
    EXPECT_EQ(stored.json().at("created_by_name"), "Erika Muster");
    EXPECT_EQ(stored.json().at("depreciation_rate_basis_points"), 3000);

    // The preview takes the same method and asset key as the registration but must leave the
    // register untouched, which the list below confirms.
    const HttpResult preview = server.post("/api/acquisitions/depreciation-preview",
                                           json::object{{"acquisition_date", "2025-07-01"},
                                                        {"acquisition_costs", "1000"},
                                                        {"depreciation_method", "degressive"},
                                                        {"afa_asset_key", "baugewerbe-7-1"}},
                                           cookie);
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_EQ(preview.json().at("useful_life_years"), 20);
    // A life of 20 years gives a linear rate of 500 basis points (10000 / 20). The degressive rate
    // expected here is three times that.
    EXPECT_EQ(preview.json().at("rate_basis_points"), 1500);
    // Twenty years that begin in July 2025 run into 2045, so the plan touches 21 calendar years
    // and has one row more than the useful life.
    EXPECT_EQ(preview.json().at("rows").as_array().size(), 21u);

    const HttpResult list = server.get("/api/acquisitions", cookie);
    ASSERT_EQ(list.status, 200);
    // Of the three requests above only the successful registration may appear, and it must equal
    // the answer given when it was stored, field by field.
    ASSERT_EQ(list.json().as_array().size(), 1u);
    EXPECT_EQ(list.json().at(0), stored.json());
}

TEST(AssetsApi, CreatesExtendsAndListsPools) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    const HttpResult preview =
        server.post("/api/gwg-pools/preview", pool_body("2025-03-01", "300"), cookie);
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_EQ(preview.json().at("method"), "pool");
    EXPECT_EQ(preview.json().at("fiscal_year"), 2025);

    const HttpResult first = server.post("/api/gwg-pools", pool_body("2025-03-01", "300"), cookie);
    ASSERT_EQ(first.status, 201) << first.body;
    // A second item of the same year goes into the existing pool: the id stays the same although
    // the status is again 201.
    const HttpResult second = server.post("/api/gwg-pools", pool_body("2025-11-01", "500"), cookie);
    ASSERT_EQ(second.status, 201) << second.body;
    EXPECT_EQ(second.json().at("id"), first.json().at("id"));
    // 300 + 500 euros are 80000 cents. Had the preview stored its item as well, the total would be
    // 110000.
    EXPECT_EQ(second.json().at("total_pool_cents"), 80000);

    // One cent above the limit for a single item. The decimal comma is understood here, so the
    // refusal comes from the value and not from the format.
    const HttpResult refused =
        server.post("/api/gwg-pools", pool_body("2025-03-01", "800,01"), cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_of(refused),
              "Position 1 darf den maßgeblichen Einzelwert von 800,00 € nicht übersteigen.");

    {
        // A second connection to the database the server is using, hence the wait of up to 5000 ms
        // for a lock. The block closes it before the next request is sent.
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READWRITE, 5000);
        db.exec(
            "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, "
            "finalized_at) VALUES (2024, '{}', '', '2025-01-10T00:00:00+00:00')");
    }
    const HttpResult locked = server.post("/api/gwg-pools", pool_body("2024-06-01", "300"), cookie);
    EXPECT_EQ(locked.status, 400);
    EXPECT_EQ(error_of(locked),
              "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine "
              "neuen Buchungen mehr zulässig.");

    const HttpResult list = server.get("/api/gwg-pools", cookie);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.json().as_array().size(), 1u);
    // The list equals the answer to the second request, so neither refused request changed the
    // pool or opened another one.
    EXPECT_EQ(list.json().at(0), second.json());
    EXPECT_EQ(list.json().at(0).at("item_count"), 2);
}

}  // namespace
}  // namespace kontavia
