/*
 * Drives the booking, reversal, opening-balance and account endpoints over HTTP and compares
 * journal lines, German error texts and reports with figures worked out by hand or summed from the
 * journal. Request bodies come from booking() and are varied field by field through with(), while
 * line_texts() flattens an answer's lines into comparable strings. exec_sql and count_rows go
 * straight to the database, to set up rows or to prove that a refusal stored nothing. Tests expect
 * booking number 1, exact row counts or a chart of 17 accounts, so they depend on starting with a
 * fresh ledger. Within a test the requests build on one another and must keep their order.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using FreeBookings = BookkeepingApiTest;

// Builds a complete request body that tests then spoil or extend with with(). The amount travels
// as text, which lets cases send "12.50", "119" and "10,70" alike. Optional fields such as
// reference and document_id are left out and added where a test needs them.
json::object booking(const std::string& date, const std::string& debit, const std::string& credit,
                     const std::string& amount, int rate = 0, const std::string& text = "Buchung") {
    return {{"booking_date", date},
            {"debit_account_code", debit},
            {"credit_account_code", credit},
            {"amount", amount},
            {"tax_rate", rate},
            {"description", text}};
}

// "code debit/credit" of each line.
std::vector<std::string> line_texts(const json::value& record) {
    // The texts keep the order of the lines in the answer, so comparing them pins the order as
    // well as the amounts. Amounts are whole cents: a debit of 100.00 on 4930 reads "4930
    // 10000/0".
    std::vector<std::string> texts;
    for (const auto& line : record.at("lines").as_array()) {
        texts.push_back(std::string(line.at("account_code").as_string()) + " " +
                        std::to_string(line.at("debit_cents").as_int64()) + "/" +
                        std::to_string(line.at("credit_cents").as_int64()));
    }
    return texts;
}

TEST_F(FreeBookings, TaxIsSplitOffTheExpenseOrRevenueSide) {
    // One booking request with the lines it must produce. The expected lines stand in journal
    // order: debit side first, then credit side, with a tax line right after the account it was
    // split from.
    struct Case {
        const char* debit;
        const char* credit;
        const char* amount;
        int rate;
        std::vector<std::string> lines;
    };
    // Except for the § 13b purchase, the amount is gross and tax is taken out of it: 11900 cents
    // at 19 % give 11900 * 19 / 119 = 1900 tax and 10000 net. The bank or cash side keeps the full
    // gross amount. For 3125 the 100000 cents are net, and 19000 is booked once in debit and once
    // in credit, so the bank still pays 100000.
    const std::vector<Case> cases = {
        // bank fees without tax
        {"4970", "1200", "12.50", 0, {"4970 1250/0", "1200 0/1250"}},
        // an expense paid from the bank: 119.00 gross at 19 %
        {"4930", "1200", "119", 19, {"4930 10000/0", "1576 1900/0", "1200 0/11900"}},
        // a book at 7 %: 10.70 gross
        {"4940", "1000", "10,70", 7, {"4940 1000/0", "1571 70/0", "1000 0/1070"}},
        // revenue received in cash
        {"1000", "8400", "238", 19, {"1000 23800/0", "8400 0/20000", "1776 0/3800"}},
        // a refund of an expense corrects the input tax on the credit side
        {"1200", "4930", "11.90", 19, {"1200 1190/0", "4930 0/1000", "1576 0/190"}},
        // software bought: an asset carries the input tax
        {"0027", "1200", "595", 19, {"0027 50000/0", "1576 9500/0", "1200 0/59500"}},
        // § 13b purchase: the amount paid is net; input and output tax on top
        {"3125",
         "1200",
         "1000",
         19,
         {"3125 100000/0", "1577 19000/0", "1200 0/100000", "1787 0/19000"}},
        // one cent at 19 %: the tax rounds to nothing and has no line
        {"4930", "1200", "0.01", 19, {"4930 1/0", "1200 0/1"}},
        // the owner's deposit, a salary, a VAT prepayment, a loan
        {"1200", "1890", "5000", 0, {"1200 500000/0", "1890 0/500000"}},
        {"4120", "1200", "3000", 0, {"4120 300000/0", "1200 0/300000"}},
        {"1780", "1200", "400", 0, {"1780 40000/0", "1200 0/40000"}},
        {"1200", "0960", "10000", 0, {"1200 1000000/0", "0960 0/1000000"}},
    };
    // The cases run against the same ledger one after the other, so the chart gathers the accounts
    // they use for the check further down.
    for (const Case& c : cases) {
        const auto record = expect_post("/api/bookings",
                                        booking("2025-02-03", c.debit, c.credit, c.amount, c.rate));
        EXPECT_EQ(line_texts(record), c.lines) << c.debit << " " << c.credit << " " << c.amount;
        // Splitting off tax must not unbalance the entry. Net is what remains after rounding the
        // tax, so even 0.01 at 19 % (0.16 cents of tax, rounded to 0) leaves 1 cent on both sides.
        EXPECT_EQ(record.at("debit_total_cents"), record.at("credit_total_cents"));
        EXPECT_EQ(record.at("booking_kind"), "booking");
    }
    // The catalogue accounts these bookings needed joined the chart; others did not.
    std::vector<std::string> codes;
    const auto chart = expect_get("/api/accounts");
    for (const auto& account : chart.as_array()) {
        codes.emplace_back(account.at("code").as_string());
    }
    // Accounts from the cases above that a booking has to bring into the chart. 1577 and 1787 were
    // not named in a request: they came in through the tax lines of the § 13b purchase.
    for (const char* code :
         {"4970", "4940", "0027", "3125", "1577", "1787", "1890", "4120", "1780", "0960"}) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
    }
    // 4210 is in the catalogue but no case books on it, so its absence shows that accounts are
    // taken over one at a time and not as a whole catalogue.
    EXPECT_EQ(std::find(codes.begin(), codes.end(), "4210"), codes.end());
}

TEST_F(FreeBookings, RequestsAreCheckedAndNothingIsStoredOnRefusal) {
    // A valid request; most cases below break one field of it, so the expected message can be
    // traced to that field alone.
    const auto base = booking("2025-02-03", "4930", "1200", "10");
    // The two cases built with booking() need a different pair of accounts. 1200 against 1890 has
    // no expense or revenue side from which tax could be split, and 8400 is tied to 19 %, so 7 %
    // is refused although the rate itself is supported.
    const std::vector<std::pair<json::object, std::string>> cases = {
        {with(base, "booking_date", "2025-02-30"),
         "Das Buchungsdatum muss ein gültiges ISO-Datum sein."},
        {with(base, "debit_account_code", " "), "Das Sollkonto ist erforderlich."},
        {with(base, "credit_account_code", nullptr), "Das Habenkonto ist erforderlich."},
        {with(base, "credit_account_code", "4930"),
         "Soll- und Habenkonto müssen verschieden sein."},
        {with(base, "amount", "abc"), "Der Betrag ist ungültig."},
        {with(base, "amount", "-5"), "Der Betrag muss größer als 0 sein."},
        {with(base, "tax_rate", 16), "Unterstützt werden aktuell 0 %, 7 % und 19 %."},
        {with(base, "description", ""), "Der Buchungstext ist erforderlich."},
        {with(base, "debit_account_code", "4711"),
         "Das Sollkonto 4711 gibt es weder im Kontenplan noch im Kontenkatalog."},
        {booking("2025-02-03", "1200", "1890", "10", 19),
         "Ein Steuersatz ist nur mit einem Aufwands- oder Erlöskonto möglich."},
        {booking("2025-02-03", "1200", "8400", "10", 7),
         "Das Konto 8400 ist nur für 19 % vorgesehen."},
        {with(base, "document_id", "kein-beleg"), "Der Beleg wurde nicht gefunden."},
    };
    for (const auto& [body, message] : cases) {
        // A well-formed request that names an unknown document is answered with 404; the other
        // refusals are faults in the input and give 400.
        const int status = message == "Der Beleg wurde nicht gefunden." ? 404 : 400;
        EXPECT_EQ(post_error("/api/bookings", body, status), message);
    }
    // Both tables are checked because a refusal must leave neither a journal entry nor a booking
    // record behind.
    EXPECT_EQ(count_rows("journal_entries"), 0);
    EXPECT_EQ(count_rows("bookings"), 0);
}

TEST_F(FreeBookings, ReversalBooksTheExactOppositeOnce) {
    // The reference is set so that the test can see it return with the prefix "Storno" on the
    // reversal.
    const auto original =
        expect_post("/api/bookings",
                    with(booking("2025-02-03", "4930", "1200", "119", 19), "reference", "Q-7"));
    const std::string id(original.at("id").as_string());
    const auto storno =
        expect_post("/api/bookings/" + id + "/reversal", {{"booking_date", "2025-02-10"}});
    EXPECT_EQ(storno.at("booking_kind"), "reversal");
    EXPECT_EQ(storno.at("reverses_booking_id"), original.at("id"));
    EXPECT_EQ(storno.at("reference"), "Storno Q-7");
    // The account pair is exchanged: the original was 4930 against 1200, so the reversal names
    // 1200 as its debit account.
    EXPECT_EQ(storno.at("debit_account_code"), "1200");
    // The lines keep the order of the original and only swap sides, so the credit lines come first
    // here, unlike in a fresh booking. The tax line is reversed from its stored amount, 1900
    // cents, on the same account 1576.
    EXPECT_EQ(line_texts(storno),
              (std::vector<std::string>{"4930 0/10000", "1576 0/1900", "1200 11900/0"}));

    // Three refusals with different reasons: the booking already has a reversal, a reversal cannot
    // itself be reversed, and an unknown id gives 404. The 1 in the message is the number of the
    // first booking in this ledger, not its id.
    EXPECT_EQ(post_error("/api/bookings/" + id + "/reversal", {}),
              "Die Buchung 1 wurde bereits storniert.");
    EXPECT_EQ(
        post_error("/api/bookings/" + std::string(storno.at("id").as_string()) + "/reversal", {}),
        "Eine Stornobuchung kann nicht storniert werden.");
    EXPECT_EQ(post_error("/api/bookings/unbekannt/reversal", {}, 404),
              "Die Buchung wurde nicht gefunden.");

    // Every account is back where it started.
    const auto balance = expect_get("/api/trial-balance");
    // A reversal adds opposite lines and deletes nothing, so the accounts stay in the report with
    // equal sums. 1576, for example, shows 1900 in debit and 1900 in credit.
    for (const auto& row : balance.at("accounts").as_array()) {
        EXPECT_EQ(row.at("debit_cents"), row.at("credit_cents")) << row;
    }
    const auto list = expect_get("/api/bookings");
    // The refused attempts added nothing: two bookings remain, newest first. The link runs both
    // ways, as the original now names its reversal and the reversal named the original above.
    EXPECT_EQ(list.at("total_count"), 2);
    EXPECT_EQ(list.at("bookings").at(0).at("booking_kind"), "reversal");
    EXPECT_EQ(list.at("bookings").at(1).at("reversed_by_booking_id"), storno.at("id"));
}

// The check for an existing reversal and the insertion of the new one have to act as one step. If
// two requests could both pass the check before either had written, the booking would be reversed
// twice.
TEST_F(FreeBookings, ConcurrentReversalsBookOneStorno) {
    const auto original = expect_post("/api/bookings", booking("2025-01-10", "4930", "1200", "5"));
    const std::string target =
        "/api/bookings/" + std::string(original.at("id").as_string()) + "/reversal";
    constexpr int CLIENTS = 6;
    // Sized before the threads start, so each thread writes to its own element and the vector does
    // not reallocate under them. That is why no lock is needed around the answers.
    std::vector<HttpResult> answers(CLIENTS);
    std::vector<std::thread> clients;
    for (int i = 0; i < CLIENTS; ++i) {
        // The index is captured by value because the loop variable changes, and ends, while
        // threads may still be running. The other captures refer to objects that outlive the join
        // below.
        clients.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = server.post(target, json::object{}, cookie);
        });
    }
    // The answers may be read only after the join; before it a thread could still be writing its
    // element.
    for (std::thread& client : clients) client.join();
    int booked = 0;
    for (const HttpResult& answer : answers) {
        // Which client wins is left open. The test asks for one 201 and for the ordinary "already
        // reversed" message from the losers, so a database lock or conflict must not show through
        // as some other error.
        if (answer.status == 201) {
            ++booked;
        } else {
            EXPECT_EQ(answer.json().at("error"), "Die Buchung 1 wurde bereits storniert.");
        }
    }
    EXPECT_EQ(booked, 1);
    // The original entry and one reversal. Counting rows would also reveal a second reversal that
    // had been stored but answered with an error.
    EXPECT_EQ(count_rows("journal_entries"), 2);
}

// An uploaded receipt documents the booking; it then stays (no deletion) and cannot also be
// posted as an invoice's document; a receipt of a posted invoice is not booked twice.
TEST_F(FreeBookings, ReceiptOfABookingIsKept) {
    // Both documents start with invoice_id NULL, which means they belong to no invoice yet. doc-1
    // is then taken by a free booking and doc-2 by an invoice.
    exec_sql(
        "INSERT INTO invoice_documents (id, invoice_id, filename, mime_type, content, size_bytes, "
        "sha256, extraction_status, created_at) VALUES "
        "('doc-1', NULL, 'kontoauszug.pdf', 'application/pdf', x'255044462D', 5, 'ab', "
        "'needs_ocr', '2025-01-15T09:00:00+00:00'), "
        "('doc-2', NULL, 'rechnung.pdf', 'application/pdf', x'255044462D', 5, 'cd', "
        "'needs_ocr', '2025-01-15T09:00:00+00:00')");
    const auto booked = expect_post(
        "/api/bookings", with(booking("2025-01-10", "4970", "1200", "3"), "document_id", "doc-1"));
    EXPECT_EQ(booked.at("document_id"), "doc-1");
    // The booking made just before is what blocks the deletion, so the order of these two requests
    // matters.
    const HttpResult removal = server.del("/api/invoice-documents/doc-1", cookie);
    EXPECT_EQ(removal.status, 400) << removal.body;
    EXPECT_EQ(removal.json().at("error"),
              "Ein bereits gebuchter PDF-Beleg kann nicht entfernt werden.");

    // The invoice has to claim doc-2 first; the free booking after it then meets a document that
    // is already in use.
    post_invoice(with(incoming_invoice("E-1"), "document_id", "doc-2"));
    EXPECT_EQ(post_error("/api/bookings",
                         with(booking("2025-01-10", "4930", "1200", "3"), "document_id", "doc-2")),
              "Dieser Beleg gehört bereits zu einer gebuchten Rechnung.");
}

TEST_F(FreeBookings, ReversalDateDefaultsToTodayAndMayNotPrecedeTheBooking) {
    const auto original = expect_post("/api/bookings", booking("2025-01-10", "4930", "1200", "5"));
    const std::string target =
        "/api/bookings/" + std::string(original.at("id").as_string()) + "/reversal";
    // One day before the booking date of 2025-01-10 is refused. Neither this attempt nor the next
    // may mark the booking as reversed, or the last request of the test would fail.
    EXPECT_EQ(post_error(target, {{"booking_date", "2025-01-09"}}),
              "Das Storno darf nicht vor dem Buchungsdatum liegen.");
    EXPECT_EQ(post_error(target, {{"booking_date", "morgen"}}),
              "Das Stornodatum muss ein gültiges ISO-Datum sein.");
    EXPECT_EQ(expect_post(target, {}).at("booking_date"), "2025-01-15");  // the test clock's day
}

// The bookings are entered in date order, so the newest by date is also the last one entered.
TEST_F(FreeBookings, ListIsPagedNewestFirst) {
    for (int day = 1; day <= 5; ++day) {
        expect_post("/api/bookings",
                    booking("2025-03-0" + std::to_string(day), "4930", "1200", "1"));
    }
    // Sorted newest first the days are 5, 4, 3, 2, 1. With two per page, page 2 skips 5 and 4 and
    // holds 3 and 2, while total_count still reports all five.
    const auto page = expect_get("/api/bookings?page=2&page_size=2");
    EXPECT_EQ(page.at("total_count"), 5);
    EXPECT_EQ(page.at("page"), 2);
    // Stops the test if the page has the wrong size, as the checks below index into both of its
    // elements.
    ASSERT_EQ(page.at("bookings").as_array().size(), 2u);
    EXPECT_EQ(page.at("bookings").at(0).at("booking_date"), "2025-03-03");
    EXPECT_EQ(page.at("bookings").at(1).at("booking_date"), "2025-03-02");
    EXPECT_EQ(line_texts(page.at("bookings").at(1)),
              (std::vector<std::string>{"4930 100/0", "1200 0/100"}));
    // A page beyond the end is an empty list and not an error. Page 0 and a page size of 501, one
    // above the limit, are refused with 400.
    EXPECT_EQ(expect_get("/api/bookings?page=9").at("bookings").as_array().size(), 0u);
    EXPECT_EQ(expect_get("/api/bookings?page_size=501", 400).at("error"),
              "Die Seitengröße muss zwischen 1 und 500 liegen.");
    EXPECT_EQ(expect_get("/api/bookings?page=0", 400).at("error"), "Die Seitenzahl ist ungültig.");
}

TEST_F(FreeBookings, OpeningBalancesNetToZeroAgainst9000) {
    // Debits of 8000 and 2000 face credits of 6000 and 4000, so both sides come to 10000 and the
    // entry is accepted.
    const json::object body{
        {"opening_date", "2025-01-01"},
        {"balances",
         json::array{
             json::object{{"account_code", "1200"}, {"amount", "8000"}, {"side", "debit"}},
             json::object{{"account_code", "0650"}, {"amount", "2000"}, {"side", "debit"}},
             json::object{{"account_code", "0960"}, {"amount", "6000"}, {"side", "credit"}},
             json::object{{"account_code", "0880"}, {"amount", "4000"}, {"side", "credit"}},
         }}};
    const auto entry = expect_post("/api/opening-balances", body);
    EXPECT_EQ(entry.at("entry_kind"), "opening_balance");
    // Each balance is followed by its counter line on 9000 for the same amount on the other side.
    // The entry therefore balances pair by pair, in the order in which the balances were sent.
    EXPECT_EQ(line_texts(entry),
              (std::vector<std::string>{"1200 800000/0", "9000 0/800000", "0650 200000/0",
                                        "9000 0/200000", "0960 0/600000", "9000 600000/0",
                                        "0880 0/400000", "9000 400000/0"}));

    std::map<std::string, std::pair<std::int64_t, std::int64_t>> rows;
    const auto balance = expect_get("/api/trial-balance");
    for (const auto& row : balance.at("accounts").as_array()) {
        rows[std::string(row.at("code").as_string())] = {row.at("debit_cents").as_int64(),
                                                         row.at("credit_cents").as_int64()};
    }
    EXPECT_EQ(rows.at("1200"), std::make_pair(std::int64_t{800000}, std::int64_t{0}));
    // 9000 collects 800000 + 200000 in credit and 600000 + 400000 in debit. Both sums are 1000000,
    // so it nets to zero, yet this trial balance without a year still lists it with its turnover.
    EXPECT_EQ(rows.at("9000"), std::make_pair(std::int64_t{1000000}, std::int64_t{1000000}));

    // A single debit of 10 has nothing to offset it. The message gives the sums of both sides in
    // cents, hence 1000 against 0.
    const auto unbalanced = with(
        body, "balances",
        json::array{json::object{{"account_code", "1200"}, {"amount", "10"}, {"side", "debit"}}});
    EXPECT_EQ(post_error("/api/opening-balances", unbalanced),
              "Die Eröffnungssalden gleichen sich nicht aus: Soll 1000 Cent, Haben 0 Cent.");
    // Numbers in the messages count the balances from 1. The last two cases have equal sides, so
    // it is the account of the second balance that is refused; the case with side "links" must be
    // stopped at the side, before the sums are compared.
    const std::vector<std::pair<json::array, std::string>> cases = {
        {json::array{}, "Bitte mindestens einen Saldo angeben."},
        {json::array{json::object{{"account_code", "1200"}, {"amount", "1"}, {"side", "links"}}},
         "Saldo 1: Die Seite muss „debit“ oder „credit“ sein."},
        {json::array{json::object{{"account_code", "1200"}, {"amount", "1"}, {"side", "debit"}},
                     json::object{{"account_code", "4930"}, {"amount", "1"}, {"side", "credit"}}},
         "Saldo 2: Das Konto 4930 ist kein Bestandskonto; Salden werden nur auf Bestandskonten "
         "vorgetragen."},
        {json::array{json::object{{"account_code", "1200"}, {"amount", "1"}, {"side", "debit"}},
                     json::object{{"account_code", "0815"}, {"amount", "1"}, {"side", "credit"}}},
         "Saldo 2: Das Konto 0815 gibt es weder im Kontenplan noch im Kontenkatalog."},
    };
    for (const auto& [balances, message] : cases) {
        EXPECT_EQ(post_error("/api/opening-balances", with(body, "balances", balances)), message);
    }
    // Only the opening entry from the start of the test is stored; the refused requests left none.
    EXPECT_EQ(count_rows("journal_entries"), 1);
}

// In the trial balance of a fiscal year the opening entry stands in the opening column (the EB
// value), not among the year's movements; the equity development starts from it.
TEST_F(FreeBookings, FiscalYearTrialBalanceShowsOpeningBalancesAsOpeningValues) {
    expect_post(
        "/api/opening-balances",
        {{"opening_date", "2025-01-01"},
         {"balances",
          json::array{
              json::object{{"account_code", "1200"}, {"amount", "8000"}, {"side", "debit"}},
              json::object{{"account_code", "0880"}, {"amount", "8000"}, {"side", "credit"}}}}});
    expect_post("/api/bookings", booking("2025-03-10", "1200", "1890", "500"));
    const auto year = expect_get("/api/trial-balance?year=2025");
    // Per account: opening balance, debit and credit of the year, closing balance. Balances are
    // debit minus credit, so an account with a credit balance is negative.
    std::map<std::string, std::vector<std::int64_t>> rows;
    for (const auto& row : year.at("accounts").as_array()) {
        rows[std::string(row.at("code").as_string())] = {
            row.at("opening_balance_cents").as_int64(), row.at("period_debit_cents").as_int64(),
            row.at("period_credit_cents").as_int64(), row.at("closing_balance_cents").as_int64()};
    }
    // Closing is opening plus debit minus credit: 800000 + 50000 - 0 = 850000. For 1890 it is 0 +
    // 0 - 50000 = -50000.
    EXPECT_EQ(rows.at("1200"), (std::vector<std::int64_t>{800000, 50000, 0, 850000}));
    EXPECT_EQ(rows.at("0880"), (std::vector<std::int64_t>{-800000, 0, 0, -800000}));
    EXPECT_EQ(rows.at("1890"), (std::vector<std::int64_t>{0, 0, 50000, -50000}));
    EXPECT_FALSE(rows.contains("9000"));  // nets to zero in the opening column
    const auto& equity = year.at("equity_development");
    // Equity is shown as a positive figure although 0880 stands at -800000 in the rows above. The
    // deposit on 1890 raises it: 800000 + 50000 = 850000.
    EXPECT_EQ(equity.at("opening_equity_cents"), 800000);
    EXPECT_EQ(equity.at("private_deposits_cents"), 50000);
    EXPECT_EQ(equity.at("closing_equity_cents"), 850000);
}

TEST_F(FreeBookings, PeriodLockHoldsForBookingsReversalsAndOpeningBalances) {
    // Has to be booked before the closing row is inserted, since 2024 accepts no bookings after
    // that.
    const auto early = expect_post("/api/bookings", booking("2024-06-01", "4930", "1200", "5"));
    exec_sql(
        "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, "
        "finalized_at) VALUES (2024, '{}', 'x', '2025-01-10T00:00:00+00:00')");
    const std::string locked =
        "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen "
        "Zeitraum sind keine neuen Buchungen mehr zulässig.";
    // The last day of the closed year is still inside the lock.
    EXPECT_EQ(post_error("/api/bookings", booking("2024-12-31", "4930", "1200", "5")), locked);
    const std::string reversal =
        "/api/bookings/" + std::string(early.at("id").as_string()) + "/reversal";
    // For a reversal the lock looks at the reversal's own date, not at that of the booking it
    // cancels. This refusal must leave the booking open, because the same target is used
    // successfully at the end of the test.
    EXPECT_EQ(post_error(reversal, {{"booking_date", "2024-12-31"}}), locked);
    EXPECT_EQ(
        post_error(
            "/api/opening-balances",
            {{"opening_date", "2024-01-01"},
             {"balances",
              json::array{
                  json::object{{"account_code", "1200"}, {"amount", "1"}, {"side", "debit"}},
                  json::object{{"account_code", "0880"}, {"amount", "1"}, {"side", "credit"}}}}}),
        locked);
    // The storno of a booking of a closed year goes into the open year.
    EXPECT_EQ(expect_post(reversal, {{"booking_date", "2025-01-02"}}).at("booking_date"),
              "2025-01-02");
}

// Debit and credit per account of the year, summed from the journal's lines.
struct IndependentSums {
    // Keyed by account code; first is the debit sum and second the credit sum, in cents.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> accounts;
    // Account code to category as the chart reports it. It decides whether a line counts towards
    // revenue or expense.
    std::map<std::string, std::string> categories;
    std::int64_t revenue = 0;  // credit − debit of revenue accounts
    std::int64_t expense = 0;  // debit − credit of expense accounts
    std::int64_t debit = 0;
    std::int64_t credit = 0;
};

TEST_F(FreeBookings, EveryReportAgreesWithAnIndependentSumOfTheJournal) {
    // A ledger with an opening balance, invoices, payments, free bookings and a reversal.
    expect_post(
        "/api/opening-balances",
        {{"opening_date", "2025-01-01"},
         {"balances",
          json::array{
              json::object{{"account_code", "1200"}, {"amount", "20000"}, {"side", "debit"}},
              json::object{{"account_code", "1210"}, {"amount", "1500"}, {"side", "debit"}},
              json::object{{"account_code", "0960"}, {"amount", "9000"}, {"side", "credit"}},
              json::object{{"account_code", "0880"}, {"amount", "12500"}, {"side", "credit"}}}}});
    // Invoices are given net here: 1000 adds 100000 cents to revenue. Free bookings are gross: the
    // 595 on 8400 below adds 50000.
    const auto sale = post_invoice(outgoing_invoice("2025-02-05", "1000"));
    pay(std::string(sale.at("id").as_string()),
        {{"payment_date", "2025-02-20"}, {"payment_account_code", "1200"}});
    post_invoice(incoming_invoice("L-1", "Lieferant AG", "200", "2025-03-05"));
    expect_post("/api/bookings", booking("2025-03-31", "4120", "1200", "2500"));
    expect_post("/api/bookings", booking("2025-03-31", "4130", "1200", "500"));
    expect_post("/api/bookings", booking("2025-04-02", "4210", "1200", "800"));
    expect_post("/api/bookings", booking("2025-04-10", "4930", "1210", "59.50", 19));
    expect_post("/api/bookings", booking("2025-05-15", "1200", "8400", "595", 19));
    expect_post("/api/bookings", booking("2025-06-30", "4830", "0650", "300"));
    expect_post("/api/bookings", booking("2025-06-30", "2100", "1200", "45"));
    // 1800 counts as neither revenue nor expense, so these 1000 must appear in the trial balance
    // but leave the result untouched.
    expect_post("/api/bookings", booking("2025-07-01", "1800", "1200", "1000"));
    // Booked and then reversed the next day: it raises the turnover of 4600 but must add nothing
    // to expense or advertising.
    const auto wrong =
        expect_post("/api/bookings", booking("2025-07-02", "4600", "1200", "238", 19));
    expect_post("/api/bookings/" + std::string(wrong.at("id").as_string()) + "/reversal",
                {{"booking_date", "2025-07-03"}});

    IndependentSums sums;
    // Read after the ledger is complete, because bookings can add accounts to the chart. Otherwise
    // the category lookup by code below would throw for an account that joined later.
    const auto chart = expect_get("/api/accounts");
    for (const auto& account : chart.as_array()) {
        sums.categories[std::string(account.at("code").as_string())] =
            std::string(account.at("category").as_string());
    }
    std::size_t entries = 0;
    const auto journal = expect_get("/api/journal");
    for (const auto& entry : journal.as_array()) {
        ++entries;
        // A free booking has no invoice and so no invoice state.
        if (entry.at("invoice_id").is_null()) {
            EXPECT_TRUE(entry.at("invoice_status").is_null()) << entry;
            EXPECT_FALSE(entry.at("invoice_paid").as_bool()) << entry;
        }
        for (const auto& line : entry.at("lines").as_array()) {
            const std::string code(line.at("account_code").as_string());
            const std::int64_t debit = line.at("debit_cents").as_int64();
            const std::int64_t credit = line.at("credit_cents").as_int64();
            sums.accounts[code].first += debit;
            sums.accounts[code].second += credit;
            sums.debit += debit;
            sums.credit += credit;
            // Taking the difference of the sides lets corrections cancel out. 4600 contributes
            // 20000 from the booking and -20000 from its reversal.
            if (sums.categories.at(code) == "REVENUE") sums.revenue += credit - debit;
            if (sums.categories.at(code) == "EXPENSE") sums.expense += debit - credit;
        }
    }
    // One opening entry, the sale, its payment, the incoming invoice, nine free bookings and one
    // reversal make 14.
    EXPECT_EQ(entries, 14u);
    EXPECT_EQ(sums.debit, sums.credit);
    EXPECT_EQ(sums.revenue, 100000 + 50000);
    // In booking order: the incoming invoice, 4120, 4130, 4210, 4930 net of tax (59.50 gross is
    // 50.00), 4830 and 2100. The reversed 4600 is missing because it nets to zero.
    EXPECT_EQ(sums.expense, 20000 + 250000 + 50000 + 80000 + 5000 + 30000 + 4500);

    // Trial balance: every booked account with the journal's sums.
    const auto balance = expect_get("/api/trial-balance");
    EXPECT_EQ(balance.at("total_debit_cents"), sums.debit);
    // Equal size together with the lookup of each code below catches both a missing and a surplus
    // account; at() throws for a code that the journal does not have.
    EXPECT_EQ(balance.at("accounts").as_array().size(), sums.accounts.size());
    for (const auto& row : balance.at("accounts").as_array()) {
        const auto& [debit, credit] = sums.accounts.at(std::string(row.at("code").as_string()));
        EXPECT_EQ(row.at("debit_cents"), debit) << row;
        EXPECT_EQ(row.at("credit_cents"), credit) << row;
    }

    // Profit and loss, BWA and annual closing: the same result.
    const auto result = expect_get("/api/profit-loss");
    EXPECT_EQ(result.at("revenue_cents"), sums.revenue);
    EXPECT_EQ(result.at("expense_cents"), sums.expense);
    const auto bwa = expect_get("/api/bwa?year=2025");
    EXPECT_EQ(bwa.at("annual_totals").at("period_result"), sums.revenue - sums.expense);
    // Two accounts feed this row: 250000 from 4120 and 50000 from 4130.
    EXPECT_EQ(bwa.at("annual_totals").at("personnel"), 300000);
    EXPECT_EQ(bwa.at("annual_totals").at("depreciation"), 30000);
    EXPECT_EQ(bwa.at("annual_totals").at("premises"), 80000);
    EXPECT_EQ(bwa.at("annual_totals").at("advertising"), 0);  // booked and reversed
    EXPECT_EQ(bwa.at("annual_totals").at("interest_expense"), 4500);

    const auto closing = expect_get("/api/annual-closing?year=2025");
    EXPECT_EQ(closing.at("result_cents"), sums.revenue - sums.expense);
    EXPECT_EQ(closing.at("total_debit_cents"), sums.debit);
    EXPECT_EQ(closing.at("entry_count"), 14);
    // Collected by code so that the grouping can be checked for single accounts without relying on
    // the order of the rows.
    std::map<std::string, std::string> groups;
    for (const auto& row : closing.at("accounts").as_array()) {
        const std::string code(row.at("code").as_string());
        const auto& [debit, credit] = sums.accounts.at(code);
        EXPECT_EQ(row.at("debit_cents"), debit) << row;
        EXPECT_EQ(row.at("credit_cents"), credit) << row;
        groups[code] = std::string(row.at("closing_group").as_string());
    }
    EXPECT_EQ(groups.at("1210"),
              "B. Umlaufvermögen · IV. Kassenbestand und Guthaben bei Kreditinstituten");
    EXPECT_EQ(groups.at("0960"), "C. Verbindlichkeiten · gegenüber Kreditinstituten");
    EXPECT_EQ(groups.at("0880"), "A. Eigenkapital");
    EXPECT_EQ(groups.at("4120"), "6. Personalaufwand");
    EXPECT_EQ(groups.at("4830"), "7. Abschreibungen");

    // Business calculations: the payment funds are every cash and bank balance.
    const auto calculations = expect_get("/api/calculations?year=2025");
    // Debit minus credit over the money accounts. 1210, for instance, adds 150000 from the opening
    // balance less 5950 paid out, which is 144050.
    std::int64_t funds = 0;
    for (const char* code : {"1000", "1200", "1210"}) {
        // An account without journal lines has no entry in the sums, and at() would throw for it,
        // so it is passed over and counts as zero.
        if (sums.accounts.contains(code)) {
            funds += sums.accounts.at(code).first - sums.accounts.at(code).second;
        }
    }
    for (const auto& indicator : calculations.at("indicators").as_array()) {
        if (indicator.at("key") == "liquidity_1") {
            EXPECT_EQ(indicator.at("numerator_cents"), funds);
        }
    }
}

TEST_F(FreeBookings, AccountsJoinTheChartFromTheCatalogueOrAsOwnAccounts) {
    EXPECT_EQ(expect_get("/api/accounts").as_array().size(), 17u);
    // The answer is held in a variable of its own because the array below is a reference into it.
    const auto catalogue_answer = expect_get("/api/account-catalogue");
    const auto& catalogue = catalogue_answer.as_array();
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                    [](const json::value& e) { return e.at("code") == "4855"; });
    // Ends the test if 4855 is missing, since the checks below dereference the iterator.
    ASSERT_NE(entry, catalogue.end());
    EXPECT_EQ(entry->at("in_chart"), false);
    EXPECT_EQ(entry->at("bwa_row"), "depreciation");
    EXPECT_EQ(entry->at("closing_group"), "7. Abschreibungen");

    // The code alone is enough for a catalogue account: name, category and usage are filled in.
    // Comparing the written text also fixes the set and order of the fields.
    EXPECT_EQ(write_json(expect_post("/api/accounts", {{"code", "4210"}})),
              R"({"code": "4210", "name": "Miete", "category": "EXPENSE", "selectable": true, )"
              R"("usage": "INCOMING", "allowed_tax_rate": null})");
    // An own account needs a name and a category. The category is accepted in lower case, and the
    // usage, which is not given, becomes INCOMING for an expense account.
    EXPECT_EQ(expect_post("/api/accounts",
                          {{"code", "4211"}, {"name", "Miete Lager"}, {"category", "expense"}})
                  .at("usage"),
              "INCOMING");
    // 4212 is free and not in the catalogue, so it reaches the checks of name, category and usage.
    // The first digit of the code has to fit the category: class 8 cannot hold an expense account,
    // nor class 4 a revenue account.
    const std::vector<std::pair<json::object, std::string>> cases = {
        {{{"code", "42"}}, "Die Kontonummer muss aus vier Ziffern bestehen."},
        {{{"code", "4210"}}, "Das Konto 4210 ist bereits im Kontenplan."},
        {{{"code", "4212"}, {"category", "EXPENSE"}}, "Die Kontobezeichnung ist erforderlich."},
        {{{"code", "4212"}, {"name", "X"}, {"category", "KOSTEN"}},
         "Die Kategorie muss ASSET, LIABILITY, EQUITY, REVENUE oder EXPENSE sein."},
        {{{"code", "8212"}, {"name", "X"}, {"category", "EXPENSE"}},
         "Die Kontonummer 8212 passt nicht zur Kategorie Aufwandskonten: im SKR03 liegen "
         "Aufwandskonten in den Kontenklassen 2, 3, 4 und 5."},
        {{{"code", "4212"}, {"name", "X"}, {"category", "REVENUE"}},
         "Die Kontonummer 4212 passt nicht zur Kategorie Erlöskonten: im SKR03 liegen "
         "Erlöskonten in den Kontenklassen 2 und 8."},
        {{{"code", "4212"}, {"name", "X"}, {"category", "EXPENSE"}, {"usage", "ALLES"}},
         "Die Verwendung muss INCOMING, OUTGOING, BOTH oder SYSTEM sein."},
    };
    for (const auto& [body, message] : cases) {
        EXPECT_EQ(post_error("/api/accounts", body), message);
    }
    // The 17 accounts from the start plus 4210 and 4211; the refused requests added none.
    EXPECT_EQ(expect_get("/api/accounts").as_array().size(), 19u);
    const auto refreshed_answer = expect_get("/api/account-catalogue");
    const auto& refreshed = refreshed_answer.as_array();
    // One fewer than the chart holds: 4210 came from the catalogue and is now marked there, while
    // the own account 4211 has no catalogue entry to mark.
    EXPECT_EQ(std::count_if(refreshed.begin(), refreshed.end(),
                            [](const json::value& e) { return e.at("in_chart") == true; }),
              18);
}

}  // namespace
}  // namespace kontavia::testing
