// Bank matching through the API: a month of statements matched to invoices (Skonto, a partial
// payment, a collective payment of two invoices, a supplier payment), a bank fee booked through a
// saved rule, transactions settled once even under concurrent requests, the open items with
// reminders, and every report agreeing with an independent sum of the journal.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>

#include "kontavia/core/base64.h"
#include "support/test_server.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// Stored with the customer and repeated in some statement lines, so that a payment can be
// recognised by its IBAN. The supplier has none and is recognised by other means.
constexpr const char* CUSTOMER_IBAN = "DE02120300000000202051";

// One MT940 statement of account 37040044/0532013000 from 1.000,00 EUR with `lines`.
std::string statement(const std::string& lines, const std::string& closing) {
    // Opening and closing are both credits, so `closing` must be 1.000,00 plus the credits and
    // minus the debits in `lines`, and may not fall below zero.
    return ":20:STARTUMS\n:25:37040044/0532013000\n:28C:3/1\n:60F:C250301EUR1000,00\n" + lines +
           ":62F:C250331EUR" + closing + "\n-\n";
}

// A transaction line with its :86: text: `sign` C or D, amount "1166,20", remittance, name, IBAN.
std::string entry(const std::string& date, const std::string& sign, const std::string& amount,
                  const std::string& remittance, const std::string& name,
                  const std::string& iban = "") {
    // The date comes as YYMMDD, and substr(2) repeats its MMDD as the entry date: "250310", "C"
    // and "1166,20" give ":61:2503100310CR1166,20NTRFNONREF". The remittance follows SVWZ+ in
    // subfield ?20.
    std::string text = ":61:" + date + date.substr(2) + sign + "R" + amount + "NTRFNONREF\n:86:166?00" +
                       (sign == "C" ? "GUTSCHRIFT" : "UEBERWEISUNG") + "?20SVWZ+" + remittance;
    // Subfield ?31 carries the other party's account and ?32 its name. Without an IBAN the
    // subfield is left out altogether, so matching has only the text and the name to go by.
    if (!iban.empty()) text += "?31" + iban;
    return text + "?32" + name + "\n";
}

// Gives each test a server with an owner, one bank account, one customer and one supplier. Tests
// then create invoices, import a statement and match its transactions, in that order, since
// suggestions are drawn from invoices that are already open.
class BankMatchingApi : public ::testing::Test {
  protected:
    void SetUp() override {
        // The cookie has to be set first, because post() sends it with each request that follows.
        cookie = server.setup_owner("inhaber", {{"vat_id", "DE123456789"},
                                                {"tax_number", "27/123/45678"},
                                                {"iban", "DE89 3704 0044 0532 0130 00"},
                                                {"bic", "COBADEFFXXX"},
                                                {"bank_name", "Commerzbank"}});
        // The IBAN is the one behind 37040044/0532013000 in statement(). Without this account the
        // imports, which send no account id, would find nowhere to go.
        const HttpResult account = post("/api/bank-accounts",
                                        {{"iban", "DE89370400440532013000"}, {"name", "Giro"}});
        ASSERT_EQ(account.status, 201) << account.body;
        // Both partners are created once here and their ids kept, since invoice() refers to them
        // by id.
        customer = created(post("/api/partners", {{"partner_type", "customer"},
                                                  {"name", "Kunde GmbH"},
                                                  {"street", "Weg"},
                                                  {"house_number", "2"},
                                                  {"postal_code", "12345"},
                                                  {"city", "Ort"},
                                                  {"iban", CUSTOMER_IBAN}}));
        supplier = created(post("/api/partners",
                                {{"partner_type", "supplier"},
                                 {"name", "Lieferant AG"},
                                 {"street", "Allee"},
                                 {"house_number", "1"},
                                 {"postal_code", "54321"},
                                 {"city", "Stadt"}}));
    }
    HttpResult post(const std::string& target, const json::object& body) {
        return server.post(target, body, cookie);
    }
    // A failure is recorded but does not stop the test; the empty id returned then keeps at("id")
    // from throwing on an error answer.
    static std::string created(const HttpResult& answer) {
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.status == 201 ? std::string(answer.json().at("id").as_string()) : "";
    }
    // An invoice of one position at `rate`; with Skonto 2 % for 10 days and 30 days' terms.
    json::object invoice(const std::string& type, const std::string& net, int rate,
                         bool skonto = false, const std::string& number = "") {
        // The date and terms are fixed, and the tests count on them: 5 March plus 30 days is due
        // on 4 April, and Skonto for 10 days runs to 15 March, so a payment on 10 March still
        // earns it.
        json::object body{{"invoice_type", type},
                          {"invoice_date", "2025-03-05"},
                          {"partner_id", type == "outgoing" ? customer : supplier},
                          {"items", json::array{json::object{{"description", "Leistung"},
                                                             {"quantity", "1"},
                                                             {"unit", "C62"},
                                                             {"unit_price", net},
                                                             {"tax_rate", rate}}}},
                          {"payment_terms_days", 30}};
        // An incoming invoice bears the supplier's own number, so the caller has to give one, and
        // it books on an expense account, set here both for the invoice and for its position. For
        // an outgoing invoice the tests read the number from the answer.
        if (type == "incoming") {
            body["invoice_number"] = number;
            body["counter_account_code"] = "4930";
            body["items"].as_array()[0].as_object()["counter_account_code"] = "4930";
        }
        if (skonto) {
            body["cash_discount_percent"] = "2";
            body["cash_discount_days"] = 10;
        }
        const HttpResult answer = post("/api/invoices", body);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return answer.json().as_object();
    }
    std::vector<json::object> transactions() {
        // The limit of 500 is far above the few lines a test imports, so one page holds them all.
        const json::value page = server.get("/api/bank-transactions?limit=500", cookie).json();
        std::vector<json::object> list;
        for (const auto& t : page.at("transactions").as_array()) list.push_back(t.as_object());
        // Oldest first.
        std::reverse(list.begin(), list.end());
        return list;
    }
    // Counted in the database and not through the API, so that a refused match which still booked
    // something would be noticed.
    std::int64_t journal_entries() {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
        return db.execAndGet("SELECT COUNT(*) FROM journal_entries").getInt64();
    }

    // This argument serves as the server's present day: an invoice due on 4 April counts as 16
    // days overdue on 20 April.
    TestServer server{"2025-04-20T10:00:00+00:00"};
    std::string cookie;
    std::string customer;
    std::string supplier;
};

TEST_F(BankMatchingApi, AMonthOfStatementsMatchedBookedAndAgreeingWithEveryReport) {
    // Books the same 1.000,00 with which statement() opens. Only so can the ledger balance of
    // account 1200 be compared with the closing balance of the statement further down.
    const HttpResult opening = post(
        "/api/opening-balances",
        {{"opening_date", "2025-03-01"},
         {"balances", json::array{json::object{{"account_code", "1200"}, {"amount", "1000"}, {"side", "debit"}},
                                  json::object{{"account_code", "0880"}, {"amount", "1000"}, {"side", "credit"}}}}});
    ASSERT_EQ(opening.status, 201) << opening.body;

    // The amounts are chosen so that each payment below fits its purpose: 1.190,00 less 2 % is
    // 1.166,20, and 238,00 + 107,00 makes the collective payment of 345,00.
    const json::object skonto = invoice("outgoing", "1000", 19, true);   // 1.190,00, Skonto 23,80
    const json::object partial = invoice("outgoing", "500", 19);         // 595,00
    const json::object first = invoice("outgoing", "200", 19);           // 238,00
    const json::object second = invoice("outgoing", "100", 7);           // 107,00
    const json::object purchase = invoice("incoming", "400", 19, false, "L-4711");  // 476,00
    const std::string skonto_number(skonto.at("invoice_number").as_string());
    const std::string first_number(first.at("invoice_number").as_string());
    const std::string second_number(second.at("invoice_number").as_string());

    // The number written with blanks instead of dashes still names the invoice.
    std::string spaced = skonto_number;
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    // Dates ascend so that list[i] is the i-th line here. The closing balance follows from
    // 1.000,00 + 1.166,20 + 300,00 + 345,00 - 476,00 - 5,90 = 2.329,30.
    const std::string file = statement(
        entry("250310", "C", "1166,20", "RE " + spaced, "Kunde GmbH", CUSTOMER_IBAN) +
            entry("250312", "C", "300,00", "Abschlag", "KUNDE GMBH", CUSTOMER_IBAN) +
            entry("250315", "C", "345,00", first_number + " " + second_number, "Kunde GmbH") +
            entry("250320", "D", "476,00", "Rechnung L-4711", "Lieferant AG") +
            entry("250331", "D", "5,90", "Kontoführungsgebühr März", "Commerzbank"),
        "2329,30");
    const HttpResult imported =
        post("/api/bank-statements",
             {{"filename", "maerz.sta"}, {"content_base64", encode_base64(file)}});
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json().at("new_count"), 5);
    const std::vector<json::object> list = transactions();
    ASSERT_EQ(list.size(), 5u);
    // Both lambdas work on the list read once above; the ids do not change when a transaction is
    // matched or booked.
    const auto id = [&list](std::size_t i) { return std::string(list[i].at("id").as_string()); };
    const auto path = [&](std::size_t i, const char* action) {
        return "/api/bank-transactions/" + id(i) + "/" + action;
    };

    // The Skonto payment: found by number, amount after Skonto, IBAN and name.
    const json::value found = server.get(path(0, "suggestions"), cookie).json();
    const auto& best = found.at("suggestions").as_array().at(0);
    EXPECT_EQ(best.at("invoice_id"), skonto.at("id"));
    EXPECT_EQ(best.at("number_found"), true);
    // 2 % of 1.190,00 is 23,80, exactly what the payment lacks.
    EXPECT_EQ(best.at("cash_discount_cents"), 2380);
    EXPECT_EQ(best.at("reasons").as_array().size(), 4u) << best;
    // No rule has been saved yet, so none can be offered.
    EXPECT_TRUE(found.at("rule").is_null());
    // The flag asks for the missing 23,80 to be booked as Skonto, so that the invoice is settled
    // by a payment of 1.166,20.
    const HttpResult matched =
        post(path(0, "match"),
             {{"invoices", json::array{json::object{{"invoice_id", skonto.at("id")},
                                                    {"cash_discount", true}}}}});
    ASSERT_EQ(matched.status, 201) << matched.body;
    const json::value match_answer = matched.json();
    EXPECT_EQ(match_answer.at("transaction").at("status"), "matched");
    EXPECT_EQ(match_answer.at("cash_discount_cents"), 2380);
    // Skonto: 20,00 on 8736 and 3,80 back from the output tax.
    const json::value& discount = match_answer.at("entries").as_array().at(1);
    EXPECT_EQ(discount.at("net_cents"), 2000);
    EXPECT_EQ(discount.at("tax_cents"), 380);
    // The second request names another invoice that is still open, so the refusal is due to the
    // transaction's state and not to the invoice.
    EXPECT_EQ(post(path(0, "match"), {{"invoices", json::array{json::object{{"invoice_id", partial.at("id")}}}}})
                  .json().at("error"),
              "Diese Bankbuchung ist bereits Rechnungen zugeordnet.");

    // The partial payment: found by IBAN and name (case ignored), booked for its amount.
    const json::value partial_found = server.get(path(1, "suggestions"), cookie).json();
    ASSERT_FALSE(partial_found.at("suggestions").as_array().empty());
    // Without an amount in the request the whole 300,00 goes on the invoice, and 295,00 of its
    // 595,00 stay open.
    ASSERT_EQ(post(path(1, "match"), {{"invoices", json::array{json::object{{"invoice_id", partial.at("id")}}}}})
                  .status, 201);

    // The collective payment: one invoice alone is too little and changes nothing.
    const std::int64_t entries_before = journal_entries();
    // All 345,00 would fall on an invoice with 238,00 open, 107,00 too much. The surplus is not
    // quietly dropped or left over; the request is refused as a whole.
    const HttpResult too_much =
        post(path(2, "match"), {{"invoices", json::array{json::object{{"invoice_id", first.at("id")}}}}});
    EXPECT_EQ(too_much.status, 400);
    EXPECT_EQ(too_much.json().at("error"),
              "Rechnung 1: Die Zahlung darf den offenen Restbetrag nicht überschreiten.");
    EXPECT_EQ(journal_entries(), entries_before);
    const json::value both = server.get(path(2, "suggestions"), cookie).json();
    // Both numbers lead; the partner's other open invoice follows by name alone.
    const json::array& ranked = both.at("suggestions").as_array();
    // Three are left of five invoices: the one with Skonto is settled, and the supplier's does not
    // fit money coming in.
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].at("number_found"), true);
    EXPECT_EQ(ranked[1].at("number_found"), true);
    EXPECT_EQ(ranked[2].at("invoice_id"), partial.at("id"));
    // No amounts are given, so the payment is spread over the two invoices and uses up 238,00 +
    // 107,00 without a rest.
    ASSERT_EQ(post(path(2, "match"), {{"invoices", json::array{json::object{{"invoice_id", first.at("id")}},
                                                               json::object{{"invoice_id", second.at("id")}}}}})
                  .status, 201);

    // The supplier payment: an outgoing invoice does not fit money paid out.
    EXPECT_EQ(post(path(3, "match"), {{"invoices", json::array{json::object{{"invoice_id", partial.at("id")}}}}})
                  .json().at("error"),
              "Rechnung 1: Eine Abbuchung begleicht nur Eingangsrechnungen.");
    // The refusal before left the transaction open, so it can still be matched with the right
    // invoice.
    ASSERT_EQ(post(path(3, "match"), {{"invoices", json::array{json::object{{"invoice_id", purchase.at("id")}}}}})
                  .status, 201);

    // The bank fee through a rule, booked once even when two requests arrive together.
    ASSERT_EQ(post("/api/bank-rules", {{"pattern", "kontoführung"}, {"account_code", "4970"}, {"tax_rate", 0}})
                  .status, 201);
    const json::value fee = server.get(path(4, "suggestions"), cookie).json();
    ASSERT_TRUE(fee.at("rule").is_object()) << fee;
    EXPECT_EQ(fee.at("rule").at("account_code"), "4970");
    // One slot for each thread, so the two never write to the same object; they are read only
    // after both joins.
    HttpResult answers[2];
    {
        // The empty body leaves the account to the saved rule. Both requests may find the
        // transaction open, so only a check made together with the booking itself can hold one of
        // them back.
        std::thread a([&] { answers[0] = post(path(4, "booking"), json::object{}); });
        std::thread b([&] { answers[1] = post(path(4, "booking"), json::object{}); });
        a.join();
        b.join();
    }
    // Either thread may win, so the test counts successes and then picks out the refused answer,
    // whichever it is.
    const int successes = (answers[0].status == 201) + (answers[1].status == 201);
    ASSERT_EQ(successes, 1) << answers[0].body << answers[1].body;
    const HttpResult& refused = answers[0].status == 201 ? answers[1] : answers[0];
    EXPECT_EQ(refused.json().at("error"), "Diese Bankbuchung ist bereits gebucht.");
    // Matched and booked are separate states: the four invoice payments are matched and only the
    // fee is booked, so open is 0 and booked is 1.
    EXPECT_EQ(server.get("/api/bank-transactions?status=open", cookie).json().at("total"), 0);
    EXPECT_EQ(server.get("/api/bank-transactions?status=booked", cookie).json().at("total"), 1);

    // Open items: only the rest of the partial payment.
    const json::value open = server.get("/api/open-items", cookie).json();
    ASSERT_EQ(open.at("items").as_array().size(), 1u) << open;
    // 595,00 - 300,00 = 295,00, not yet lowered by anything else.
    EXPECT_EQ(open.at("items").as_array()[0].at("open_cents"), 29500);
    EXPECT_EQ(open.at("receivable_cents"), 29500);

    // Every report against an independent sum of every journal line.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> accounts;
    std::map<std::string, std::string> categories;
    std::int64_t debit = 0, credit = 0, revenue = 0, expense = 0;
    {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
        SQLite::Statement lines(db,
                                "SELECT l.account_code, a.category, l.debit_cents, l.credit_cents "
                                "FROM journal_lines l JOIN accounts a ON a.code = l.account_code");
        while (lines.executeStep()) {
            const std::string code = lines.getColumn(0).getString();
            const std::string category = lines.getColumn(1).getString();
            const std::int64_t d = lines.getColumn(2).getInt64();
            const std::int64_t c = lines.getColumn(3).getInt64();
            accounts[code].first += d;
            accounts[code].second += c;
            debit += d;
            credit += c;
            // Revenue grows on the credit side and expenses on the debit side, hence the opposite
            // signs. Accounts of other categories, such as bank or tax, do not touch the result.
            if (category == "REVENUE") revenue += c - d;
            if (category == "EXPENSE") expense += d - c;
        }
    }
    EXPECT_EQ(debit, credit);
    // The bank account ends on the statement's closing balance.
    EXPECT_EQ(accounts.at("1200").first - accounts.at("1200").second, 232930);
    EXPECT_EQ(accounts.at("8736").first, 2000);
    // 19 % of 1.000, 500 and 200 euros net, less the 3,80 given back with the Skonto. The invoice
    // at 7 % is missing from the sum because its tax is not booked on this account.
    EXPECT_EQ(accounts.at("1776").second - accounts.at("1776").first, 19000 + 9500 + 3800 - 380);
    // The net amounts of the four outgoing invoices less 20,00 Skonto, so 8736 counts as a revenue
    // account that is debited: 1.780,00 in all.
    EXPECT_EQ(revenue, 100000 + 50000 + 20000 + 10000 - 2000);
    // 400,00 net from the supplier and 5,90 for the fee; the input tax of 76,00 is no expense.
    EXPECT_EQ(expense, 40000 + 590);

    const json::value balance = server.get("/api/trial-balance", cookie).json();
    // The row loop below cannot notice an account that the report leaves out; this total does, if
    // the account has debits.
    EXPECT_EQ(balance.at("total_debit_cents"), debit);
    for (const auto& row : balance.at("accounts").as_array()) {
        // at() throws for an account without journal lines, so a row made up by the report fails
        // the test too.
        const auto& [d, c] = accounts.at(std::string(row.at("code").as_string()));
        EXPECT_EQ(row.at("debit_cents"), d) << row;
        EXPECT_EQ(row.at("credit_cents"), c) << row;
    }
    const json::value bwa = server.get("/api/bwa?year=2025", cookie).json();
    // Both reports must arrive at the same profit, 1.780,00 - 405,90 = 1.374,10.
    EXPECT_EQ(bwa.at("annual_totals").at("period_result"), revenue - expense);
    const json::value closing = server.get("/api/annual-closing?year=2025", cookie).json();
    EXPECT_EQ(closing.at("result_cents"), revenue - expense);
    EXPECT_EQ(closing.at("total_debit_cents"), debit);
    for (const auto& row : closing.at("accounts").as_array()) {
        const auto& [d, c] = accounts.at(std::string(row.at("code").as_string()));
        EXPECT_EQ(row.at("debit_cents"), d) << row;
        EXPECT_EQ(row.at("credit_cents"), c) << row;
    }
}

// On the cash basis the return counts what came in: a Skonto is no money received, so its
// part of the invoice owes no output tax.
TEST_F(BankMatchingApi, ACashBasisReturnCountsTheMoneyReceivedNotTheSkonto) {
    // Set before the invoice and the payment exist, so that both are booked under the cash basis
    // from the start.
    const HttpResult basis = server.put("/api/profile", json::object{{"vat_basis", "cash"}}, cookie);
    ASSERT_EQ(basis.status, 200) << basis.body;
    const json::object skonto = invoice("outgoing", "1000", 19, true);  // 1.190,00, Skonto 23,80
    const std::string number(skonto.at("invoice_number").as_string());
    // No opening balance is booked in this test. The statement only has to add up in itself:
    // 1.000,00 + 1.166,20 = 2.166,20.
    const std::string file =
        statement(entry("250310", "C", "1166,20", "RE " + number, "Kunde GmbH", CUSTOMER_IBAN),
                  "2166,20");
    ASSERT_EQ(post("/api/bank-statements",
                   {{"filename", "maerz.sta"}, {"content_base64", encode_base64(file)}})
                  .status,
              201);
    const std::string id(transactions().at(0).at("id").as_string());
    // The Skonto flag settles the invoice in full, which is the point here: 1.190,00 are cleared
    // but only 1.166,20 received.
    const HttpResult matched =
        post("/api/bank-transactions/" + id + "/match",
             {{"invoices", json::array{json::object{{"invoice_id", skonto.at("id")},
                                                    {"cash_discount", true}}}}});
    ASSERT_EQ(matched.status, 201) << matched.body;

    const json::value figures = server.get("/api/vat-return?period=2025-03", cookie).json();
    // The loop alone would pass if the return had no such field, so finding it is checked
    // separately.
    bool found = false;
    for (const auto& field : figures.at("fields").as_array()) {
        if (field.at("base_code") != "81") continue;
        found = true;
        // The base is in whole euros and the tax in cents: 980 * 19 % = 186,20, against 190,00 for
        // the full invoice.
        EXPECT_EQ(field.at("base_euros"), 980);   // 1.166,20 received of 1.190,00: 980,00 net
        EXPECT_EQ(field.at("tax_cents"), 18620);
    }
    EXPECT_TRUE(found) << figures;
}

TEST_F(BankMatchingApi, RequestsAndRulesAreCheckedInGerman) {
    // One open incoming payment is enough: each case below is refused, so they can all use the
    // same transaction.
    const std::string file =
        statement(entry("250310", "C", "100,00", "Test", "Kunde GmbH"), "1100,00");
    ASSERT_EQ(post("/api/bank-statements",
                   {{"filename", "a.sta"}, {"content_base64", encode_base64(file)}})
                  .status,
              201);
    const std::string base = "/api/bank-transactions/" + std::string(transactions()[0].at("id").as_string());
    struct Case {
        std::string target;
        json::object body;
        std::string message;
    };
    // Some cases also show the order of the checks. No invoice "x" exists, yet the duplicate and
    // the negative amount are reported first, so the request is checked before any lookup. 7777 is
    // called a Habenkonto because money coming in debits the bank and credits the counter account.
    // The empty booking body depends on no rule being saved yet.
    const std::vector<Case> cases = {
        {base + "/match", {}, "Bitte mindestens eine Rechnung auswählen."},
        {base + "/match", {{"invoices", json::array{json::object{{"invoice_id", "x"}}, json::object{{"invoice_id", "x"}}}}},
         "Rechnung 2: Die Rechnung ist doppelt angegeben."},
        {base + "/match", {{"invoices", json::array{json::object{{"invoice_id", "x"}, {"amount", "-1"}}}}},
         "Rechnung 1: Der Betrag muss größer als 0 sein."},
        {base + "/match", {{"invoices", json::array{json::object{{"invoice_id", "fehlt"}}}}},
         "Rechnung 1: Die Rechnung wurde nicht gefunden."},
        {base + "/booking", {}, "Bitte das Gegenkonto angeben; keine gespeicherte Regel passt zu dieser Bankbuchung."},
        {base + "/booking", {{"account_code", "1200"}}, "Das Gegenkonto darf nicht das Bankkonto selbst sein."},
        {base + "/booking", {{"account_code", "7777"}}, "Das Habenkonto 7777 gibt es weder im Kontenplan noch im Kontenkatalog."},
        {"/api/bank-rules", {{"account_code", "4970"}}, "Der Suchtext ist erforderlich."},
        {"/api/bank-rules", {{"pattern", "x"}, {"account_code", "7777"}},
         "Das Konto 7777 gibt es weder im Kontenplan noch im Kontenkatalog."},
        {"/api/bank-rules", {{"pattern", "x"}, {"account_code", "4970"}, {"tax_rate", 5}},
         "Unterstützt werden aktuell 0 %, 7 % und 19 %."},
    };
    for (const Case& c : cases) {
        const HttpResult answer = post(c.target, c.body);
        // Any error status will do, since the cases do not all fail in the same way; the message
        // decides.
        EXPECT_GE(answer.status, 400) << c.target;
        EXPECT_EQ(answer.json().at("error"), c.message.c_str()) << c.target;
    }
    EXPECT_EQ(server.get("/api/bank-transactions/fehlt/suggestions", cookie).status, 404);
    // Still open after all the refused matches and bookings.
    EXPECT_EQ(server.get("/api/bank-transactions?status=open", cookie).json().at("total"), 1);

    // A rule can be listed and deleted; the deleted one no longer pre-fills.
    const std::string rule = created(post("/api/bank-rules", {{"pattern", "Test"}, {"account_code", "1890"}}));
    EXPECT_EQ(server.get("/api/bank-rules", cookie).json().at("rules").as_array().size(), 1u);
    EXPECT_EQ(server.get(base + "/suggestions", cookie).json().at("rule").at("id"), rule.c_str());
    EXPECT_EQ(server.del("/api/bank-rules/" + rule, cookie).status, 200);
    // The second deletion finds nothing and must say so, rather than report success again.
    EXPECT_EQ(server.del("/api/bank-rules/" + rule, cookie).status, 404);
    EXPECT_TRUE(server.get(base + "/suggestions", cookie).json().at("rule").is_null());
}

TEST_F(BankMatchingApi, RemindersClimbThreeLevelsForOverdueInvoicesOnly) {
    const json::object due = invoice("outgoing", "100", 19);  // due 2025-04-04
    const std::string target = "/api/invoices/" + std::string(due.at("id").as_string()) + "/reminders";
    // The due date itself is not yet overdue: a reminder is possible from 5 April on.
    EXPECT_EQ(post(target, {{"reminder_date", "2025-04-04"}}).json().at("error"),
              ("Die Rechnung " + std::string(due.at("invoice_number").as_string()) +
                  " ist erst am 04.04.2025 fällig; eine Mahnung ist erst danach möglich.")
                  .c_str());
    const json::value items = server.get("/api/open-items?kind=receivable", cookie).json();
    // From 4 April to the server's day, 20 April, are 16 days; the overdue amount is the gross
    // 119,00.
    EXPECT_EQ(items.at("items").as_array()[0].at("days_overdue"), 16);
    EXPECT_EQ(items.at("overdue_cents"), 11900);

    const char* titles[] = {"Zahlungserinnerung", "1. Mahnung", "2. Mahnung"};
    // Ascending, all after the due date, and the last one on the server's own day. They reappear
    // in the text of the last PDF.
    const char* dates[] = {"2025-04-08", "2025-04-15", "2025-04-20"};
    std::string last_pdf;
    // The request names no level: the server derives it from the reminders already made, so each
    // pass must give exactly one level more. Levels count from 1 and the arrays from 0.
    for (int level = 1; level <= 3; ++level) {
        const HttpResult sent = post(target, {{"reminder_date", dates[level - 1]}, {"payment_days", 7}});
        ASSERT_EQ(sent.status, 201) << sent.body;
        EXPECT_EQ(sent.json().at("level"), level);
        EXPECT_EQ(sent.json().at("title"), titles[level - 1]);
        last_pdf = std::string(sent.json().at("pdf_url").as_string());
    }
    // After the third level the series ends, and a further request is refused instead of repeating
    // the last one.
    EXPECT_EQ(post(target, {}).json().at("error"),
              ("Für die Rechnung " + std::string(due.at("invoice_number").as_string()) +
                  " wurde bereits die 2. Mahnung erstellt.")
                  .c_str());
    EXPECT_EQ(server.get(target, cookie).json().at("reminders").as_array().size(), 3u);
    EXPECT_EQ(server.get("/api/open-items", cookie).json().at("items").as_array()[0].at("reminder_level"), 3);

    // Only the last document is fetched, because it must also name the two before it with their
    // dates.
    const HttpResult pdf = server.get(last_pdf, cookie);
    ASSERT_EQ(pdf.status, 200);
    std::string text;
    // The pages are joined because the test does not care on which page a text stands.
    for (const auto& page : pdf::testing::read_pdf(pdf.body).pages) text += page.text;
    // 27.04.2025 is the new deadline, 20 April plus the 7 payment_days. The IBAN is expected
    // without blanks, although the profile was given it in groups of four.
    for (const char* expected : {"2. Mahnung", "Zahlungserinnerung vom 08.04.2025",
                                 "1. Mahnung vom 15.04.2025", "119,00", "27.04.2025",
                                 "DE89370400440532013000"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }

    // Incoming invoices get no reminder.
    const json::object purchase = invoice("incoming", "50", 19, false, "L-1");
    EXPECT_EQ(post("/api/invoices/" + std::string(purchase.at("id").as_string()) + "/reminders", {})
                  .json().at("error"),
              "Zahlungserinnerungen und Mahnungen gibt es nur für Ausgangsrechnungen.");
}

}  // namespace
}  // namespace kontavia
