// The second and third fiscal year: the legal form of the profile, depreciation in the books
// from the register's plans, and each year's trial balance against an independent computation.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

// Fixture for a journal that already spans several fiscal years. Tests post invoices and
// acquisitions with earlier dates, read what is open for a year through proposals() and book it
// through book_all(), then check the reports built on the same journal.
class SecondYear : public BookkeepingApiTest {
  protected:
    // In the middle of the third year; the session of the setup has ended by then.
    SecondYear() {
        // The clock has to move before the login, so that the new session starts in June 2027. The
        // cookie taken here replaces the one of the setup, and the helpers below send it with
        // their requests.
        server.clock().set(parse_utc_timestamp("2027-06-01T10:00:00+00:00"));
        cookie = server.login("inhaber");
    }

    // Returns the parsed body whatever the status was, so a refused change can be checked for its
    // "error" text. A wrong status is recorded with the body but does not stop the test.
    json::value put_profile(const json::object& body, int status = 200) {
        const HttpResult answer = server.put("/api/profile", body, cookie);
        EXPECT_EQ(answer.status, status) << answer.body;
        return answer.json();
    }

    // The array is returned by value because the answer it is taken from is a temporary. An empty
    // array means that nothing is open for the year.
    json::array proposals(int year) {
        return expect_get("/api/depreciation-bookings?year=" + std::to_string(year))
            .at("proposals")
            .as_array();
    }

    // Books every open proposal of `year`.
    json::value book_all(int year) {
        // The ids go out in the order the server listed them, and the year is sent along, since
        // the endpoint wants both. The answer carries the new "bookings" and the "proposals" still
        // open.
        json::array ids;
        for (const auto& proposal : proposals(year)) ids.push_back(proposal.at("proposal_id"));
        return expect_post("/api/depreciation-bookings", {{"year", year}, {"proposal_ids", ids}});
    }
};

// code → {opening, period debit, period credit, closing}.
struct Row {
    // Amounts are in cents and signed from the debit side: closing = opening + debit - credit, so
    // a credit balance is negative. The default comparison lets whole rows and whole maps of rows
    // be checked at once.
    std::int64_t opening = 0, debit = 0, credit = 0, closing = 0;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this operator through the namespace of Row and prints the four amounts when a
// comparison fails, where it would otherwise show raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.opening << ", " << row.debit << ", " << row.credit << ", "
               << row.closing << "}";
}

// Keyed by account code, so the order of the server's list plays no part when the result is
// compared with the map computed from the journal.
std::map<std::string, Row> rows_of(const json::value& balance) {
    std::map<std::string, Row> rows;
    for (const auto& row : balance.at("accounts").as_array()) {
        // as_int64() throws when a member is not a signed integer, so an amount sent as text or as
        // a fraction fails the test here and is not converted silently.
        rows[std::string(row.at("code").as_string())] = {
            row.at("opening_balance_cents").as_int64(), row.at("period_debit_cents").as_int64(),
            row.at("period_credit_cents").as_int64(), row.at("closing_balance_cents").as_int64()};
    }
    return rows;
}

// The trial balance of `year` straight from the journal tables: balance-sheet accounts open
// with everything before the year, revenue and expense accounts at zero, and the results of the
// earlier years on `retained` (the account of the legal form).
std::map<std::string, Row> independent_trial_balance(const std::filesystem::path& database,
                                                     int year, const std::string& retained) {
    // Read-only, because the server under test works on the same file and this computation must
    // not change what it checks.
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    // Grouping by the third column, which is 1 for entries dated before the year and 0 for the
    // rest, yields up to two result rows per account. Dates are compared as text, which is correct
    // for the year-month-day form because it sorts like the calendar.
    SQLite::Statement query(db, R"sql(
SELECT l.account_code, a.category, e.entry_date < ?1, SUM(l.debit_cents), SUM(l.credit_cents)
FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id
JOIN accounts a ON a.code = l.account_code
WHERE e.entry_date <= ?2 GROUP BY 1, 2, 3)sql");
    // For 2026 the bounds are 2026-01-01 and 2026-12-31. An entry dated on the first day belongs
    // to the year, not to the opening balance, because the query compares with "less than"; the
    // last day is included.
    query.bind(1, std::to_string(year) + "-01-01");
    query.bind(2, std::to_string(year) + "-12-31");
    std::map<std::string, Row> rows;
    // Debit minus credit of the revenue and expense accounts over all earlier years. A profit
    // therefore comes out negative: revenue of 500000 against expenses of 170000 gives -330000.
    std::int64_t carried = 0;
    while (query.executeStep()) {
        const std::string code = query.getColumn(0).getString();
        const std::string category = query.getColumn(1).getString();
        const bool before = query.getColumn(2).getInt() != 0;
        const std::int64_t debit = query.getColumn(3).getInt64();
        const std::int64_t credit = query.getColumn(4).getInt64();
        const bool result_account = category == "REVENUE" || category == "EXPENSE";
        // Leaving the loop before rows[code] is touched matters: a revenue account used only in
        // earlier years must not get a row of its own, since its sum moves to the retained
        // account.
        if (before && result_account) {
            carried += debit - credit;
            continue;
        }
        // operator[] creates a zero row at first use, and the second result row of the same
        // account, if there is one, finds it again. The opening from earlier entries and the
        // movements of the year thus meet in one Row.
        Row& row = rows[code];
        if (before) {
            row.opening += debit - credit;
        } else {
            row.debit += debit;
            row.credit += credit;
        }
    }
    // Added rather than assigned, because the retained account may have entries of its own before
    // the year. With nothing to carry no row is created.
    if (carried != 0) rows[retained].opening += carried;
    // The step to the next element happens in the body, since erase() invalidates the iterator of
    // the removed element and returns the one after it.
    for (auto it = rows.begin(); it != rows.end();) {
        Row& row = it->second;
        row.closing = row.opening + row.debit - row.credit;
        // Closing has to be computed before this test. An account settled before the year has no
        // opening and no movement and is dropped, while one with equal debits and credits inside
        // the year keeps its row, because those two sums are not zero.
        if (row == Row{}) {
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    return rows;
}

// Costs are given as text in euros, while the answers count cents: "500" comes back as 50000.
// Callers overwrite or add members on the returned object, for example to switch the depreciation
// off.
json::object acquisition(const std::string& description, const std::string& date,
                         const std::string& costs) {
    return {{"description", description},
            {"acquisition_date", date},
            {"acquisition_costs", costs},
            {"depreciation_enabled", true}};
}

// The form must decide which account shows the carried result without touching the journal: one
// invoice is posted once, and the same 2026 list is read again under different forms.
TEST_F(SecondYear, TheLegalFormIsAProfileMemberThatChoosesTheEquityAccount) {
    EXPECT_EQ(expect_get("/api/profile").at("legal_form"), "sole_proprietorship");
    // The invoice lies in 2025 so that its net amount of 100 euros is an earlier year's result
    // when the 2026 list is read; without it there would be nothing to carry.
    post_invoice(outgoing_invoice("2025-05-05", "100"));

    const auto refused = put_profile({{"legal_form", "GmbH"}}, 400);
    EXPECT_EQ(refused.at("error"),
              "Die Rechtsform (legal_form) muss „sole_proprietorship“ (Einzelunternehmen), "
              "„partnership“ (Personengesellschaft) oder „corporation“ (Kapitalgesellschaft) "
              "sein.");
    // Read back from the server, because a refusal that had already stored the value would still
    // answer with 400.
    EXPECT_EQ(expect_get("/api/profile").at("legal_form"), "sole_proprietorship");

    // The blanks around the value are deliberate: the stored form comes back trimmed.
    EXPECT_EQ(put_profile({{"legal_form", " corporation "}}).at("legal_form"), "corporation");
    // A change of other members keeps the stored form.
    EXPECT_EQ(put_profile({{"city", "Köln"}}).at("legal_form"), "corporation");
    const auto year_2026 = expect_get("/api/trial-balance?year=2026");
    EXPECT_EQ(year_2026.at("retained_earnings_account_code"), "0860");
    // Revenue of 100.00 from 2025 opens 2026 as a credit, hence -10000. With no movement in 2026
    // the closing equals the opening.
    EXPECT_EQ(rows_of(year_2026).at("0860"), (Row{-10000, 0, 0, -10000}));

    EXPECT_EQ(put_profile({{"legal_form", "partnership"}}).at("legal_form"), "partnership");
    EXPECT_EQ(expect_get("/api/trial-balance?year=2026").at("retained_earnings_account_code"),
              "0880");
    // An empty value is the default.
    EXPECT_EQ(put_profile({{"legal_form", ""}}).at("legal_form"), "sole_proprietorship");

    // The change log of master data holds each change of the form, newest first; the refused
    // one left nothing.
    std::vector<std::pair<std::string, std::string>> changes;
    // The large page lets all three changes of the form arrive in one answer, next to entries for
    // other members such as the city, which the filter below skips.
    const json::value log = expect_get("/api/change-log?page_size=200");
    for (const auto& entry : log.at("entries").as_array()) {
        if (entry.at("entity") != "profile" || entry.at("field") != "legal_form") continue;
        changes.emplace_back(entry.at("old_value").as_string(), entry.at("new_value").as_string());
    }
    // Three accepted changes give three pairs, and each old value equals the new value of the pair
    // after it. A logged refusal or a logged save without a change of the form would make the list
    // longer.
    EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{
                           {"partnership", "sole_proprietorship"},
                           {"corporation", "partnership"},
                           {"sole_proprietorship", "corporation"}}));
}

// Three years with invoices, payments, a private withdrawal, a machine bought through an
// incoming invoice and depreciated declining-balance, and a GWG pool.
TEST_F(SecondYear, ThreeYearsOfBooksWithTheirDepreciation) {
    // Net 5000 euros make up the revenue of 2025. The payment below moves only balance-sheet
    // accounts, so it does not alter the result carried into 2026.
    const auto sale = post_invoice(outgoing_invoice("2025-03-10", "5000"));
    pay(std::string(sale.at("id").as_string()),
        {{"payment_date", "2025-04-01"}, {"payment_account_code", "1200"}});
    // The counter account 0500 puts the 10000 euros on the asset account through the invoice. The
    // acquisition registered next refers to this invoice, and the balances checked later hold the
    // costs once, not twice.
    const auto purchase =
        post_invoice(with(incoming_invoice("M-1", "Kälte GmbH", "10000", "2025-07-01"),
                          "counter_account_code", "0500"));
    auto machine = acquisition("Kühlschrank Lager", "2025-07-01", "10000");
    machine["depreciation_method"] = "degressive";
    machine["afa_asset_key"] = "kuehlschrank";
    machine["invoice_id"] = purchase.at("id");
    const auto registered = expect_post("/api/acquisitions", machine);
    EXPECT_EQ(registered.at("asset_account_code"), "0500");
    EXPECT_EQ(registered.at("invoice_id"), purchase.at("id"));
    const std::string machine_id(registered.at("id").as_string());

    // The account is created first so that it exists when invoice M-2 names it as its counter
    // account.
    expect_post("/api/accounts", {{"code", "0485"}});
    post_invoice(with(incoming_invoice("M-2", "Möbel KG", "1000", "2025-10-01"),
                      "counter_account_code", "0485"));
    // Both items belong to 2025 and together cost 400 + 600 = 1000 euros, the amount of invoice
    // M-2 on 0485. A fifth is 200 euros, so each year's proposal is 20000 cents, without a
    // reduction for the months before the purchase.
    expect_post("/api/gwg-pools",
                {{"eligibility_confirmed", true},
                 {"items", json::array{json::object{{"description", "Stuhl"},
                                                    {"acquisition_date", "2025-09-01"},
                                                    {"acquisition_costs", "400"}},
                                       json::object{{"description", "Regal"},
                                                    {"acquisition_date", "2025-10-01"},
                                                    {"acquisition_costs", "600"}}}}});
    const std::string pool_id(expect_get("/api/gwg-pools").at(0).at("id").as_string());
    // The withdrawal debits 1800 and credits the bank account, so it shows in the equity
    // development of 2026 and leaves the profit alone.
    expect_post("/api/bookings", {{"booking_date", "2026-02-01"},
                                  {"debit_account_code", "1800"},
                                  {"credit_account_code", "1200"},
                                  {"amount", "1500"},
                                  {"description", "Privatentnahme"}});
    post_invoice(outgoing_invoice("2026-05-05", "8000"));
    post_invoice(incoming_invoice("E-27", "Lieferant AG", "300", "2027-02-02"));

    // Each year proposes the plan's amount, declining-balance on 4830 against 0500 and the
    // pool's fifth on 4862 against 0485; booking it twice is refused.
    const std::map<int, std::int64_t> machine_plan = {
        {2025, 150000}, {2026, 255000}, {2027, 178500}};
    // The amounts follow a 30 percent declining balance. 2025 counts six of twelve months: 1000000
    // * 30% / 2 = 150000. 2026 takes 30% of the remaining 850000, which is 255000, and 2027 takes
    // 30% of 595000, which is 178500. The map runs the years in ascending order.
    for (const auto& [year, amount] : machine_plan) {
        const auto open = proposals(year);
        // A fatal check, because the lines below index both elements.
        ASSERT_EQ(open.size(), 2u) << year;
        // The whole object is compared, so a member too many fails as much as a wrong value. The
        // proposal id is made of the source, the id of the machine and the year.
        EXPECT_EQ(write_json(open.at(0)),
                  write_json(json::object{
                      {"proposal_id", "acquisition:" + machine_id + ":" + std::to_string(year)},
                      {"source", "acquisition"},
                      {"source_id", machine_id},
                      {"debit_account_code", "4830"},
                      {"credit_account_code", "0500"},
                      {"amount_cents", amount},
                      {"description",
                       "AfA " + std::to_string(year) + " (degressiv): Kühlschrank Lager"}}));
        EXPECT_EQ(open.at(1).at("source"), "gwg_pool");
        EXPECT_EQ(open.at(1).at("source_id"), json::value(pool_id));
        EXPECT_EQ(open.at(1).at("debit_account_code"), "4862");
        EXPECT_EQ(open.at(1).at("credit_account_code"), "0485");
        EXPECT_EQ(open.at(1).at("amount_cents"), 20000);

        const auto booked = book_all(year);
        ASSERT_EQ(booked.at("bookings").as_array().size(), 2u);
        const auto& booking = booked.at("bookings").at(0).at("booking");
        EXPECT_EQ(booking.at("booking_date"), json::value(std::to_string(year) + "-12-31"));
        EXPECT_EQ(booking.at("reference"), json::value("AfA-" + machine_id));
        EXPECT_EQ(booking.at("amount_cents"), amount);
        // The answer to the booking and a fresh request must both show nothing open, so the list
        // is checked as returned and as stored.
        EXPECT_TRUE(booked.at("proposals").as_array().empty());
        EXPECT_TRUE(proposals(year).empty());
        // The id was open a moment ago and is spent now. The refusal is about this year's list,
        // which is why its text names both the id and the year.
        EXPECT_EQ(
            post_error(
                "/api/depreciation-bookings",
                {{"year", year}, {"proposal_ids", json::array{open.at(0).at("proposal_id")}}}),
            "Der Abschreibungsvorschlag " + std::string(open.at(0).at("proposal_id").as_string()) +
                " ist für " + std::to_string(year) +
                " nicht offen; er ist bereits gebucht oder nicht vorhanden.");
    }
    // Three years with two proposals each. The refused repeats inside the loop added no row.
    EXPECT_EQ(count_rows("depreciation_bookings"), 6);
    // The depreciation entries joined the journal's hash chain like every other entry.
    EXPECT_EQ(expect_get("/api/journal/verification").at("intact"), true);

    // Every year's list equals the independent computation from the journal.
    for (const int year : {2025, 2026, 2027}) {
        // The profile was not changed in this test, so the default form applies and the carried
        // results are expected on 0880.
        const auto balance = expect_get("/api/trial-balance?year=" + std::to_string(year));
        EXPECT_EQ(rows_of(balance), independent_trial_balance(server.database_path(), year, "0880"))
            << year;
        EXPECT_EQ(balance.at("is_balanced"), true) << year;
    }
    const auto rows_2026 = rows_of(expect_get("/api/trial-balance?year=2026"));
    // The opening is the cost less the depreciation of 2025, 850000. The credit of 255000 brings
    // the closing to 595000, the base of the 2027 amount.
    EXPECT_EQ(rows_2026.at("0500"), (Row{1000000 - 150000, 0, 255000, 1000000 - 150000 - 255000}));
    EXPECT_EQ(rows_2026.at("0485"), (Row{100000 - 20000, 0, 20000, 60000}));
    // The 150000 booked on 4830 in 2025 must not show up here: an expense account starts each year
    // at zero.
    EXPECT_EQ(rows_2026.at("4830"), (Row{0, 255000, 0, 255000}));
    // 2025: revenue 5000.00 less depreciation 1500.00 and 200.00 is carried.
    EXPECT_EQ(rows_2026.at("0880").opening, -(500000 - 150000 - 20000));
    const auto equity = expect_get("/api/trial-balance?year=2026").at("equity_development");
    EXPECT_EQ(equity.at("private_withdrawals_cents"), 150000);

    // The BWA of each year shows its depreciation on the depreciation line.
    EXPECT_EQ(expect_get("/api/bwa?year=2026").at("annual_totals").at("depreciation"),
              255000 + 20000);
    // The P&L of 2027 shows the year's depreciation.
    const auto result_2027 = expect_get("/api/profit-loss?year=2027");
    // The invoice of 300 euros, the machine's third amount and the pool's fifth: 30000 + 178500 +
    // 20000 = 228500.
    EXPECT_EQ(result_2027.at("expense_cents"), 30000 + 178500 + 20000);
}

// A write-off in the year of purchase has a single proposal over the full cost, so the years on
// both sides of 2026 must stay empty.
TEST_F(SecondYear, ImmediateWriteOffGoesTo4855AndNothingWithoutAPlan) {
    auto chair = acquisition("Bürostuhl", "2026-03-01", "500");
    chair["gwg_immediate"] = true;
    chair["gwg_eligibility_confirmed"] = true;
    const auto stored = expect_post("/api/acquisitions", chair);
    // No asset account was sent. With the immediate write-off the default is 0480, which is also
    // the account the proposal credits below.
    EXPECT_EQ(stored.at("asset_account_code"), "0480");
    auto without_plan = acquisition("Grundstück", "2026-03-01", "50000");
    // Without depreciation the acquisition is registered but has no plan, so the single proposal
    // expected for 2026 is that of the chair.
    without_plan["depreciation_enabled"] = false;
    expect_post("/api/acquisitions", without_plan);

    EXPECT_TRUE(proposals(2025).empty());
    const auto open = proposals(2026);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open.at(0).at("debit_account_code"), "4855");
    EXPECT_EQ(open.at(0).at("credit_account_code"), "0480");
    EXPECT_EQ(open.at(0).at("amount_cents"), 50000);
    EXPECT_EQ(open.at(0).at("description"), "GWG-Sofortabschreibung 2026: Bürostuhl");
    EXPECT_TRUE(proposals(2027).empty());
}

TEST_F(SecondYear, AcquisitionAccountsAndInvoiceLinksAreChecked) {
    // Same amount and date as the acquisition tried below, so the account it is booked on is what
    // remains to refuse the link.
    const auto expense = post_invoice(incoming_invoice("E-1", "Lieferant AG", "900", "2026-01-10"));
    const auto sale = post_invoice(outgoing_invoice("2026-01-10", "900"));
    struct Case {
        json::object members;
        int status;
        std::string message;
    };
    // The members of each case are laid over an otherwise acceptable acquisition. The first two
    // cases separate an account that exists but is no fixed asset from one that is unknown to both
    // the chart and the catalogue.
    const Case cases[] = {
        {{{"asset_account_code", "1200"}},
         400,
         "Das Anlagekonto 1200 ist kein Konto des Anlagevermögens."},
        {{{"asset_account_code", "0999"}},
         400,
         "Das Anlagekonto 0999 gibt es weder im Kontenplan noch im Kontenkatalog."},
        {{{"invoice_id", "fehlt"}}, 404, "Die Rechnung wurde nicht gefunden."},
        {{{"invoice_id", sale.at("id")}},
         400,
         "Mit einer Anschaffung lässt sich nur eine Eingangsrechnung verknüpfen."},
        {{{"invoice_id", expense.at("id")}},
         400,
         "Die Eingangsrechnung E-1 ist nicht auf das Anlagekonto 0500 gebucht."},
    };
    for (const Case& test : cases) {
        json::object body = acquisition("Regal", "2026-01-10", "900");
        // Switched off so that no depreciation plan is involved and each refusal comes from the
        // account or the invoice link.
        body["depreciation_enabled"] = false;
        for (const auto& member : test.members) body[member.key()] = member.value();
        EXPECT_EQ(expect_post("/api/acquisitions", body, test.status).at("error"),
                  json::value(test.message));
    }
    // None of the five refusals may leave a row behind, so this count has to come before the
    // accepted acquisition below.
    EXPECT_EQ(count_rows("acquisitions"), 0);

    json::object office = acquisition("Schreibtisch", "2026-01-10", "900");
    office["depreciation_enabled"] = false;
    // An asset account named in the request takes the place of the default, and here it needs no
    // linked invoice.
    office["asset_account_code"] = "0650";
    EXPECT_EQ(expect_post("/api/acquisitions", office).at("asset_account_code"), "0650");
}

TEST_F(SecondYear, RefusesBadBookingRequests) {
    // The cases also fix the order of the checks. In {"a", 5} the first id is unknown, yet the
    // message names element 2, counted from one, so the form of the list is checked before any id
    // is looked up. Likewise 1999 is refused for its range before "a" is searched.
    const std::pair<json::object, std::string> cases[] = {
        {{{"proposal_ids", json::array{"x"}}}, "Bitte ein gültiges Geschäftsjahr angeben."},
        {{{"year", 2026}}, "Bitte mindestens einen Abschreibungsvorschlag auswählen."},
        {{{"year", 2026}, {"proposal_ids", json::array{}}},
         "Bitte mindestens einen Abschreibungsvorschlag auswählen."},
        {{{"year", 2026}, {"proposal_ids", json::array{"a", 5}}},
         "Der Abschreibungsvorschlag 2 ist ungültig."},
        {{{"year", 1999}, {"proposal_ids", json::array{"a"}}},
         "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs."},
        {{{"year", 2026}, {"proposal_ids", json::array{"acquisition:nix:2026"}}},
         "Der Abschreibungsvorschlag acquisition:nix:2026 ist für 2026 nicht offen; er ist "
         "bereits gebucht oder nicht vorhanden."},
    };
    for (const auto& [body, message] : cases) {
        EXPECT_EQ(post_error("/api/depreciation-bookings", body), message);
    }
    // Reading the proposals applies the same range of years as booking them.
    EXPECT_EQ(expect_get("/api/depreciation-bookings?year=1999", 400).at("error"),
              "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs.");
    EXPECT_EQ(count_rows("bookings"), 0);
}

// Two requests for the same proposals at once book them once: the other is refused and the
// journal holds one entry per proposal.
TEST_F(SecondYear, TwoRequestsAtOnceBookOnce) {
    // Rounds 0, 2 and 4 fall in 2025 and rounds 1 and 3 in 2026, on the first of January to May.
    // The year loop below therefore races once over three proposals and once over two.
    for (int round = 0; round < 5; ++round) {
        const std::string date =
            std::to_string(2025 + round % 2) + "-0" + std::to_string(round + 1) + "-01";
        auto chair = acquisition("Stuhl " + std::to_string(round), date, "500");
        chair["gwg_immediate"] = true;
        chair["gwg_eligibility_confirmed"] = true;
        expect_post("/api/acquisitions", chair);
    }
    for (const int year : {2025, 2026}) {
        // The ids are read before the threads start, so both requests ask for exactly the same
        // proposals.
        json::array ids;
        for (const auto& proposal : proposals(year)) ids.push_back(proposal.at("proposal_id"));
        const json::object body{{"year", year}, {"proposal_ids", ids}};
        // Each thread writes its own element, and the elements are read after both joins, so no
        // lock is needed.
        int statuses[2] = {0, 0};
        std::thread first(
            [&] { statuses[0] = server.post("/api/depreciation-bookings", body, cookie).status; });
        std::thread second(
            [&] { statuses[1] = server.post("/api/depreciation-bookings", body, cookie).status; });
        first.join();
        second.join();
        // Either request may win, so the pair is compared without regard to order.
        EXPECT_EQ(std::multiset<int>(statuses, statuses + 2), (std::multiset<int>{201, 400}));
    }
    // 3 + 2 proposals, one booking each. A loser that had booked part of its list before being
    // refused would raise these counts.
    EXPECT_EQ(count_rows("depreciation_bookings"), 5);
    EXPECT_EQ(count_rows("bookings"), 5);
}

// A reversed depreciation booking opens its proposal again; booking it again is one more entry.
TEST_F(SecondYear, AReversedDepreciationIsProposedAgain) {
    auto chair = acquisition("Stuhl", "2026-03-01", "500");
    chair["gwg_immediate"] = true;
    chair["gwg_eligibility_confirmed"] = true;
    expect_post("/api/acquisitions", chair);
    const auto booked = book_all(2026);
    const std::string booking_id(booked.at("bookings").at(0).at("booking").at("id").as_string());
    // The reversal is dated in 2026 like the booking it cancels, so both fall into the trial
    // balance checked at the end.
    expect_post("/api/bookings/" + booking_id + "/reversal", {{"booking_date", "2026-12-31"}});
    ASSERT_EQ(proposals(2026).size(), 1u);
    book_all(2026);
    EXPECT_TRUE(proposals(2026).empty());
    // The link row of the reversed booking stays next to that of the new one, which means that a
    // row alone does not make a proposal count as booked.
    EXPECT_EQ(count_rows("depreciation_bookings"), 2);
    // Two bookings of 50000 on the debit side and one reversal on the credit side leave 50000, the
    // cost of the chair, as the expense of the year.
    EXPECT_EQ(rows_of(expect_get("/api/trial-balance?year=2026")).at("4855"),
              (Row{0, 100000, 50000, 50000}));
}

// The annual closing keeps its record: cumulative balances and the year's P&L from the same
// journal, depreciation bookings included like any other entry.
TEST_F(SecondYear, TheAnnualClosingRecordStaysAsItIs) {
    post_invoice(outgoing_invoice("2025-03-10", "1000"));
    auto chair = acquisition("Stuhl", "2025-03-01", "500");
    chair["gwg_immediate"] = true;
    chair["gwg_eligibility_confirmed"] = true;
    expect_post("/api/acquisitions", chair);
    book_all(2025);
    post_invoice(outgoing_invoice("2026-03-10", "200"));

    const auto closing = expect_get("/api/annual-closing?year=2026");
    // Collected into a vector, so the comparison covers the order of the members as well as their
    // names.
    std::vector<std::string> members;
    for (const auto& member : closing.as_object()) members.emplace_back(member.key());
    EXPECT_EQ(members, (std::vector<std::string>{"year",
                                                 "period_start",
                                                 "period_end",
                                                 "entry_count",
                                                 "invoice_count",
                                                 "first_entry_date",
                                                 "last_entry_date",
                                                 "total_debit_cents",
                                                 "total_credit_cents",
                                                 "is_balanced",
                                                 "has_entries",
                                                 "accounts",
                                                 "profit_loss_accounts",
                                                 "revenue_cents",
                                                 "expense_cents",
                                                 "result_cents",
                                                 "available_years",
                                                 "manual_review_items",
                                                 "document_status",
                                                 "is_period_locked",
                                                 "finalized_at",
                                                 "finalized_by_user_id",
                                                 "finalized_by_name",
                                                 "snapshot_sha256"}));
    // Revenue and expense accounts keep their sums since the first booking.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    // Collected as plain sums, because this report lists cumulative debits and credits and not the
    // opening and closing columns that rows_of() reads.
    for (const auto& row : closing.at("accounts").as_array()) {
        sums[std::string(row.at("code").as_string())] = {row.at("debit_cents").as_int64(),
                                                         row.at("credit_cents").as_int64()};
    }
    // 1000 euros from 2025 and 200 from 2026 add up to 120000 here, whereas the trial balance
    // would start the account at zero in 2026.
    EXPECT_EQ(sums.at("8400"), (std::pair<std::int64_t, std::int64_t>{0, 120000}));
    EXPECT_EQ(sums.at("4855"), (std::pair<std::int64_t, std::int64_t>{50000, 0}));
    // Only the 200 euros of 2026 count for the result. The depreciation of 2025 stays visible in
    // the account sums above but does not lower it.
    EXPECT_EQ(closing.at("result_cents"), 20000);
    // Asking again must give the same record, so reading it may not change anything.
    EXPECT_EQ(write_json(expect_get("/api/annual-closing?year=2026")), write_json(closing));
}

// The cash flow adds what is booked; a plan that is not booked is named in the note.
TEST_F(SecondYear, TheCashFlowAddsBookedDepreciationOnly) {
    post_invoice(outgoing_invoice("2026-03-10", "1000"));
    auto chair = acquisition("Stuhl", "2026-03-01", "500");
    chair["gwg_immediate"] = true;
    chair["gwg_eligibility_confirmed"] = true;
    expect_post("/api/acquisitions", chair);
    // Fetches the indicators anew at each call, so it can be used before and after booking. If the
    // key is missing it returns null, and the first at() on that throws and fails the test.
    const auto cash_flow = [&] {
        const json::value calculations = expect_get("/api/calculations?year=2026");
        for (const auto& indicator : calculations.at("indicators").as_array()) {
            if (indicator.at("key") == "cashflow") return indicator;
        }
        return json::value();
    };
    const auto before = cash_flow();
    // The result is 100000 and no depreciation is booked, so the added part is 0 although a plan
    // of 50000 exists.
    EXPECT_EQ(before.at("value_cents"), 100000);
    EXPECT_EQ(before.at("denominator_cents"), 0);
    EXPECT_EQ(before.at("note"),
              "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der "
              "gebuchten Abschreibungen. Die geplante AfA des Jahres ist noch nicht vollständig "
              "gebucht und deshalb nicht enthalten; sie wird mit den Abschreibungsbuchungen im "
              "Jahresabschluss gebucht.");
    book_all(2026);
    const auto after = cash_flow();
    // Booking lowers the result from 100000 to 50000 and adds the same 50000 back. The sum stays
    // at 100000 while its two parts change, which is why all three members are checked.
    EXPECT_EQ(after.at("numerator_cents"), 50000);
    EXPECT_EQ(after.at("denominator_cents"), 50000);
    EXPECT_EQ(after.at("value_cents"), 100000);
    EXPECT_EQ(after.at("note"),
              "Vereinfachter Cashflow auf Basis des vorläufigen Jahresergebnisses und der "
              "gebuchten Abschreibungen.");
}

}  // namespace
}  // namespace kontavia::testing
