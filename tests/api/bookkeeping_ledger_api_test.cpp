/*
 * Checks the read side of the bookkeeping: journal, trial balance, profit and loss and dashboard
 * figures, derived from entries that the tests create by posting and paying invoices. The
 * dashboard is also called directly on the store, where the reference date and the number of
 * months can be chosen. Many answers are compared as JSON text, so the order of keys and the
 * difference between null and zero count as much as the amounts. Each view is a snapshot of its
 * moment, so the postings must come before the request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/ledger_store.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using LedgerViews = BookkeepingApiTest;

// Without entries the totals are zero, and zero against zero counts as balanced. The profit and
// loss period is null because there is no entry to take a date from, while the dashboard still
// returns its twelve months.
TEST_F(LedgerViews, EmptyLedger) {
    EXPECT_EQ(write_json(expect_get("/api/journal")), "[]");
    EXPECT_EQ(write_json(expect_get("/api/trial-balance")),
              R"({"accounts": [], "invoice_count": 0, "total_debit_cents": 0, )"
              R"("total_credit_cents": 0, "is_balanced": true, "receivables_cents": 0, )"
              R"("payables_cents": 0})");
    EXPECT_EQ(write_json(expect_get("/api/profit-loss")),
              R"({"accounts": [], "revenue_cents": 0, "expense_cents": 0, "result_cents": 0, )"
              R"("result_type": "balanced", "period_start": null, "period_end": null})");
    const auto dashboard = expect_get("/api/dashboard-statistics");
    EXPECT_EQ(dashboard.at("period_label"), "Letzte 12 Monate");
    EXPECT_EQ(dashboard.at("months").as_array().size(), 12u);
    EXPECT_EQ(dashboard.at("profit_cents"), 0);
}

TEST_F(LedgerViews, TrialBalanceOfAPaidInvoiceFollowsTheClosingStructure) {
    const auto invoice = post_invoice(outgoing_invoice("2025-03-05"));
    // No payment_amount is given, so the payment settles the whole 11900.
    pay(std::string(invoice.at("id").as_string()),
        {{"payment_date", "2025-03-20"}, {"payment_account_code", "1200"}});

    const auto balance = expect_get("/api/trial-balance");
    std::vector<std::string> rows;
    for (const auto& row : balance.at("accounts").as_array()) {
        // Packs each row into one text, as code, debit/credit, balance, side and sort key, so that
        // a mismatch prints the complete row.
        rows.push_back(std::string(row.at("code").as_string()) + " " +
                       std::to_string(row.at("debit_cents").as_int64()) + "/" +
                       std::to_string(row.at("credit_cents").as_int64()) + " " +
                       std::to_string(row.at("balance_cents").as_int64()) + " " +
                       std::string(row.at("balance_side").as_string()) + " " +
                       std::to_string(row.at("closing_sort_key").as_int64()));
    }
    // The rows follow the sort key and not the account code: 1400 stands before 1200 because
    // 2201400 is less than 2401200. Balances carry no sign, the side tells the direction: 1900
    // credit on 1776 is shown as 1900 Haben. The settled account 1400 stays in the list, with a
    // balance of 0 on the Soll side.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1400 11900/11900 0 Soll 2201400", "1200 11900/0 11900 Soll 2401200",
                        "1776 0/1900 1900 Haben 3201776", "8400 0/10000 10000 Haben 4008400"}));
    EXPECT_EQ(balance.at("accounts").at(0).at("closing_group"),
              "B. Umlaufvermögen · II. Forderungen und sonstige Vermögensgegenstände");
    EXPECT_EQ(balance.at("invoice_count"), 1);
    // The invoice and its payment each add 11900 to the debit side.
    EXPECT_EQ(balance.at("total_debit_cents"), 23800);
    EXPECT_EQ(balance.at("is_balanced"), true);
    EXPECT_EQ(balance.at("receivables_cents"), 0);

    const auto result = expect_get("/api/profit-loss");
    EXPECT_EQ(write_json(result.at("accounts")),
              R"([{"code": "8400", "name": "Erlöse 19 %", "category": "REVENUE", )"
              R"("debit_cents": 0, "credit_cents": 10000, "amount_cents": 10000}])");
    EXPECT_EQ(result.at("result_type"), "profit");
    // The payment of 20 March only moves money from 1400 to 1200. It touches no revenue or expense
    // account and so does not extend the period.
    EXPECT_EQ(result.at("period_start"), "2025-03-05");
    EXPECT_EQ(result.at("period_end"), "2025-03-05");
}

TEST_F(LedgerViews, JournalListsPaymentsBeforeInvoicesOfTheSameDate) {
    // Posted first but dated earlier, so it must come out last: the journal runs from the newest
    // date to the oldest.
    const auto older = post_invoice(incoming_invoice("E-1", "Holz KG", "10", "2025-03-01"));
    const auto invoice = post_invoice(outgoing_invoice("2025-03-05"));
    const std::string invoice_id(invoice.at("id").as_string());
    // Sharing the invoice's date creates the tie this test is about. 50 of 119 euros are paid,
    // which leaves 11900 - 5000 = 6900 open.
    pay(invoice_id, {{"payment_date", "2025-03-05"},
                     {"payment_account_code", "1000"},
                     {"payment_amount", "50"}});
    const auto open_payable = expect_get("/api/trial-balance");
    // The incoming invoice of 10 euros net is still unpaid: 1000 + 190 = 1190.
    EXPECT_EQ(open_payable.at("payables_cents"), 1190);
    EXPECT_EQ(open_payable.at("receivables_cents"), 6900);

    const auto journal = expect_get("/api/journal").as_array();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].at("entry_kind"), "payment");
    EXPECT_EQ(journal[1].at("entry_kind"), "invoice");
    EXPECT_EQ(journal[2].at("invoice_id"), older.at("id"));

    const auto& payment = journal[0].as_object();
    std::vector<std::string> keys;
    for (const auto& member : payment) keys.emplace_back(member.key());
    // The full list of fields in their order. Adding, dropping or moving a field in the journal
    // answer needs a change here.
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "invoice_id",
                                              "entry_kind",
                                              "entry_date",
                                              "reference",
                                              "description",
                                              "created_by_user_id",
                                              "created_at",
                                              "invoice_type",
                                              "partner_name",
                                              "partner_id",
                                              "project_id",
                                              "gross_cents",
                                              "generated_pdf_filename",
                                              "generated_pdf_available",
                                              "partner_number",
                                              "partner_type",
                                              "project_number",
                                              "project_name",
                                              "document_id",
                                              "document_filename",
                                              "created_by_name",
                                              "paid_cents",
                                              "remaining_cents",
                                              "payment_count",
                                              "invoice_status",
                                              "paid_at",
                                              "invoice_paid",
                                              "lines",
                                              "debit_total_cents",
                                              "credit_total_cents"}));
    EXPECT_EQ(payment.at("created_by_name"), expect_get("/api/profile").at("display_name"));
    // Two empty names would satisfy the comparison above, so this rules them out.
    EXPECT_NE(payment.at("created_by_name"), "");
    EXPECT_EQ(payment.at("generated_pdf_available"), true);
    EXPECT_EQ(payment.at("invoice_status"), "partial");
    EXPECT_EQ(payment.at("invoice_paid"), false);
    EXPECT_EQ(payment.at("remaining_cents"), 6900);
    // The debit total belongs to this payment entry alone, while the remaining amount and the
    // status describe the whole invoice.
    EXPECT_EQ(payment.at("debit_total_cents"), 5000);
    EXPECT_EQ(write_json(payment.at("lines").at(0)),
              R"({"account_code": "1000", "account_name": "Kasse", "debit_cents": 5000, )"
              R"("credit_cents": 0, "description": "Teilzahlung über Kasse"})");
    EXPECT_EQ(journal[1].at("lines").as_array().size(), 3u);
    EXPECT_EQ(journal[1].at("credit_total_cents"), 11900);
    EXPECT_EQ(journal[2].at("invoice_status"), "open");
    EXPECT_TRUE(journal[2].at("paid_at").is_null());
}

TEST_F(LedgerViews, DebitsOnARevenueAccountReduceRevenueAndIncome) {
    // A revenue account that incoming invoices may use: a supplier's credit note for sales.
    exec_sql(
        "INSERT INTO accounts (code, name, category, selectable, usage, allowed_tax_rate) "
        "VALUES ('8900', 'Erlösschmälerungen', 'REVENUE', 1, 'BOTH', NULL)");
    post_invoice(outgoing_invoice("2025-03-05", "100"));
    // The account has to be inserted before this posting, because an unknown counter account is
    // refused. The 30 euros become a debit of 3000 on 8900.
    post_invoice(with(incoming_invoice("G-1", "Holz KG", "30", "2025-02-01"),
                      "counter_account_code", "8900"));
    post_invoice(incoming_invoice("E-1", "Holz KG", "200", "2025-04-10"));

    const auto result = expect_get("/api/profit-loss");
    // Revenue is credit minus debit, so 8900 counts as -3000 and the sum is 10000 - 3000 = 7000.
    // Expenses are debit minus credit, and 7000 - 20000 = -13000 is a loss. Revenue accounts come
    // first although 4930 is the smaller code. The period runs from the earliest to the latest
    // entry date, whatever the order of posting.
    EXPECT_EQ(
        write_json(result),
        R"({"accounts": [{"code": "8400", "name": "Erlöse 19 %", "category": "REVENUE", )"
        R"("debit_cents": 0, "credit_cents": 10000, "amount_cents": 10000}, )"
        R"({"code": "8900", "name": "Erlösschmälerungen", "category": "REVENUE", )"
        R"("debit_cents": 3000, "credit_cents": 0, "amount_cents": -3000}, )"
        R"({"code": "4930", "name": "Bürobedarf", "category": "EXPENSE", )"
        R"("debit_cents": 20000, "credit_cents": 0, "amount_cents": 20000}], )"
        R"("revenue_cents": 7000, "expense_cents": 20000, "result_cents": -13000, )"
        R"("result_type": "loss", "period_start": "2025-02-01", "period_end": "2025-04-10"})");

    // Three months ending with April 2025 start in February. February holds nothing but the debit
    // on 8900, so its income is negative and must not be cut off at zero.
    const auto months =
        LedgerStore(server.repository()).dashboard_statistics(CalendarDate{2025, 4, 30}, 3);
    EXPECT_EQ(write_json(months.at("months")),
              R"([{"key": "2025-02", "label": "Feb 25", "income_cents": -3000, )"
              R"("expense_cents": 0}, {"key": "2025-03", "label": "Mär 25", "income_cents": )"
              R"(10000, "expense_cents": 0}, {"key": "2025-04", "label": "Apr 25", )"
              R"("income_cents": 0, "expense_cents": 20000}])");
    EXPECT_EQ(months.at("profit_cents"), -13000);
}

// Looks at the schema itself, since a lost index would change no result, only the speed of the
// lookups.
TEST_F(LedgerViews, PaymentLookupsHaveTheirIndexes) {
    SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
    // Joining index and table name makes an index on the wrong table fail too. Sorting by name
    // fixes the order for the comparison below.
    SQLite::Statement query(
        db,
        "SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'index' "
        "AND name IN ('idx_journal_lines_entry', 'idx_journal_entries_invoice') "
        "ORDER BY name");
    std::vector<std::string> indexes;
    while (query.executeStep()) indexes.push_back(query.getColumn(0).getString());
    EXPECT_EQ(indexes, (std::vector<std::string>{"idx_journal_entries_invoice journal_entries",
                                                 "idx_journal_lines_entry journal_lines"}));
}

TEST_F(LedgerViews, DashboardCountsTheTwelveMonthsEndingWithTheReferenceMonth) {
    // Revenue in the first and the last month, costs in between; before and after are ignored.
    post_invoice(outgoing_invoice("2024-02-01", "100"));
    // The last day of the reference month still belongs to the window.
    post_invoice(outgoing_invoice("2025-01-31", "50"));
    post_invoice(incoming_invoice("E-1", "Holz KG", "30", "2024-07-15"));
    // This one lies a day before the window and the next one a day after it. At 1000 euros each,
    // either would stand out in the totals if it slipped in.
    post_invoice(outgoing_invoice("2024-01-31", "1000"));
    post_invoice(outgoing_invoice("2025-02-01", "1000"));

    const auto dashboard = expect_get("/api/dashboard-statistics");  // clock: 2025-01-15
    const auto& months = dashboard.at("months").as_array();
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(write_json(months.front()),
              R"({"key": "2024-02", "label": "Feb 24", "income_cents": 10000, )"
              R"("expense_cents": 0})");
    // Position 0 is February 2024, so 1 is March, 2 is April and 5 is July, the month of the
    // incoming invoice.
    EXPECT_EQ(months[2].at("label"), "Apr 24");
    EXPECT_EQ(months[1].at("label"), "Mär 24");
    EXPECT_EQ(months[5].at("expense_cents"), 3000);
    EXPECT_EQ(write_json(months.back()),
              R"({"key": "2025-01", "label": "Jan 25", "income_cents": 5000, )"
              R"("expense_cents": 0})");
    // 10000 from February 2024 plus 5000 from January 2025; less the 3000 of costs, 12000 remain.
    EXPECT_EQ(dashboard.at("income_cents"), 15000);
    EXPECT_EQ(dashboard.at("expense_cents"), 3000);
    EXPECT_EQ(dashboard.at("profit_cents"), 12000);

    // Three months ending with March 2024 reach back to January, so the posting of 31 January now
    // counts: 100000 + 10000 = 110000. The posting lies after the 10th or before it makes no
    // difference, as whole months are labelled and listed.
    const auto quarter =
        LedgerStore(server.repository()).dashboard_statistics(CalendarDate{2024, 3, 10}, 3);
    EXPECT_EQ(quarter.at("period_label"), "Letzte 3 Monate");
    EXPECT_EQ(quarter.at("months").at(0).at("key"), "2024-01");
    EXPECT_EQ(quarter.at("income_cents"), 110000);
    // Both month counts are refused with an exception, also when no reference date is given.
    for (const int months_wanted : {0, 61}) {
        EXPECT_THROW(
            LedgerStore(server.repository()).dashboard_statistics(std::nullopt, months_wanted),
            AccountingError);
    }
}

}  // namespace
}  // namespace kontavia::testing
