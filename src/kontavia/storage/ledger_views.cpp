/*
 * Turns rows of the ledger queries into the JSON of the journal, trial balance, profit and loss
 * and dashboard. Each method opens its own connection and adds up integer cents while it reads.
 * Revenue counts as credit minus debit and expense as debit minus credit, so both are normally
 * positive. The two views that run two queries hold a transaction, so that their parts describe
 * the same state of the books; the other two get by with a single statement.
 */
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

#include "kontavia/core/clock.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/reports/closing_structure.h"
#include "kontavia/storage/ledger_sql.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {

namespace {

// The error text in dashboard_statistics spells out both limits, so a change here needs one there.
constexpr int MIN_DASHBOARD_MONTHS = 1;
constexpr int MAX_DASHBOARD_MONTHS = 60;
constexpr int MONTHS_PER_YEAR = 12;
constexpr std::array<const char*, MONTHS_PER_YEAR> SHORT_MONTH_NAMES = {
    "Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
// The trial balance also reports the balances of these two accounts on their own.
constexpr std::string_view RECEIVABLES_CODE = "1400";
constexpr std::string_view PAYABLES_CODE = "1600";

// "first last" trimmed, "" when the user is unknown.
boost::json::value creator_name(const boost::json::value& joined) {
    // The query joins the names with ||, which yields null when the user or one of the names is
    // null. Trimming removes the blank that remains when a name is empty.
    return joined.is_string() ? boost::json::value(trim_unicode(joined.as_string()))
                              : boost::json::value("");
}

// "YYYY-MM" of a month.
std::string month_key(int year, int month) {
    constexpr std::size_t YEAR_MONTH_LENGTH = 7;
    // Cuts "2025-03-01" to "2025-03". The fixed width makes text order equal month order, which
    // the BETWEEN of the monthly query relies on.
    return format_iso_date({year, month, 1}).substr(0, YEAR_MONTH_LENGTH);
}

// "Mär 25": the short German month name and the two-digit year.
std::string month_label(int year, int month) {
    const std::string key = month_key(year, month);
    // The month counts from 1 and the array from 0. The two characters at position 2 of "2025-03"
    // are "25".
    return std::string(SHORT_MONTH_NAMES[static_cast<std::size_t>(month - 1)]) + " " +
           key.substr(2, 2);
}

}  // namespace

// Reads the entries first and notes the position of each id, then hands every line to its entry in
// a second pass. Positions stay valid while the array grows, which references into it would not.
boost::json::array LedgerStore::list_journal() const {
    SQLite::Database db = database_.connect();
    // Both queries read the same snapshot.
    SQLite::Transaction snapshot(db);

    SQLite::Statement entry_query(db, ledger_sql::journal_entries());
    boost::json::array entries;
    std::unordered_map<std::string, std::size_t> entry_index;
    while (entry_query.executeStep()) {
        boost::json::object record = row_to_dict(entry_query);
        // SQLite delivers the IS NOT NULL test as the integer 1 or 0; the record carries a JSON
        // boolean instead.
        record["generated_pdf_available"] =
            record.at("generated_pdf_available") == boost::json::value(1);
        record["created_by_name"] = creator_name(record.at("created_by_name"));
        // An entry without an invoice row has no payments either, so its state is 'open' and this
        // becomes false.
        record["invoice_paid"] = record.at("invoice_status") == "paid";
        record["lines"] = boost::json::array();
        // The line pass reads both totals with as_int64, so they must exist as integers
        // beforehand. An entry without lines keeps the zeros and the empty array.
        record["debit_total_cents"] = 0;
        record["credit_total_cents"] = 0;
        // The size before the push is the index the record will get, and the id must be read
        // before the record is moved away.
        entry_index.emplace(record.at("id").as_string(), entries.size());
        entries.push_back(std::move(record));
    }

    SQLite::Statement line_query(db, ledger_sql::JOURNAL_LINES);
    while (line_query.executeStep()) {
        const auto owner = entry_index.find(line_query.getColumn(0).getString());
        // The entry query has no filter, so within one snapshot this skips only lines whose entry
        // row does not exist.
        if (owner == entry_index.end()) continue;
        auto& entry = entries[owner->second].as_object();
        const std::int64_t debit = line_query.getColumn(3).getInt64();
        const std::int64_t credit = line_query.getColumn(4).getInt64();
        // Null when no account has the line's code; the line still appears and counts in the
        // totals.
        const SQLite::Column account_name = line_query.getColumn(2);
        entry["lines"].as_array().push_back(boost::json::object{
            {"account_code", line_query.getColumn(1).getString()},
            {"account_name", account_name.isNull() ? boost::json::value()
                                                   : boost::json::value(account_name.getString())},
            {"debit_cents", debit},
            {"credit_cents", credit},
            {"description", line_query.getColumn(5).getString()}});
        entry["debit_total_cents"] = entry.at("debit_total_cents").as_int64() + debit;
        entry["credit_total_cents"] = entry.at("credit_total_cents").as_int64() + credit;
    }
    return entries;
}

boost::json::object LedgerStore::trial_balance() const {
    SQLite::Database db = database_.connect();
    // Keeps the account totals and the invoice count on one snapshot. The destructor rolls back,
    // which loses nothing because nothing is written.
    SQLite::Transaction snapshot(db);

    struct AccountRow {
        boost::json::object record;
        std::int64_t sort_key;
        std::string code;
    };
    std::vector<AccountRow> rows;
    std::int64_t total_debit = 0;
    std::int64_t total_credit = 0;
    std::int64_t receivables = 0;
    std::int64_t payables = 0;

    SQLite::Statement query(db, ledger_sql::ACCOUNT_TOTALS);
    while (query.executeStep()) {
        const std::string code = query.getColumn(0).getString();
        const std::string category = query.getColumn(2).getString();
        const std::int64_t debit = query.getColumn(3).getInt64();
        const std::int64_t credit = query.getColumn(4).getInt64();
        // Positive means a debit balance: debit 11900 and credit 5000 give 6900 "Soll". Credit
        // 11900 alone gives -11900, reported as 11900 "Haben".
        const std::int64_t balance = debit - credit;
        total_debit += debit;
        total_credit += credit;
        // A balance on the unusual side is reported as 0, not as a negative amount. Payables
        // normally stand in credit, hence the flipped sign. Both stay 0 when the account has no
        // lines.
        if (code == RECEIVABLES_CODE) receivables = std::max<std::int64_t>(0, balance);
        if (code == PAYABLES_CODE) payables = std::max<std::int64_t>(0, -balance);

        boost::json::object record{{"code", code},
                                   {"name", query.getColumn(1).getString()},
                                   {"category", category},
                                   {"debit_cents", debit},
                                   {"credit_cents", credit},
                                   {"balance_cents", balance < 0 ? -balance : balance},
                                   {"balance_side", balance >= 0 ? "Soll" : "Haben"}};
        const ClosingClassification classification = classify_closing_account(code, category);
        // Must happen before the record is moved into its row.
        classification.append_to(record);
        rows.push_back({std::move(record), classification.closing_sort_key, code});
    }
    // Codes are unique here because the query groups by them, so the order is fixed even when sort
    // keys are equal. They compare as text: "1000" comes before "200".
    std::sort(rows.begin(), rows.end(), [](const AccountRow& left, const AccountRow& right) {
        return std::tie(left.sort_key, left.code) < std::tie(right.sort_key, right.code);
    });

    SQLite::Statement count_query(db, "SELECT COUNT(*) FROM invoices");
    // COUNT without grouping yields exactly one row, even for an empty table, so the result of the
    // step needs no check.
    count_query.executeStep();
    const std::int64_t invoice_count = count_query.getColumn(0).getInt64();

    boost::json::array accounts;
    for (auto& row : rows) accounts.push_back(std::move(row.record));
    // The balance check compares exact cents without tolerance; an empty ledger counts as
    // balanced.
    return {{"accounts", std::move(accounts)},
            {"invoice_count", invoice_count},
            {"total_debit_cents", total_debit},
            {"total_credit_cents", total_credit},
            {"is_balanced", total_debit == total_credit},
            {"receivables_cents", receivables},
            {"payables_cents", payables}};
}

boost::json::object LedgerStore::profit_and_loss() const {
    SQLite::Database db = database_.connect();
    SQLite::Statement query(db, ledger_sql::RESULT_ACCOUNT_TOTALS);
    boost::json::array accounts;
    std::int64_t revenue = 0;
    std::int64_t expense = 0;
    std::optional<std::string> period_start;
    std::optional<std::string> period_end;
    while (query.executeStep()) {
        const std::string category = query.getColumn(2).getString();
        const std::int64_t debit = query.getColumn(3).getInt64();
        const std::int64_t credit = query.getColumn(4).getInt64();
        const bool is_revenue = category == "REVENUE";
        // Revenue with credit 10000 and debit 1000 gives 9000; an expense with debit 3000 and
        // credit 500 gives 2500. The amount turns negative when the opposite side outweighs.
        const std::int64_t amount = is_revenue ? credit - debit : debit - credit;
        (is_revenue ? revenue : expense) += amount;
        const std::string first_date = query.getColumn(5).getString();
        const std::string last_date = query.getColumn(6).getString();
        // Each row carries the dates of one account, so the period widens row by row. ISO dates
        // sort correctly as text. Without rows both ends stay unset and become JSON null.
        if (!period_start || first_date < *period_start) period_start = first_date;
        if (!period_end || last_date > *period_end) period_end = last_date;
        accounts.push_back(boost::json::object{{"code", query.getColumn(0).getString()},
                                               {"name", query.getColumn(1).getString()},
                                               {"category", category},
                                               {"debit_cents", debit},
                                               {"credit_cents", credit},
                                               {"amount_cents", amount}});
    }
    // With the amounts above, 9000 - 2500 = 6500 is a profit. A loss keeps its negative sign in
    // result_cents.
    const std::int64_t result = revenue - expense;
    const char* result_type = result > 0 ? "profit" : result < 0 ? "loss" : "balanced";
    auto optional_text = [](const std::optional<std::string>& text) {
        return text ? boost::json::value(*text) : boost::json::value();
    };
    return {{"accounts", std::move(accounts)},
            {"revenue_cents", revenue},
            {"expense_cents", expense},
            {"result_cents", result},
            {"result_type", result_type},
            {"period_start", optional_text(period_start)},
            {"period_end", optional_text(period_end)}};
}

boost::json::object LedgerStore::dashboard_statistics(std::optional<CalendarDate> reference_date,
                                                      int month_count) const {
    // At least one month is also what makes months.front() and months.back() valid below.
    if (month_count < MIN_DASHBOARD_MONTHS || month_count > MAX_DASHBOARD_MONTHS) {
        throw AccountingError("Der Auswertungszeitraum muss zwischen 1 und 60 Monaten liegen.");
    }
    // Only year and month are used, so the last month counts in full, including entries dated
    // after the reference day.
    const CalendarDate reference =
        reference_date ? *reference_date : *parse_iso_date(local_date(database_.clock().now()));

    // Months as a running index (year × 12 + month − 1), oldest first.
    const int last_index = reference.year * MONTHS_PER_YEAR + reference.month - 1;
    // For March 2025 and 12 months the last index is 24302 and the first 24291, which is 2024 × 12
    // + 3 and so April 2024. The year change needs no special case.
    const int first_index = last_index - month_count + 1;
    struct Month {
        std::string key;
        std::string label;
        std::int64_t income = 0;
        std::int64_t expense = 0;
    };
    // Filled before the query runs, so months without bookings appear with zeros.
    std::vector<Month> months;
    std::map<std::string, std::size_t> month_position;
    for (int index = first_index; index <= last_index; ++index) {
        const int year = index / MONTHS_PER_YEAR;
        const int month = index % MONTHS_PER_YEAR + 1;
        month_position.emplace(month_key(year, month), months.size());
        months.push_back({month_key(year, month), month_label(year, month)});
    }

    SQLite::Database db = database_.connect();
    SQLite::Statement query(db, ledger_sql::MONTHLY_RESULTS);
    query.bind(1, months.front().key);
    query.bind(2, months.back().key);
    while (query.executeStep()) {
        const auto position = month_position.find(query.getColumn(0).getString());
        // A key can lie between the bounds as text without being a listed month, such as
        // "2024-13".
        if (position == month_position.end()) continue;
        Month& month = months[position->second];
        const std::int64_t debit = query.getColumn(2).getInt64();
        const std::int64_t credit = query.getColumn(3).getInt64();
        // The query admits only REVENUE and EXPENSE, so the other branch is expense.
        if (query.getColumn(1).getString() == "REVENUE") {
            month.income += credit - debit;
        } else {
            month.expense += debit - credit;
        }
    }

    boost::json::array month_records;
    std::int64_t income = 0;
    std::int64_t expense = 0;
    // The totals are summed from the listed months and therefore match them exactly.
    for (const Month& month : months) {
        income += month.income;
        expense += month.expense;
        month_records.push_back(boost::json::object{{"key", month.key},
                                                    {"label", month.label},
                                                    {"income_cents", month.income},
                                                    {"expense_cents", month.expense}});
    }
    return {{"period_label", "Letzte " + std::to_string(month_count) + " Monate"},
            {"months", std::move(month_records)},
            {"income_cents", income},
            {"expense_cents", expense},
            {"profit_cents", income - expense}};
}

}  // namespace kontavia
