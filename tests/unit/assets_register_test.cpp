// The acquisition register, the pools and the catalogue search against a real database.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>

#include "kontavia/assets/afa_catalogue.h"
#include "kontavia/assets/depreciation.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/assets_store.h"
#include "kontavia/storage/users_store.h"
#include "support/fast_temp.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Names 2024, so it fits only tests that close that year with finalize_year(2024). The texts here
// are compared as a whole with the exception's message.
constexpr const char* CLOSED_YEAR_MESSAGE =
    "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine neuen "
    "Buchungen mehr zulässig.";
constexpr const char* POOL_EXISTS_MESSAGE =
    "Für dieses Wirtschaftsjahr besteht bereits ein Sammelposten. Poolfähige Wirtschaftsgüter "
    "müssen einheitlich dem Sammelposten zugeordnet werden.";
constexpr const char* WRITTEN_OFF_MESSAGE =
    "Für dieses Wirtschaftsjahr wurden bereits poolfähige Wirtschaftsgüter sofort abgeschrieben. "
    "Die Sammelpostenmethode muss im Wirtschaftsjahr einheitlich angewendet werden.";

// Gives each test its own folder, database and clock, fixed at 2025-08-01 09:00 UTC. The helpers
// build requests with usable defaults, so that a test states just the values it is about.
class AssetsRegister : public ::testing::Test {
  protected:
    AssetsRegister()
        : folder_(kontavia::testing::fast_temp_directory() /
                  ("kontavia-assets-" + std::to_string(std::random_device{}()))),
          clock_(std::make_shared<FixedClock>(parse_utc_timestamp("2025-08-01T09:00:00+00:00"))),
          repository_(folder_ / "accounting.db", clock_) {}
    ~AssetsRegister() override {
        // The folder is removed while the members still exist, since they are destroyed after this
        // body. The error code keeps a failed removal from throwing.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A registered user (the owner) whose id the operations receive.
    const std::string& user_id() {
        // Registers the user at the first call and remembers the id, so later calls in the same
        // test act as the same person. A test that never asks for the id runs on a database
        // without this user.
        if (user_id_.empty()) {
            const json::object user = UsersStore(repository_)
                                          .register_user({{"username", "inhaber"},
                                                          {"password", "geheim123"},
                                                          {"password_confirmation", "geheim123"},
                                                          {"first_name", "Erika"},
                                                          {"last_name", "Muster"},
                                                          {"street", "Hauptstraße"},
                                                          {"house_number", "5"},
                                                          {"postal_code", "12345"},
                                                          {"city", "Berlin"},
                                                          {"company_name", "Muster GmbH"}});
            user_id_ = std::string(user.at("id").as_string());
        }
        return user_id_;
    }

    // Opens a connection for this one statement and closes it on return, so nothing stays open
    // when the store works on the database next.
    void execute(const std::string& sql) {
        SQLite::Database db = repository_.connect();
        db.exec(sql);
    }

    // Writes the closing row directly with a placeholder snapshot, which makes the year count as
    // closed without running a real closing with all its bookings.
    void finalize_year(int year) {
        execute(
            "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, "
            "finalized_at) VALUES (" +
            std::to_string(year) + ", '{}', '', '2025-01-01T00:00:00+00:00')");
    }

    // Reads through a fresh connection, so it sees what was really committed. Tests use it to show
    // that a refused operation left no row.
    int count(const std::string& table) {
        SQLite::Database db = repository_.connect();
        return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt();
    }

    // The defaults are a valid registration without depreciation: 800 € on 2025-07-01, the first
    // day on which the declining-balance method is allowed. Members of `changes` replace or extend
    // them before the store sees the request.
    json::object acquire(const json::object& changes) {
        json::object payload{{"description", "Laptop"},
                             {"acquisition_date", "2025-07-01"},
                             {"acquisition_costs", "800"}};
        for (const auto& member : changes) payload[member.key()] = member.value();
        return AssetsStore(repository_).create_acquisition(payload, user_id());
    }

    // Sets the three flags that an immediate write-off needs, so a refusal comes from the date or
    // the amounts. The ancillary costs are sent as null when left out and then add nothing to the
    // decisive value.
    json::object write_off(const char* date, json::value costs, json::value ancillary = nullptr) {
        return acquire({{"acquisition_date", date},
                        {"acquisition_costs", std::move(costs)},
                        {"ancillary_costs", std::move(ancillary)},
                        {"depreciation_enabled", true},
                        {"gwg_immediate", true},
                        {"gwg_eligibility_confirmed", true}});
    }

    // Takes pairs of date and costs, one per item, and confirms eligibility for the request. The
    // order of the pairs is the order of the positions that error messages count from 1.
    json::object pool(std::initializer_list<std::pair<const char*, const char*>> dated_costs) {
        json::array items;
        for (const auto& [date, costs] : dated_costs) {
            items.push_back(json::object{{"description", "Stuhl"},
                                         {"acquisition_date", date},
                                         {"acquisition_costs", costs}});
        }
        return AssetsStore(repository_)
            .create_gwg_pool({{"items", items}, {"eligibility_confirmed", true}}, user_id());
    }

    // Turns an expected refusal into its message, so that a test can compare the exact text.
    // Exceptions of other types pass through and fail the test; when nothing is thrown, the marker
    // text shows up in the failed comparison.
    static std::string failure(const std::function<void()>& action) {
        try {
            action();
        } catch (const AccountingError& error) {
            return error.what();
        }
        return "(kein Fehler)";
    }

    // The order matters: members are initialised as declared, and repository_ is built from
    // folder_ and clock_.
    std::filesystem::path folder_;
    std::shared_ptr<FixedClock> clock_;
    AccountingRepository repository_;
    std::string user_id_;
};

TEST_F(AssetsRegister, SearchAddsRatesAndTheDeclineWindow) {
    // Both ends of the window count as inside, hence the pairs of neighbouring days around
    // 2025-07-01 and 2027-12-31. A missing date and one in German notation both give false instead
    // of an error.
    const struct {
        std::optional<std::string> date;
        bool allowed;
    } cases[] = {{std::nullopt, false}, {"2025-06-30", false}, {"2025-07-01", true},
                 {"2027-12-31", true},  {"2028-01-01", false}, {"01.07.2025", false}};
    for (const auto& c : cases) {
        const json::array hits = AssetsStore(repository_).search_afa_assets("laptop", c.date);
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0].at("degressive_allowed"), c.allowed) << c.date.value_or("(none)");
    }
    // Compares the whole record as text, which also fixes the order of its keys. Three years give
    // a linear rate of 10000 / 3 = 3333 basis points; three times that would be 9999, but the
    // declining rate stops at 3000.
    EXPECT_EQ(write_json(AssetsStore(repository_).search_afa_assets("laptop", std::nullopt)),
              R"([{"asset_key": "laptop", "name": "Laptops", "useful_life_years": 3, )"
              R"("reference": "6.14.3.2", "aliases": "laptop|notebook", "movable": true, )"
              R"("source_name": "BMF AfA-Tabelle AV", "source_url": ")" +
                  std::string(AFA_SOURCE_URL) +
                  R"(", "match_score": 121, "linear_rate_basis_points": 3333, )"
                  R"("degressive_rate_basis_points": 3000, "degressive_allowed": false}])");
    const json::array generators =
        AssetsStore(repository_).search_afa_assets("Stromerzeuger", "2026-01-01");
    ASSERT_FALSE(generators.empty());
    // Here the cap is not reached: 3 × 526 = 1578 stays below 3000, so the declining rate is
    // exactly three times the rounded linear one.
    EXPECT_EQ(generators[0].at("linear_rate_basis_points"), 526);
    EXPECT_EQ(generators[0].at("degressive_rate_basis_points"), 1578);
    // A search without a match gives an empty list, not an error.
    EXPECT_TRUE(AssetsStore(repository_).search_afa_assets("ß", std::nullopt).empty());
}

TEST_F(AssetsRegister, ImmediateWriteOffLimitOnTheDecisiveValue) {
    // 700 € and 100 € ancillary costs make exactly 800,00 €, which is still within the limit. The
    // sum decides, not the acquisition costs alone.
    const json::object stored = write_off("2025-03-01", "700", "100");
    EXPECT_EQ(stored.at("total_acquisition_costs_cents"), 80000);
    EXPECT_EQ(stored.at("afa_reference"), "§ 6 Abs. 2 EStG");
    EXPECT_EQ(stored.at("afa_source_url"), GWG_SOURCE_URL);
    // 10000 basis points are 100 %: the whole amount is written off in the year of acquisition.
    EXPECT_EQ(stored.at("depreciation_rate_basis_points"), 10000);
    EXPECT_EQ(stored.at("gwg_limit_cents"), 80000);
    EXPECT_EQ(stored.at("gwg_eligibility_confirmed"), true);
    // An immediate write-off does not come from the catalogue, so the useful life is null and no
    // entry is named.
    EXPECT_TRUE(stored.at("afa_useful_life_years").is_null());
    EXPECT_EQ(stored.at("afa_asset_key"), "");

    const std::string limit =
        "Der maßgebliche GWG-Betrag darf nach § 6 Abs. 2 EStG 800,00 € nicht übersteigen.";
    // The first amount exceeds the limit by one cent on its own; the second does so only through
    // the ancillary costs, 700,00 + 100,01 = 800,01.
    EXPECT_EQ(failure([&] { write_off("2025-03-01", "800,01"); }), limit);
    EXPECT_EQ(failure([&] { write_off("2025-03-01", "700,00", "100,01"); }), limit);
    // 500 € is well within the limit, so the missing confirmation is the sole reason for this
    // refusal.
    EXPECT_EQ(failure([&] {
                  acquire({{"acquisition_costs", "500"},
                           {"depreciation_enabled", true},
                           {"gwg_immediate", true}});
              }),
              "Bitte bestätigen, dass das Wirtschaftsgut beweglich, abnutzbar und selbständig "
              "nutzbar ist.");
    // The one row is the accepted registration at the top; the three refusals added none.
    EXPECT_EQ(count("acquisitions"), 1);
}

TEST_F(AssetsRegister, ImmediateWriteOffAndPoolOfOneYearExcludeEachOther) {
    pool({{"2025-02-01", "300"}});
    // Exactly 250 € is not pool-eligible, which takes more than 250,00 €, so this write-off may
    // stand beside the pool of 2025.
    write_off("2025-05-01", "250");
    // One cent more makes the item pool-eligible, and the pool of the same year then rules out the
    // immediate write-off.
    EXPECT_EQ(failure([&] { write_off("2025-05-01", "250,01"); }), POOL_EXISTS_MESSAGE);
    // The same amount passes in 2026, because the exclusion works per year and 2026 has no pool
    // yet.
    write_off("2026-01-01", "250,01");

    // 2026 now has a pool-eligible immediate write-off; 2027 only one of 250,00 €.
    EXPECT_EQ(failure([&] { pool({{"2026-06-01", "300"}}); }), WRITTEN_OFF_MESSAGE);
    // 200 + 50 = 250,00 €: the sum is compared with the threshold here too, and it does not exceed
    // it, so the pool of 2027 can still be created.
    write_off("2027-01-01", "200", "50");
    EXPECT_NO_THROW(pool({{"2027-06-01", "300"}}));
    // The pools of 2025 and 2027; the refused one of 2026 is not among them.
    EXPECT_EQ(count("gwg_pools"), 2);
}

TEST_F(AssetsRegister, DecliningBalanceWithinTheWindowAfterTheCatalogue) {
    // Leaves out date and costs, so acquire() fills in 2025-07-01 and 800 €. The variants below
    // are copies, which keeps this one unchanged for the accepted case.
    const json::object catalogue{{"depreciation_enabled", true},
                                 {"depreciation_method", "degressive"},
                                 {"afa_asset_key", "laptop"}};
    json::object early = catalogue;
    // One day before the window opens, so the date alone causes the refusal.
    early["acquisition_date"] = "2025-06-30";
    EXPECT_EQ(failure([&] { acquire(early); }),
              "Die degressive AfA nach § 7 Abs. 2 EStG ist für Anschaffungen vom 01.07.2025 bis "
              "31.12.2027 vorgesehen.");

    const json::object stored = acquire(catalogue);
    EXPECT_EQ(stored.at("depreciation_method"), "degressive");
    // The stored rate is the capped 3000, not three times the linear 3333.
    EXPECT_EQ(stored.at("depreciation_rate_basis_points"), 3000);
    EXPECT_EQ(stored.at("afa_asset_key"), "laptop");
    EXPECT_EQ(stored.at("afa_asset_name"), "Laptops");
    EXPECT_EQ(stored.at("afa_useful_life_years"), 3);
    EXPECT_EQ(stored.at("afa_reference"), "6.14.3.2");
    EXPECT_EQ(stored.at("afa_source_url"), AFA_SOURCE_URL);
    // 800 € would also fit the immediate write-off, but it is not applied unless requested, and no
    // limit is recorded then.
    EXPECT_EQ(stored.at("gwg_immediate"), false);
    EXPECT_TRUE(stored.at("gwg_limit_cents").is_null());

    // An immovable entry (not among the built-in ones) refuses the method on any date.
    execute(
        "INSERT INTO afa_assets (asset_key, name, useful_life_years, reference, movable, "
        "source_name, source_url) VALUES ('halle', 'Lagerhalle', 33, '1.1', 0, 'x', 'y')");
    json::object hall = catalogue;
    hall["afa_asset_key"] = "halle";
    // The date is still the default 2025-07-01, inside the window, so the refusal comes from
    // movable = 0 in the inserted row.
    EXPECT_EQ(failure([&] { acquire(hall); }),
              "Die degressive AfA ist hier nur für bewegliche Wirtschaftsgüter vorgesehen.");
    // The linear method accepts the same immovable entry: 10000 / 33 years = 303.03, stored as 303
    // basis points.
    hall["depreciation_method"] = "linear";
    EXPECT_EQ(acquire(hall).at("depreciation_rate_basis_points"), 303);

    // With depreciation enabled and no immediate write-off, a catalogue entry is required for the
    // linear method as well.
    hall["afa_asset_key"] = "";
    EXPECT_EQ(failure([&] { acquire(hall); }),
              "Bitte ein Anlagegut aus der AfA-Referenzdatenbank auswählen.");
}

TEST_F(AssetsRegister, WithoutDepreciationNothingOfTheCatalogueIsStored) {
    // This date lies before the declining-balance window, yet the request is accepted: with
    // depreciation switched off, the method is not checked against the date.
    const json::object stored = acquire({{"afa_asset_key", "laptop"},
                                         {"depreciation_method", "degressive"},
                                         {"acquisition_date", "2024-12-31"},
                                         {"gwg_eligibility_confirmed", true}});
    std::vector<std::string> keys;
    for (const auto& member : stored) keys.emplace_back(member.key());
    // Fixes names and order of the members, so adding, removing or moving a field of the record
    // fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "description",
                                              "acquisition_date",
                                              "acquisition_costs_cents",
                                              "ancillary_costs_cents",
                                              "depreciation_notes",
                                              "created_by_user_id",
                                              "created_at",
                                              "depreciation_enabled",
                                              "depreciation_method",
                                              "afa_asset_key",
                                              "afa_asset_name",
                                              "afa_useful_life_years",
                                              "afa_reference",
                                              "afa_source_url",
                                              "depreciation_rate_basis_points",
                                              "gwg_immediate",
                                              "gwg_eligibility_confirmed",
                                              "gwg_limit_cents",
                                              "total_acquisition_costs_cents",
                                              "created_by_name",
                                              "asset_account_code",
                                              "invoice_id"}));
    EXPECT_EQ(stored.at("depreciation_enabled"), false);
    // The method is the one depreciation setting of the request that is kept as sent. The
    // catalogue key is dropped, and the confirmation sent as true is stored as false.
    EXPECT_EQ(stored.at("depreciation_method"), "degressive");
    EXPECT_EQ(stored.at("afa_asset_key"), "");
    EXPECT_EQ(stored.at("afa_asset_name"), "");
    EXPECT_EQ(stored.at("afa_reference"), "");
    EXPECT_EQ(stored.at("afa_source_url"), "");
    EXPECT_TRUE(stored.at("afa_useful_life_years").is_null());
    EXPECT_TRUE(stored.at("depreciation_rate_basis_points").is_null());
    EXPECT_EQ(stored.at("gwg_eligibility_confirmed"), false);
    EXPECT_EQ(stored.at("created_by_user_id").as_string(), user_id());
    EXPECT_EQ(stored.at("created_by_name"), "Erika Muster");
    // The time of the fixed clock, which this test never advances.
    EXPECT_EQ(stored.at("created_at"), "2025-08-01T09:00:00+00:00");
}

TEST_F(AssetsRegister, RegistrationFailuresStoreNothing) {
    finalize_year(2024);
    // The last day of the closed year: the acquisition date decides, not the current date of the
    // clock.
    EXPECT_EQ(failure([&] { acquire({{"acquisition_date", "2024-12-31"}}); }), CLOSED_YEAR_MESSAGE);
    // 0,004 € is more than nothing as typed but rounds to 0 cents, and the registration refuses
    // it.
    EXPECT_EQ(failure([&] {
                  acquire({{"acquisition_costs", "0,004"}});
              }),
              "Die Anschaffungskosten müssen als Betrag größer als 0 angegeben werden.");
    // The two ways of depreciating contradict each other, so the request is refused instead of one
    // of them winning.
    EXPECT_EQ(failure([&] {
                  acquire({{"depreciation_enabled", true},
                           {"gwg_immediate", true},
                           {"depreciation_method", "degressive"}});
              }),
              "GWG werden im Anschaffungsjahr zu 100 % abgeschrieben.");
    // The id has the form of a real one but belongs to no user. An acting user that is given must
    // exist, and the failure has a type of its own, so the type is checked and not the message.
    EXPECT_THROW(AssetsStore(repository_)
                     .create_acquisition({{"description", "Laptop"},
                                          {"acquisition_date", "2025-07-01"},
                                          {"acquisition_costs", "800"}},
                                         std::string("00000000-0000-4000-8000-000000000000")),
                 AuthenticationError);
    // Has to come before the anonymous registration below, which does store a row.
    EXPECT_EQ(count("acquisitions"), 0);
    // Without an acting user the registration is stored without creator.
    const json::object anonymous = AssetsStore(repository_)
                                       .create_acquisition({{"description", "Laptop"},
                                                            {"acquisition_date", "2025-07-01"},
                                                            {"acquisition_costs", 1}},
                                                           std::nullopt);
    // The creator's id is null while the name is an empty text. The costs were sent as the number
    // 1 there, which is accepted like a text amount.
    EXPECT_TRUE(anonymous.at("created_by_user_id").is_null());
    EXPECT_EQ(anonymous.at("created_by_name"), "");
}

TEST_F(AssetsRegister, ListNewestDateFirstThenNewestRegistration) {
    // A and B are registered in one second, C and D in the next. B leads because of its later
    // acquisition date, although C and D were registered after it.
    acquire({{"description", "A"}, {"acquisition_date", "2025-03-01"}});
    acquire({{"description", "B"}, {"acquisition_date", "2025-05-01"}});
    clock_->advance(std::chrono::seconds(1));
    acquire({{"description", "C"}, {"acquisition_date", "2025-03-01"}});
    // Same date and same second: the later registration still comes first.
    acquire({{"description", "D"}, {"acquisition_date", "2025-03-01"}});
    std::string order;
    for (const json::value& record : AssetsStore(repository_).list_acquisitions()) {
        order += record.at("description").as_string();
    }
    // After B come the three of 2025-03-01: D and C from the later second, then A. D before C
    // cannot come from the timestamps, which are equal, so the order needs a further tie-break by
    // registration.
    EXPECT_EQ(order, "BDCA");
    // The same call with an id narrows the list to that record; an unknown id gives an empty list,
    // not an error.
    const std::string id(AssetsStore(repository_).list_acquisitions()[0].at("id").as_string());
    ASSERT_EQ(AssetsStore(repository_).list_acquisitions(id).size(), 1u);
    EXPECT_TRUE(AssetsStore(repository_).list_acquisitions("unbekannt").empty());
}

TEST_F(AssetsRegister, PreviewComputesWithoutStoring) {
    finalize_year(2024);
    pool({{"2025-02-01", "300"}});
    // Immediate write-off previewed with the declining-balance method, in a closed year and
    // against a pool of the year: the write-off record, nothing checked beyond the limit.
    const json::object write_off =
        AssetsStore(repository_)
            .preview_acquisition_depreciation({{"acquisition_date", "2024-12-01"},
                                               {"acquisition_costs", "700"},
                                               {"ancillary_costs", "100"},
                                               {"gwg_immediate", true},
                                               {"depreciation_method", "degressive"}});
    // The method is reported as "gwg" although the request named the declining balance. The single
    // amount checked is 700 + 100 = 800 €, or 80000 cents, in the year of acquisition.
    EXPECT_EQ(write_off.at("method"), "gwg");
    EXPECT_EQ(write_off.at("rows").as_array().at(0).at("depreciation_cents"), 80000);
    EXPECT_EQ(write_off.at("rows").as_array().at(0).at("year"), 2024);
    EXPECT_EQ(failure([&] {
                  AssetsStore(repository_)
                      .preview_acquisition_depreciation({{"acquisition_date", "2025-01-01"},
                                                         {"acquisition_costs", "800,01"},
                                                         {"gwg_immediate", true}});
              }),
              "Der maßgebliche GWG-Betrag darf nach § 6 Abs. 2 EStG 800,00 € nicht übersteigen.");

    const json::object linear =
        AssetsStore(repository_)
            .preview_acquisition_depreciation({{"acquisition_date", "2025-03-15"},
                                               {"acquisition_costs", "1000"},
                                               {"afa_asset_key", "laptop"}});
    EXPECT_EQ(linear.at("rate_basis_points"), 3333);
    // March to December are 10 months: 100000 cents / 3 years × 10 / 12 = 27777.8, rounded to
    // 27778. With the rounded rate of 3333 basis points it would be 27775, so the schedule works
    // from the useful life and not from the displayed rate.
    EXPECT_EQ(linear.at("rows").as_array().at(0).at("depreciation_cents"), 27778);

    // Costs that round to 0 cents reach the schedule, which refuses a total of 0.
    EXPECT_EQ(failure([&] {
                  AssetsStore(repository_)
                      .preview_acquisition_depreciation({{"acquisition_date", "2025-03-15"},
                                                         {"acquisition_costs", "0,004"},
                                                         {"afa_asset_key", "laptop"}});
              }),
              "Die Anschaffungskosten müssen größer als 0 sein.");
    // The same 0,004 € passes once 1 € of ancillary costs is added: 0 + 100 = 100 cents. The
    // preview needs a positive total, not positive acquisition costs.
    EXPECT_EQ(AssetsStore(repository_)
                  .preview_acquisition_depreciation({{"acquisition_date", "2025-03-15"},
                                                     {"acquisition_costs", "0,004"},
                                                     {"ancillary_costs", "1"},
                                                     {"afa_asset_key", "laptop"}})
                  .at("total_costs_cents"),
              100);
    // Unlike the previewed write-off above, a previewed declining balance is held to its date
    // window.
    EXPECT_EQ(failure([&] {
                  AssetsStore(repository_)
                      .preview_acquisition_depreciation({{"acquisition_date", "2025-06-30"},
                                                         {"acquisition_costs", "1000"},
                                                         {"depreciation_method", "degressive"},
                                                         {"afa_asset_key", "laptop"}});
              }),
              "Die degressive AfA nach § 7 Abs. 2 EStG ist für Anschaffungen vom 01.07.2025 bis "
              "31.12.2027 vorgesehen.");
    // Accepted and refused previews alike leave the register empty.
    EXPECT_EQ(count("acquisitions"), 0);
}

TEST_F(AssetsRegister, SecondCreateExtendsThePoolOfTheYear) {
    // The later date is given first on purpose, so that the check of the item order below means
    // something. The costs add up to 500 + 500,03 = 1000,03 €.
    const json::object first = pool({{"2025-09-01", "500"}, {"2025-02-01", "500,03"}});
    std::vector<std::string> keys;
    for (const auto& member : first) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "fiscal_year", "useful_life_years", "depreciation_rate_basis_points",
                        "source_url", "created_by_user_id", "created_at", "created_by_name",
                        "items", "item_count", "total_pool_cents", "depreciation_preview"}));
    EXPECT_EQ(first.at("fiscal_year"), 2025);
    EXPECT_EQ(first.at("item_count"), 2);
    EXPECT_EQ(first.at("total_pool_cents"), 100003);
    EXPECT_EQ(first.at("created_by_name"), "Erika Muster");
    EXPECT_EQ(first.at("source_url"), GWG_SOURCE_URL);
    // Members by acquisition date.
    EXPECT_EQ(first.at("items").as_array().at(0).at("acquisition_date"), "2025-02-01");
    // Inside a pool item the confirmation is the number 1, not true as in an acquisition record.
    EXPECT_EQ(first.at("items").as_array().at(0).at("eligibility_confirmed"), 1);
    EXPECT_EQ(first.at("items").as_array().at(0).at("total_costs_cents"), 50003);
    // Row 4 is the fifth and last year, which takes the rounding difference: 100003 / 5 gives
    // 20001 for four years, together 80004, and 19999 remain.
    EXPECT_EQ(first.at("depreciation_preview").at("rows").as_array().at(4).at("depreciation_cents"),
              19999);

    // The preview shows only the submitted items.
    const json::object preview =
        AssetsStore(repository_)
            .preview_gwg_pool(
                {{"items", json::array{json::object{{"description", "Regal"},
                                                    {"acquisition_date", "2025-12-31"},
                                                    {"acquisition_costs", "300"}}}},
                 {"eligibility_confirmed", "1"}});
    // The stored 1000,03 € of the same year are not added, and the item count is 1. The
    // confirmation was sent as the text "1", which is accepted like true.
    EXPECT_EQ(preview.at("total_costs_cents"), 30000);
    EXPECT_EQ(preview.at("item_count"), 1);
    EXPECT_EQ(preview.at("fiscal_year"), 2025);
    EXPECT_EQ(preview.at("items").as_array().at(0).at("total_costs_cents"), 30000);

    // Moves the clock so that a newly created pool would carry another time than the first one;
    // otherwise the comparison of created_at below would prove nothing.
    clock_->advance(std::chrono::hours(1));
    const json::object second = pool({{"2025-12-31", "300"}});
    // The same id and creation time show that the pool of 2025 was extended, not replaced or
    // joined by a second one.
    EXPECT_EQ(second.at("id"), first.at("id"));
    EXPECT_EQ(second.at("created_at"), first.at("created_at"));
    EXPECT_EQ(second.at("item_count"), 3);
    EXPECT_EQ(second.at("total_pool_cents"), 130003);
    // The yearly amount is computed anew from all three items: 130003 / 5 = 26000.6, rounded to
    // 26001.
    EXPECT_EQ(
        second.at("depreciation_preview").at("rows").as_array().at(0).at("depreciation_cents"),
        26001);
    // The added item comes last by its date and carries the time of its own registration, an hour
    // after the pool's.
    EXPECT_EQ(second.at("items").as_array().at(2).at("created_at"), "2025-08-01T10:00:00+00:00");

    pool({{"2027-01-01", "300"}});
    std::vector<std::int64_t> years;
    for (const json::value& record : AssetsStore(repository_).list_gwg_pools()) {
        years.push_back(record.at("fiscal_year").as_int64());
    }
    // Newest year first, and 2025 appears once in spite of its two create calls.
    EXPECT_EQ(years, (std::vector<std::int64_t>{2027, 2025}));
    EXPECT_EQ(
        AssetsStore(repository_).list_gwg_pools(std::string(first.at("id").as_string())).size(),
        1u);
}

TEST_F(AssetsRegister, HundredItemsPerRequest) {
    json::array items;
    for (int i = 0; i < 100; ++i) {
        // 250,01 € is the smallest amount above the threshold, so each item is just pool-eligible.
        items.push_back(json::object{{"description", "Stuhl " + std::to_string(i)},
                                     {"acquisition_date", "2025-04-01"},
                                     {"acquisition_costs", "250,01"}});
    }
    const json::object full =
        AssetsStore(repository_)
            .create_gwg_pool({{"items", items}, {"eligibility_confirmed", true}}, user_id());
    EXPECT_EQ(full.at("item_count"), 100);
    // 100 × 25001 cents = 2500100, with no rounding per item.
    EXPECT_EQ(full.at("total_pool_cents"), 2500100);
    // The 101st item is a copy of a valid one, so the number of items is what is refused.
    items.push_back(items.front());
    EXPECT_EQ(failure([&] {
                  AssetsStore(repository_)
                      .create_gwg_pool({{"items", items}, {"eligibility_confirmed", true}},
                                       user_id());
              }),
              "Ein Sammelposten kann in einem Schritt höchstens 100 Positionen aufnehmen.");
    items.pop_back();
    // The limit applies to a request, not to the pool: another 100 items bring the pool to 200.
    // Identical items are added again and not merged. A count of 200 also shows that the refused
    // request stored none of its 101.
    EXPECT_EQ(AssetsStore(repository_)
                  .create_gwg_pool({{"items", items}, {"eligibility_confirmed", true}}, user_id())
                  .at("item_count"),
              200);
}

TEST_F(AssetsRegister, PoolRefusalsLeaveNothingBehind) {
    finalize_year(2024);
    EXPECT_EQ(failure([&] { pool({{"2024-03-01", "300"}}); }), CLOSED_YEAR_MESSAGE);
    EXPECT_EQ(failure([&] {
                  // One day apart but in two years, and a pool belongs to exactly one.
                  pool({{"2025-12-31", "300"}, {"2026-01-01", "300"}});
              }),
              "Alle Positionen eines Sammelpostens müssen aus demselben Wirtschaftsjahr stammen.");
    EXPECT_EQ(failure([&] {
                  // The first position is valid; the second has exactly 250,00 € and the rule asks
                  // for more. The whole request is refused, so the valid position is not stored
                  // either.
                  pool({{"2025-03-01", "300"}, {"2025-03-01", "250"}});
              }),
              "Position 2 muss einen maßgeblichen Einzelwert von mehr als 250,00 € haben.");
    EXPECT_EQ(failure([&] {
                  // The lower date limit is checked before the year matters; the message names the
                  // position, counted from 1.
                  pool({{"1999-03-01", "300"}});
              }),
              "Das Anschaffungsdatum der Position 1 darf nicht vor dem 01.01.2000 liegen.");
    EXPECT_THROW(
        AssetsStore(repository_)
            .create_gwg_pool({{"items", json::array{json::object{{"description", "Stuhl"},
                                                                 {"acquisition_date", "2025-03-01"},
                                                                 {"acquisition_costs", "300"}}}},
                              {"eligibility_confirmed", true}},
                             std::string("unbekannt")),
        AuthenticationError);
    // Both tables are checked, since a pool without items or items without a pool would also be
    // leftovers of a refused request.
    EXPECT_EQ(count("gwg_pools"), 0);
    EXPECT_EQ(count("gwg_pool_items"), 0);
    // After all the refusals 2025 still accepts a pool, and 800 € is allowed as the value of a
    // single item.
    EXPECT_NO_THROW(pool({{"2025-03-01", "800"}}));
}

}  // namespace
}  // namespace kontavia
