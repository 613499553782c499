// The annual closing record computed from ledger sums: balance rows in closing order, profit and
// loss rows, totals, available years; the finalized snapshot's exact bytes and reading it back.
#include "kontavia/reports/annual_closing.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/period_lock.h"
#include "kontavia/storage/schema/tables.h"

namespace kontavia {
namespace {

// Amounts are in cents, debit before credit. The two account lists differ on purpose, so a test
// can tell which one a result comes from: 1000 is only in the cumulative list, 8100 only in the
// list of the year, and 8400 has 150000 in one and 100000 in the other. Both lists are unsorted
// and hold an account without movements.
ClosingLedgerSums sample_sums() {
    ClosingLedgerSums sums;
    sums.year = 2025;
    sums.cumulative_accounts = {
        {"8400", "Erlöse 19 % USt", "REVENUE", 0, 150000},
        {"1400", "Forderungen", "ASSET", 178500, 59500},
        {"1776", "Umsatzsteuer 19 %", "LIABILITY", 0, 28500},
        {"1000", "Kasse", "ASSET", 59500, 0},
        {"4930", "Bürobedarf", "EXPENSE", 10000, 0},
        {"0500", "Unbenutzt", "ASSET", 0, 0},
    };
    sums.year_accounts = {
        {"8400", "Erlöse 19 % USt", "REVENUE", 0, 100000},
        {"4930", "Bürobedarf", "EXPENSE", 10000, 2500},
        {"8100", "Erlöse 0 %", "REVENUE", 1000, 0},
        {"1400", "Forderungen", "ASSET", 119000, 0},
        {"5000", "Wareneingang", "EXPENSE", 0, 0},
        {"1776", "Umsatzsteuer 19 %", "LIABILITY", 0, 27500},
    };
    sums.entry_count = 3;
    sums.first_entry_date = "2025-02-01";
    sums.last_entry_date = "2025-11-30";
    sums.invoice_count = 2;
    // Holds a duplicate and two entries that are not four digits. The expected list of years is
    // 2025, 2024, 2023: each year once, newest first, without "20x5" and "203".
    sums.entry_year_prefixes = {"2024", "2025", "2025", "20x5", "203", "2023"};
    return sums;
}

// The balance rows come from the cumulative accounts, while the profit and loss rows and the
// totals come from the accounts of the year.
TEST(AnnualClosing, DraftClassifiesSortsAndSums) {
    const AnnualClosing closing = draft_annual_closing(sample_sums());

    std::vector<std::string> balance_codes;
    for (const auto& row : closing.accounts) balance_codes.push_back(row.code);
    // Cash 24, receivables 22 ... by sort key: 1400 (22), 1000 (24), 1776 (32), 8400, 4930; the
    // account without movements is left out.
    EXPECT_EQ(balance_codes, (std::vector<std::string>{"1400", "1000", "1776", "8400", "4930"}));
    // Account 1400 has 178500 debit and 59500 credit, which leaves 119000 on the debit side,
    // "Soll". Account 1776 has credit only; its balance stays positive and the side "Haben"
    // carries the direction.
    EXPECT_EQ(closing.accounts[0].balance_cents, 119000);
    EXPECT_EQ(closing.accounts[0].balance_side, "Soll");
    EXPECT_EQ(closing.accounts[2].balance_cents, 28500);
    EXPECT_EQ(closing.accounts[2].balance_side, "Haben");
    EXPECT_EQ(closing.accounts[2].classification.closing_group_order, 32);

    std::vector<std::string> result_codes;
    for (const auto& row : closing.profit_loss_accounts) result_codes.push_back(row.code);
    // Revenue comes before expense, and within revenue the lower code comes first. 5000 is left
    // out because it has no movements, 1400 and 1776 because they are neither revenue nor expense.
    EXPECT_EQ(result_codes, (std::vector<std::string>{"8100", "8400", "4930"}));
    // Revenue counts credit minus debit, so 8100 with 1000 debit gives -1000. Expense counts the
    // other way round: 4930 gives 10000 - 2500 = 7500.
    EXPECT_EQ(closing.profit_loss_accounts[0].amount_cents, -1000);
    EXPECT_EQ(closing.profit_loss_accounts[2].amount_cents, 7500);
    // 100000 - 1000 = 99000 revenue; less 7500 expense this leaves a result of 91500.
    EXPECT_EQ(closing.revenue_cents, 99000);
    EXPECT_EQ(closing.expense_cents, 7500);
    EXPECT_EQ(closing.result_cents, 91500);

    EXPECT_EQ(closing.period_start, "2025-01-01");
    EXPECT_EQ(closing.period_end, "2025-12-31");
    // Debit of the year is 10000 + 1000 + 119000, credit 100000 + 2500 + 27500, both 130000. The
    // cumulative list would give 248000 and 238000.
    EXPECT_EQ(closing.total_debit_cents, 130000);
    EXPECT_EQ(closing.total_credit_cents, 130000);
    EXPECT_TRUE(closing.is_balanced);
    EXPECT_TRUE(closing.has_entries);
    EXPECT_EQ(closing.available_years, (std::vector<int>{2025, 2024, 2023}));
    // ASSERT ends the test here when the size is wrong, so the index 4 below stays within the
    // vector.
    ASSERT_EQ(closing.manual_review_items.size(), 5u);
    EXPECT_EQ(closing.manual_review_items[4],
              "Entwurf steuerlich und handelsrechtlich prüfen und anschließend feststellen "
              "lassen.");
    EXPECT_EQ(closing.document_status, "draft");

    ClosingLedgerSums unbalanced = sample_sums();
    // Removes account 1776 and with it 27500 of credit, so 130000 debit stands against 102500
    // credit.
    unbalanced.year_accounts.pop_back();
    EXPECT_FALSE(draft_annual_closing(unbalanced).is_balanced);
}

// Only the year is set. The comparison of keys fixes the order in which the members are written,
// so a new, removed or moved member has to be changed here too.
TEST(AnnualClosing, EmptyYearAndMemberOrder) {
    ClosingLedgerSums sums;
    sums.year = 2031;
    const boost::json::object record = closing_to_json(draft_annual_closing(sums));

    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"year",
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
    // Dates that do not exist are written as null, not as empty text.
    EXPECT_EQ(write_json(record.at("first_entry_date")), "null");
    EXPECT_EQ(write_json(record.at("finalized_at")), "null");
    EXPECT_EQ(record.at("has_entries"), false);
    // Without entries both totals are 0 and therefore equal, so an empty year counts as balanced.
    EXPECT_EQ(record.at("is_balanced"), true);
    EXPECT_EQ(record.at("total_debit_cents"), 0);
    EXPECT_EQ(record.at("result_cents"), 0);
    EXPECT_EQ(record.at("accounts").as_array().size(), 0u);
    EXPECT_EQ(record.at("is_period_locked"), false);
    EXPECT_EQ(record.at("snapshot_sha256"), "");
}

// A small finalized record whose account name holds umlauts, a quote, a backslash and control
// characters; the expected text was produced independently by Python's json.dumps with
// sort_keys=True, separators=(",", ":") and ensure_ascii=False.
TEST(AnnualClosing, SnapshotSerializesExactlyAndReadsBack) {
    ClosingLedgerSums sums;
    sums.year = 2025;
    sums.cumulative_accounts = {{"1000", "Kässe \"A\\B\"\x01\x1f\n\t", "ASSET", 500, 0}};
    // Account 1200 is missing from the cumulative list, so it gets no row in the snapshot, yet its
    // 500 credit counts in the totals and balances the year.
    sums.year_accounts = {{"1000", "Kasse", "ASSET", 500, 0}, {"1200", "Bank", "ASSET", 0, 500}};
    sums.entry_count = 1;
    sums.first_entry_date = sums.last_entry_date = "2025-03-01";
    sums.entry_year_prefixes = {"2025"};
    AnnualClosing closing =
        finalized_closing(draft_annual_closing(sums), "2026-01-05T09:00:00+00:00", "u-1", "Jörg");
    // Replaces the generated list to keep the expected text short.
    closing.manual_review_items = {"Prüfen"};
    // The serializer has to write this member empty whatever it holds; the expected text shows
    // "snapshot_sha256":"".
    closing.snapshot_sha256 = "ignored";

    const std::string text = serialize_closing_snapshot(closing);
    // The members are sorted by name at each level, unlike in closing_to_json(), which keeps its
    // own order. A change of a single byte in the format fails this comparison.
    EXPECT_EQ(
        text,
        R"({"accounts":[{"balance_cents":500,"balance_side":"Soll","category":"ASSET",)"
        R"("closing_category_label":"Aktivkonto","closing_group":"B. Umlaufvermögen · IV. )"
        R"(Kassenbestand und Guthaben bei Kreditinstituten","closing_group_order":24,)"
        R"("closing_side":"assets","closing_side_label":"Aktiva","closing_sort_key":2401000,)"
        R"("closing_statement":"balance_sheet","closing_statement_label":"Bilanz","code":"1000",)"
        R"("credit_cents":0,"debit_cents":500,"name":"Kässe \"A\\B\"\u0001\u001f\n\t"}],)"
        R"("available_years":[2025],"document_status":"finalized","entry_count":1,)"
        R"("expense_cents":0,"finalized_at":"2026-01-05T09:00:00+00:00",)"
        R"("finalized_by_name":"Jörg","finalized_by_user_id":"u-1",)"
        R"("first_entry_date":"2025-03-01","has_entries":true,"invoice_count":0,)"
        R"("is_balanced":true,"is_period_locked":true,"last_entry_date":"2025-03-01",)"
        R"("manual_review_items":["Prüfen"],"period_end":"2025-12-31",)"
        R"("period_start":"2025-01-01","profit_loss_accounts":[],"result_cents":0,)"
        R"("revenue_cents":0,"snapshot_sha256":"","total_credit_cents":500,)"
        R"("total_debit_cents":500,"year":2025})");

    const std::optional<AnnualClosing> back = parse_closing_snapshot(text);
    ASSERT_TRUE(back);
    // The text carries no hash, so the record read back has none. Without clearing it here,
    // "ignored" would make the comparison fail.
    closing.snapshot_sha256.clear();
    // Comparing both records as JSON covers all members that closing_to_json() writes, without a
    // comparison operator for the types.
    EXPECT_EQ(write_json(closing_to_json(*back)), write_json(closing_to_json(closing)));
}

TEST(AnnualClosing, DamagedSnapshotsAreRecognised) {
    ClosingLedgerSums sums;
    sums.year = 2025;
    sums.cumulative_accounts = {{"1000", "Kasse", "ASSET", 500, 0}};
    const std::string good = serialize_closing_snapshot(draft_annual_closing(sums));
    // The undamaged text has to be readable, otherwise the refusals below would prove nothing.
    ASSERT_TRUE(parse_closing_snapshot(good));

    // When `from` does not occur, find gives npos and replace throws std::out_of_range. A changed
    // format therefore fails the test instead of passing an undamaged text off as damaged.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Covers text that is no JSON, JSON of another kind, a missing last brace, and single members
    // that are missing or of the wrong type, also inside an account row and a list. finalized_at
    // may be null or text, but not a number. The parser has to answer each with an empty optional,
    // not with an exception.
    const std::vector<std::string> damaged = {
        "",
        "{",
        "[]",
        good.substr(0, good.size() - 1),
        replaced("\"year\":2025", "\"year\":\"2025\""),
        replaced("\"result_cents\":0,", ""),
        replaced("\"closing_sort_key\":2401000", "\"closing_sort_key\":null"),
        replaced("\"available_years\":[]", "\"available_years\":[\"x\"]"),
        replaced("\"finalized_at\":null", "\"finalized_at\":5"),
    };
    for (const std::string& text : damaged) {
        EXPECT_FALSE(parse_closing_snapshot(text)) << text;
    }
}

// A finalized year refuses every booking date from its first to its last day; its neighbours
// stay open, and a date that does not parse is refused as such.
TEST(PeriodLock, RefusesEveryDateOfAFinalizedYear) {
    // The database lives in memory and holds just this one table, so the check has to manage
    // without the rest of the schema. The row for 2024 is enough to lock the year, although its
    // snapshot is only '{}'.
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(std::string(schema::CREATE_ANNUAL_CLOSINGS));
    db.exec(
        "INSERT INTO annual_closings (fiscal_year, snapshot_json, snapshot_sha256, finalized_at) "
        "VALUES (2024, '{}', '', '2025-01-10T10:00:00+00:00')");
    const std::string locked =
        "Das Geschäftsjahr 2024 wurde bereits abgeschlossen. Für diesen Zeitraum sind keine "
        "neuen Buchungen mehr zulässig.";
    const std::string invalid = "Das Buchungsdatum ist ungültig.";
    // 2024-02-30 lies in the locked year but gets the message for an invalid date, so the date is
    // checked before the lock. 2024-02-29 is a real day in a leap year and is locked. "2024-1-05"
    // shows that the month needs two digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2024-01-01", locked}, {"2024-02-29", locked},  {"2024-12-31", locked}, {"2023-12-31", ""},
        {"2025-01-01", ""},     {"2024-02-30", invalid}, {"2024-1-05", invalid}, {"", invalid},
    };
    for (const auto& [date, expected] : cases) {
        // Stays empty when nothing is thrown, which is what the cases with "" expect for open
        // dates.
        std::string message;
        try {
            assert_period_open(db, date);
        } catch (const AccountingError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, expected) << date;
    }
}

}  // namespace
}  // namespace kontavia
