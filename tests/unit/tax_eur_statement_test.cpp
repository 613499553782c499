// The cash-basis profit statement: the money flow over the turn of a year, each figure against a
// hand computation, and the proportional split of partial payments.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/tax/eur_statement.h"

namespace kontavia {
namespace {

// Builds the journal lines of entries, one entry at a time.
class Journal {
  public:
    // A free booking (or reversal) on `date`: lines as {account, category, debit, credit}.
    struct Line {
        std::string code;
        std::string category;
        std::int64_t debit;
        std::int64_t credit;
    };
    void entry(const std::string& kind, const std::string& date, const std::vector<Line>& lines,
               const std::optional<std::string>& invoice_id = std::nullopt) {
        const std::string id = "e" + std::to_string(++count_);
        for (const Line& line : lines) {
            lines_.push_back({id, kind, date, "REF-" + id, invoice_id, line.code,
                              "Konto " + line.code, line.category, line.debit, line.credit});
        }
    }
    // Sorted by date like the store's query.
    std::vector<EurJournalLine> lines() const {
        std::vector<EurJournalLine> sorted = lines_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.entry_date < b.entry_date; });
        return sorted;
    }

  private:
    int count_ = 0;
    std::vector<EurJournalLine> lines_;
};

// Amount per form Kennzahl.
std::map<std::string, std::int64_t> amounts(const EurStatement& statement) {
    std::map<std::string, std::int64_t> by_code;
    for (const EurLine& line : statement.lines) {
        if (line.amount_cents != 0) by_code[std::string(line.code)] = line.amount_cents;
    }
    return by_code;
}

// The fixture of the turn of 2025/2026:
//  - outgoing invoice R1 of 20 December 2025: 1,000.00 net at 19 % (190.00), paid on 15 January
//  - outgoing invoice R2: 100.00 at 19 % and 200.00 at 7 %, gross 333.00, 100.00 paid in March
//  - incoming rent invoice: 800.00 net on 4210 with 152.00 input tax, paid in February
//  - VAT prepayments on 1780: 500.00 on 8 Jan 2026, 400.00 on 12 Jan 2026, 300.00 on 8 Jan 2027,
//    250.00 on 12 Jan 2027
//  - a laptop: 1,500.00 on 0420 with 285.00 input tax paid on 10 March 2026; registered with
//    three years straight-line; a printer written off at once (500.00); a 2025 pool of 1,000.00
//  - a withdrawal of 2,000.00 and a deposit of 5,000.00; bank fees of 12.50
//  - office supplies of 119.00 gross and their reversal
EurInputs turn_of_year(int year) {
    Journal journal;
    // R1 as invoiced (no money: left out) and paid.
    journal.entry("invoice", "2025-12-20",
                  {{"1400", "ASSET", 119000, 0},
                   {"8400", "REVENUE", 0, 100000},
                   {"1776", "LIABILITY", 0, 19000}},
                  "R1");
    journal.entry("payment", "2026-01-15",
                  {{"1200", "ASSET", 119000, 0}, {"1400", "ASSET", 0, 119000}}, "R1");
    journal.entry("payment", "2026-03-01",
                  {{"1200", "ASSET", 10000, 0}, {"1400", "ASSET", 0, 10000}}, "R2");
    journal.entry("payment", "2026-02-01",
                  {{"1600", "LIABILITY", 95200, 0}, {"1200", "ASSET", 0, 95200}}, "E1");
    for (const auto& [date, cents] :
         std::vector<std::pair<std::string, std::int64_t>>{{"2026-01-08", 50000},
                                                           {"2026-01-12", 40000},
                                                           {"2027-01-08", 30000},
                                                           {"2027-01-12", 25000}}) {
        journal.entry("booking", date,
                      {{"1780", "LIABILITY", cents, 0}, {"1200", "ASSET", 0, cents}});
    }
    journal.entry(
        "booking", "2026-03-10",
        {{"0420", "ASSET", 150000, 0}, {"1576", "ASSET", 28500, 0}, {"1200", "ASSET", 0, 178500}});
    journal.entry("booking", "2026-06-30",
                  {{"1800", "EQUITY", 200000, 0}, {"1200", "ASSET", 0, 200000}});
    journal.entry("booking", "2026-07-01",
                  {{"1200", "ASSET", 500000, 0}, {"1890", "EQUITY", 0, 500000}});
    journal.entry("booking", "2026-07-02",
                  {{"4970", "EXPENSE", 1250, 0}, {"1200", "ASSET", 0, 1250}});
    journal.entry(
        "booking", "2026-08-01",
        {{"4930", "EXPENSE", 10000, 0}, {"1576", "ASSET", 1900, 0}, {"1200", "ASSET", 0, 11900}});
    journal.entry(
        "reversal", "2026-08-02",
        {{"4930", "EXPENSE", 0, 10000}, {"1576", "ASSET", 0, 1900}, {"1200", "ASSET", 11900, 0}});

    EurInputs inputs;
    inputs.year = year;
    inputs.lines = journal.lines();
    // Only lines of the year and the first ten days of the next, as the store reads them.
    std::erase_if(inputs.lines, [&](const EurJournalLine& line) {
        return line.entry_date < std::to_string(year) + "-01-01" ||
               line.entry_date > std::to_string(year + 1) + "-01-10";
    });
    inputs.invoices = {
        {"R1", false, false, 119000, {{"8400", "REVENUE", 19, 100000}}, {{19, 19000}}},
        {"R2",
         false,
         false,
         33300,
         {{"8400", "REVENUE", 19, 10000}, {"8300", "REVENUE", 7, 20000}},
         {{7, 1400}, {19, 1900}}},
        {"E1", true, false, 95200, {{"4210", "EXPENSE", 19, 80000}}, {{19, 15200}}},
    };
    AcquisitionFigures laptop{true, 150000, "2026-03-10", false, "linear", 3, 3333};
    AcquisitionFigures printer{true, 50000, "2026-05-02", true, "linear", std::nullopt, 10000};
    inputs.acquisitions = {{"Laptop", laptop, true}, {"Drucker", printer, true}};
    inputs.pools = {{2025, 100000}};
    return inputs;
}

TEST(EurStatement, MoneyFlowOverTheTurnOfTheYear) {
    const EurStatement statement = build_eur_statement(turn_of_year(2026));
    EXPECT_EQ(statement.form_year, 2026);
    const std::map<std::string, std::int64_t> expected = {
        // R1 in full: 1,000.00 net, 190.00 tax. R2's 100.00 in proportion to 100 + 200 net and
        // 19 + 14 tax of 333: 30.03 + 60.06 net (rounded down, 99 cents left), 5.70 + 4.20 tax;
        // the cent left goes to the largest remainder, the 19 % tax: 5.71.
        {"112", 100000 + 3003 + 6006},
        {"140", 19000 + 571 + 420},
        // Laptop: 1,500.00 over 36 months, 10 months in 2026: 416.666… -> 416.67.
        {"130", 41667},
        {"132", 50000},          // printer written off at once
        {"137", 20000},          // a fifth of the 2025 pool
        {"150", 80000},          // rent
        {"185", 28500 + 15200},  // laptop and rent; the reversed supplies net to nothing
        // 400.00 of 12 Jan 2026 and 300.00 of 8 Jan 2027; not 500.00 of 8 Jan 2026 (for 2025)
        // nor 250.00 of 12 Jan 2027 (for 2027).
        {"186", 40000 + 30000},
        {"183", 1250},  // bank fees
    };
    EXPECT_EQ(amounts(statement), expected);
    EXPECT_EQ(statement.income_total.amount_cents, 129000);
    EXPECT_EQ(statement.income_total.line, 23);
    EXPECT_EQ(statement.expense_total.amount_cents,
              41667 + 50000 + 20000 + 80000 + 43700 + 70000 + 1250);
    EXPECT_EQ(statement.expense_total.line, 76);
    EXPECT_EQ(statement.result_cents, 129000 - 306617);
    EXPECT_EQ(statement.private_withdrawals.amount_cents, 200000);
    EXPECT_EQ(statement.private_deposits.amount_cents, 500000);
    EXPECT_EQ(statement.asset_purchases_cents, 150000);
    ASSERT_EQ(statement.ten_day_payments.size(), 2u);
    EXPECT_EQ(statement.ten_day_payments[0].entry_date, "2026-01-08");
    EXPECT_EQ(statement.ten_day_payments[0].assigned_year, 2025);
    EXPECT_EQ(statement.ten_day_payments[1].entry_date, "2027-01-08");
    EXPECT_EQ(statement.ten_day_payments[1].assigned_year, 2026);
    EXPECT_TRUE(statement.unassigned.empty());
}

TEST(EurStatement, TheYearBeforeTakesTheJanuaryPrepaymentAndNotTheDecemberInvoice) {
    const EurStatement statement = build_eur_statement(turn_of_year(2025));
    EXPECT_EQ(statement.form_year, 2025);
    // Invoiced in 2025 but paid in 2026: no income in 2025. The prepayment of 8 Jan 2026 counts
    // here, the one of 12 Jan 2026 does not; the pool's first fifth.
    const std::map<std::string, std::int64_t> expected = {{"186", 50000}, {"137", 20000}};
    EXPECT_EQ(amounts(statement), expected);
    EXPECT_EQ(statement.income_total.amount_cents, 0);
    EXPECT_EQ(statement.expense_total.line, 75);
    EXPECT_EQ(statement.result_cents, -70000);
}

TEST(EurStatement, LinesOfTheForm2025And2026) {
    struct Case {
        int year;
        const char* code;
        int line;
    };
    for (const Case& c : std::vector<Case>{{2025, "112", 15},
                                           {2025, "140", 17},
                                           {2025, "130", 33},
                                           {2025, "185", 57},
                                           {2025, "186", 58},
                                           {2025, "183", 60},
                                           {2026, "130", 34},
                                           {2026, "186", 59},
                                           {2024, "186", 58},
                                           {2031, "186", 59}}) {
        EurInputs inputs;
        inputs.year = c.year;
        const EurStatement statement = build_eur_statement(inputs);
        const auto line = std::find_if(statement.lines.begin(), statement.lines.end(),
                                       [&](const EurLine& l) { return l.code == c.code; });
        ASSERT_NE(line, statement.lines.end()) << c.code;
        EXPECT_EQ(line->line, c.line) << c.year << " Kz " << c.code;
    }
}

TEST(EurStatement, SmallBusinessAndOtherPlacements) {
    Journal journal;
    // Revenue received in cash by a § 19 business; entertainment of 100.00; a loan received
    // (no income, named as unassigned); a salary; a refund from the tax office.
    journal.entry("booking", "2026-02-01",
                  {{"1000", "ASSET", 50000, 0}, {"8100", "REVENUE", 0, 50000}});
    journal.entry("booking", "2026-02-02",
                  {{"4650", "EXPENSE", 10000, 0}, {"1200", "ASSET", 0, 10000}});
    journal.entry("booking", "2026-02-03",
                  {{"1200", "ASSET", 1000000, 0}, {"0960", "LIABILITY", 0, 1000000}});
    journal.entry("booking", "2026-02-04",
                  {{"4120", "EXPENSE", 300000, 0}, {"1200", "ASSET", 0, 300000}});
    journal.entry("booking", "2026-02-05",
                  {{"1200", "ASSET", 12345, 0}, {"1790", "LIABILITY", 0, 12345}});
    // A transfer from the bank to the till moves no profit.
    journal.entry("booking", "2026-02-06",
                  {{"1000", "ASSET", 20000, 0}, {"1200", "ASSET", 0, 20000}});
    EurInputs inputs;
    inputs.year = 2026;
    inputs.small_business = true;
    inputs.lines = journal.lines();
    const EurStatement statement = build_eur_statement(inputs);
    const std::map<std::string, std::int64_t> expected = {
        {"111", 50000}, {"141", 12345}, {"175", 7000}, {"120", 300000}};
    EXPECT_EQ(amounts(statement), expected);
    EXPECT_EQ(statement.entertainment_non_deductible_cents, 3000);
    EXPECT_EQ(statement.result_cents, 50000 + 12345 - 7000 - 300000);
    ASSERT_EQ(statement.unassigned.size(), 1u);
    EXPECT_EQ(statement.unassigned[0].account_code, "0960");
    EXPECT_EQ(statement.unassigned[0].amount_cents, -1000000);
}

TEST(EurStatement, SplitInProportionSumsExactly) {
    struct Case {
        std::int64_t amount;
        std::vector<std::int64_t> parts;
        std::vector<std::int64_t> shares;
    };
    for (const Case& c : std::vector<Case>{
             {11900, {10000, 1900}, {10000, 1900}},  // paid in full
             {5000, {10000, 1900}, {4202, 798}},     // 42.016… and 7.983…
             {-5000, {10000, 1900}, {-4202, -798}},  // a refund
             {1, {1, 1}, {1, 0}},                    // tie: the earlier part
             {10000, {10000, 20000, 1900, 1400}, {3003, 6006, 571, 420}},
             {0, {5, 5}, {0, 0}},
         }) {
        EXPECT_EQ(split_in_proportion(c.amount, c.parts), c.shares) << c.amount;
    }
}

}  // namespace
}  // namespace kontavia
