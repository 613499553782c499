/*
 * Pays invoices through the API and checks the booked lines, the payment numbering and the
 * resulting invoice state. Every test starts with one open outgoing invoice of 119.00 made by the
 * fixture; payments go to its pay path, and the invoice is then read back from the list. Row
 * counts in the database confirm that refused or failed payments leave nothing behind. One test
 * sends payments from several threads at once to check that the limit holds under concurrency.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/json.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

// The invoice is posted while the fixture is being constructed, before SetUp runs. The base class
// must therefore be able to take requests once its own constructor is done.
class Payments : public BookkeepingApiTest {
  protected:
    // An outgoing invoice "05-03-2025-0001" of 119.00 to "Muster GmbH".
    std::string invoice_id =
        std::string(post_invoice(outgoing_invoice("2025-03-05")).at("id").as_string());
    // Members are initialised in the order of their declaration, so this one has to stay below
    // invoice_id.
    std::string pay_path = "/api/invoices/" + invoice_id + "/pay";

    // A null amount leaves the key out altogether. Taking any JSON value lets the tests also send
    // wrong types, such as true.
    json::object bank_payment(json::value amount) {
        json::object body{{"payment_date", "2025-03-20"}, {"payment_account_code", "1200"}};
        if (!amount.is_null()) body["payment_amount"] = std::move(amount);
        return body;
    }
    // Fetches the list anew on each call, so the record shows the state after the latest payment.
    // It is returned as a copy because the list ends with the function.
    json::object invoice_record() {
        const auto invoices = expect_get("/api/invoices");
        for (const auto& invoice : invoices.as_array()) {
            if (invoice.at("id") == invoice_id.c_str()) return invoice.as_object();
        }
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded here and an empty object is returned.
        ADD_FAILURE() << "invoice missing from the list";
        return {};
    }
};

TEST_F(Payments, PartialThenRestThenRefused) {
    // The amount uses a decimal comma. Of 11900 it settles 5000 and leaves 6900, which makes the
    // invoice "partial".
    const auto first = pay(invoice_id, bank_payment("50,00"));
    EXPECT_EQ(
        write_json(first),
        R"({"id": ")" + std::string(first.at("id").as_string()) + R"(", "invoice_id": ")" +
            invoice_id +
            R"(", "entry_kind": "payment", "entry_date": "2025-03-20", )"
            R"("reference": "Z1-05-03-2025-0001", "description": )"
            R"("Teilzahlung Ausgangsrechnung – Muster GmbH", "payment_account_code": "1200", )"
            R"("payment_cents": 5000, "paid_total_cents": 5000, "remaining_cents": 6900, )"
            R"("status": "partial", "created_at": "2025-01-15T10:00:00+00:00", "lines": [)"
            R"({"account_code": "1200", "debit_cents": 5000, "credit_cents": 0, )"
            R"("description": "Teilzahlung über Bank", "account_name": "Bank"}, )"
            R"({"account_code": "1400", "debit_cents": 0, "credit_cents": 5000, )"
            R"("description": "Teilzahlung: Ausgleich Forderung", "account_name": )"
            R"("Forderungen aus Lieferungen und Leistungen"}]})");

    const auto partial = invoice_record();
    EXPECT_EQ(partial.at("status"), "partial");
    EXPECT_EQ(partial.at("paid_cents"), 5000);
    EXPECT_EQ(partial.at("remaining_cents"), 6900);
    EXPECT_EQ(partial.at("payment_count"), 1);
    EXPECT_EQ(partial.at("paid_at"), "2025-03-20");

    // Without an amount the rest is paid.
    const auto rest = pay(invoice_id, {{"payment_date", "2025-03-01"},
                                       {"payment_account_code", " 1200 "},
                                       {"payment_amount", ""}});
    // The number in front counts the payments of the invoice, so the second gets Z2 even though it
    // is dated before the first. The blanks around the account code are ignored.
    EXPECT_EQ(rest.at("reference"), "Z2-05-03-2025-0001");
    // A payment that closes an invoice after earlier ones is called "Restzahlung"; one that
    // settles it in a single step is just "Zahlung".
    EXPECT_EQ(rest.at("description"), "Restzahlung Ausgangsrechnung \u2013 Muster GmbH");
    EXPECT_EQ(rest.at("payment_cents"), 6900);
    EXPECT_EQ(rest.at("remaining_cents"), 0);
    EXPECT_EQ(rest.at("status"), "paid");

    const auto paid = invoice_record();
    EXPECT_EQ(paid.at("status"), "paid");
    EXPECT_EQ(paid.at("payment_count"), 2);
    EXPECT_EQ(paid.at("paid_at"), "2025-03-20");  // the latest date, not the latest posting

    // With nothing left to pay the answer is 409, a conflict with the state of the invoice, and
    // not the message about exceeding the open amount.
    EXPECT_EQ(post_error(pay_path, bank_payment("0,01"), 409),
              "Diese Rechnung ist bereits vollständig bezahlt.");
    EXPECT_EQ(count_rows("journal_entries WHERE entry_kind = 'payment'"), 2);
}

TEST_F(Payments, InvalidPaymentsChangeNothing) {
    struct Case {
        json::object body;
        const char* error;
    };
    // 119,01 is one cent above the open amount, and 2025-02-29 does not exist because 2025 is no
    // leap year. An amount of blanks is invalid, although an empty string means paying the rest.
    // Account 1400 exists but is neither bank nor cash.
    const Case cases[] = {
        {bank_payment("119,01"), "Die Zahlung darf den offenen Restbetrag nicht überschreiten."},
        {bank_payment("0"), "Der Nettobetrag muss größer als 0 sein."},
        {bank_payment("-5"), "Der Nettobetrag muss größer als 0 sein."},
        {bank_payment("   "), "Der Nettobetrag ist ungültig."},
        {bank_payment(true), "Der Nettobetrag ist ungültig."},
        {with(bank_payment(nullptr), "payment_account_code", "1400"),
         "Als Zahlungskonto sind aktuell Bank oder Kasse zulässig."},
        {with(bank_payment(nullptr), "payment_date", ""),
         "Das Zahlungsdatum muss ein gültiges ISO-Datum sein."},
        {with(bank_payment(nullptr), "payment_date", "2025-02-29"),
         "Das Zahlungsdatum muss ein gültiges ISO-Datum sein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(write_json(c.body));
        EXPECT_EQ(post_error(pay_path, c.body), c.error);
    }
    // Checked once after the loop, as a row left by any of the cases would still be there.
    EXPECT_EQ(count_rows("journal_entries WHERE entry_kind = 'payment'"), 0);

    // The date and the account are checked before the invoice is looked up.
    EXPECT_EQ(post_error("/api/invoices/unbekannt/pay", bank_payment(nullptr), 404),
              "Die Rechnung wurde nicht gefunden.");
    EXPECT_EQ(post_error("/api/invoices/unbekannt/pay",
                         with(bank_payment(nullptr), "payment_date", "morgen")),
              "Das Zahlungsdatum muss ein gültiges ISO-Datum sein.");
    EXPECT_EQ(post_error("/api/invoices/x/y/pay", bank_payment(nullptr), 404),
              "API-Endpunkt nicht gefunden.");
}

// No amount is sent, so the whole 11900 is paid. The booking mirrors that of an outgoing invoice:
// the payable 1600 is debited and cash is credited, with the debit line first again.
TEST_F(Payments, IncomingInvoicePaidInCashInOnePayment) {
    const std::string incoming =
        std::string(post_invoice(incoming_invoice("E-7")).at("id").as_string());
    // A payment dated before the invoice date is accepted.
    const auto payment =
        pay(incoming, {{"payment_date", "2025-01-02"}, {"payment_account_code", "1000"}});
    EXPECT_EQ(payment.at("description"), "Zahlung Eingangsrechnung \u2013 Lieferant AG");
    EXPECT_EQ(payment.at("reference"), "Z1-E-7");
    EXPECT_EQ(payment.at("status"), "paid");
    EXPECT_EQ(write_json(payment.at("lines")),
              R"([{"account_code": "1600", "debit_cents": 11900, "credit_cents": 0, )"
              R"("description": "Zahlung: Ausgleich Verbindlichkeit", "account_name": )"
              R"("Verbindlichkeiten aus Lieferungen und Leistungen"}, {"account_code": "1000", )"
              R"("debit_cents": 0, "credit_cents": 11900, "description": "Zahlung über Kasse", )"
              R"("account_name": "Kasse"}])");
}

// In SQLite RAISE(ABORT) undoes only the failing statement. The payment entry and its first line
// disappear only if the server rolls back the whole transaction.
TEST_F(Payments, FailureInTheSecondLineLeavesNoPaymentBehind) {
    // The store refuses the payment's credit on 1400, after its entry and first line are written.
    exec_sql(
        "CREATE TRIGGER refuse_settlement BEFORE INSERT ON journal_lines "
        "WHEN NEW.account_code = '1400' AND NEW.credit_cents > 0 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The client gets a general message; the trigger's own text "refused" does not reach it.
    EXPECT_EQ(post_error(pay_path, bank_payment("50"), 500), "Interner Serverfehler.");
    EXPECT_EQ(count_rows("journal_entries"), 1);
    EXPECT_EQ(count_rows("journal_lines"), 3);  // the invoice's own lines
    EXPECT_EQ(invoice_record().at("status"), "open");

    // The failed payment took no payment number.
    exec_sql("DROP TRIGGER refuse_settlement");
    const auto payment = pay(invoice_id, bank_payment("50"));
    EXPECT_EQ(payment.at("reference"), "Z1-05-03-2025-0001");
    // The total is 5000 and not 10000, so the failed attempt was not counted as paid either.
    EXPECT_EQ(payment.at("paid_total_cents"), 5000);
}

// Each client offers 3000. Three fit into 11900 and leave 2900, too little for a fourth, so the
// other five are refused. Checking the open amount and booking the payment must happen as one
// step, or more than three could pass.
TEST_F(Payments, ConcurrentPaymentsNeverExceedTheGrossAmount) {
    constexpr int CLIENTS = 8;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates.
    std::vector<int> statuses(CLIENTS);
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; ++client) {
        // The loop counter is captured by value because it moves on while the thread runs; the
        // rest is captured by reference and outlives the join below.
        clients.emplace_back([&, client] {
            statuses[client] = server.post(pay_path, bank_payment("30"), cookie).status;
        });
    }
    for (auto& client : clients) client.join();

    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 201), 3);  // 90.00 of 119.00
    // The refusals are 400 and not 409, since the invoice still has 2900 open.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 400), CLIENTS - 3);
    const auto invoice = invoice_record();
    EXPECT_EQ(invoice.at("paid_cents"), 9000);
    EXPECT_EQ(invoice.at("payment_count"), 3);
    const auto references = expect_get("/api/journal").as_array();
    // A set drops duplicates, so two payments sharing a number would leave fewer than three
    // entries. It also makes the order of the journal irrelevant.
    std::set<std::string> payment_references;
    for (const auto& entry : references) {
        if (entry.at("entry_kind") == "payment") {
            payment_references.insert(std::string(entry.at("reference").as_string()));
        }
    }
    EXPECT_EQ(payment_references, (std::set<std::string>{"Z1-05-03-2025-0001", "Z2-05-03-2025-0001",
                                                         "Z3-05-03-2025-0001"}));
}

}  // namespace
}  // namespace kontavia::testing
