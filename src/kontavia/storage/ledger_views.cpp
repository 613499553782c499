#include <algorithm>
#include <array>
#include <map>
#include <memory_resource>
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

constexpr int MIN_DASHBOARD_MONTHS = 1;
constexpr int MAX_DASHBOARD_MONTHS = 60;
constexpr int MONTHS_PER_YEAR = 12;
constexpr std::array<const char*, MONTHS_PER_YEAR> SHORT_MONTH_NAMES = {
    "Jan", "Feb", "Mär", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr std::string_view RECEIVABLES_CODE = "1400";
constexpr std::string_view PAYABLES_CODE = "1600";

// "YYYY-MM" of a month.
std::string month_key(int year, int month) {
    constexpr std::size_t YEAR_MONTH_LENGTH = 7;
    return format_iso_date({year, month, 1}).substr(0, YEAR_MONTH_LENGTH);
}

// "Mär 25": the short German month name and the two-digit year.
std::string month_label(int year, int month) {
    const std::string key = month_key(year, month);
    return std::string(SHORT_MONTH_NAMES[static_cast<std::size_t>(month - 1)]) + " " +
           key.substr(2, 2);
}

}  // namespace

namespace {

// Room for a journal entry and a line of usual length, so that the text of a long journal is
// seldom moved while it grows; pages reserved beyond what is written are never touched.
constexpr std::size_t USUAL_ENTRY_BYTES = 1024;
constexpr std::size_t USUAL_LINE_BYTES = 192;

// All journal lines in line order, kept compact (no JSON) until their entry is written: the
// entries are read in journal order and the lines in line order, so each entry's lines are
// looked up by its id. The index by entry id lives in a few large blocks that go back to the
// system as a whole when the answer is written.
class JournalLines {
  public:
    explicit JournalLines(SQLite::Database& db) {
        lines_.reserve(static_cast<std::size_t>(
            db.execAndGet("SELECT COUNT(*) FROM journal_lines").getInt64()));
        SQLite::Statement query(db, ledger_sql::JOURNAL_LINES);
        while (query.executeStep()) {
            const std::int32_t position = static_cast<std::int32_t>(lines_.size());
            const SQLite::Column entry_id = query.getColumn(0);
            auto [entry, added] = entries_.try_emplace(
                std::pmr::string(entry_id.getText(), static_cast<std::size_t>(entry_id.getBytes()),
                                 &index_memory_),
                Range{position, position});
            if (!added) {
                lines_[static_cast<std::size_t>(entry->second.last)].next = position;
                entry->second.last = position;
            }
            const SQLite::Column description = query.getColumn(5);
            lines_.push_back({account(query.getColumn(1), query.getColumn(2)),
                              query.getColumn(3).getInt64(), query.getColumn(4).getInt64(),
                              static_cast<std::uint32_t>(texts_.size()),
                              static_cast<std::uint32_t>(description.getBytes()), NO_LINE});
            texts_.append(description.getText(), static_cast<std::size_t>(description.getBytes()));
        }
    }

    std::size_t size() const { return lines_.size(); }

    // Writes the members "lines", "debit_total_cents" and "credit_total_cents" of an entry.
    void write_members(JsonWriter& out, std::string_view entry_id) const {
        std::int64_t debit_total = 0;
        std::int64_t credit_total = 0;
        out.key("lines");
        out.begin_array();
        const auto entry = entries_.find(entry_id);
        for (std::int32_t at = entry == entries_.end() ? NO_LINE : entry->second.first;
             at != NO_LINE; at = lines_[static_cast<std::size_t>(at)].next) {
            const Line& line = lines_[static_cast<std::size_t>(at)];
            const Account& account = accounts_[line.account];
            out.begin_object();
            out.key("account_code");
            out.string(account.code);
            out.key("account_name");
            if (account.name) {
                out.string(*account.name);
            } else {
                out.null();
            }
            out.key("debit_cents");
            out.integer(line.debit);
            out.key("credit_cents");
            out.integer(line.credit);
            out.key("description");
            out.string(std::string_view(texts_).substr(line.description_at, line.description_size));
            out.end_object();
            debit_total += line.debit;
            credit_total += line.credit;
        }
        out.end_array();
        out.key("debit_total_cents");
        out.integer(debit_total);
        out.key("credit_total_cents");
        out.integer(credit_total);
    }

  private:
    static constexpr std::int32_t NO_LINE = -1;

    struct Account {
        std::string code;
        std::optional<std::string> name;
    };
    struct Line {
        std::size_t account;
        std::int64_t debit;
        std::int64_t credit;
        std::uint32_t description_at;
        std::uint32_t description_size;
        std::int32_t next;  // the entry's next line, NO_LINE after its last
    };
    struct Range {
        std::int32_t first;
        std::int32_t last;
    };

    // The index of an account (code and name, both as read) in accounts_; the few accounts are
    // kept once instead of once per line.
    std::size_t account(const SQLite::Column& code_column, const SQLite::Column& name_column) {
        std::string code = code_column.getString();
        const auto known = account_index_.find(code);
        if (known != account_index_.end()) return known->second;
        std::optional<std::string> name;
        if (!name_column.isNull()) name = name_column.getString();
        accounts_.push_back({code, std::move(name)});
        account_index_.emplace(std::move(code), accounts_.size() - 1);
        return accounts_.size() - 1;
    }

    std::vector<Account> accounts_;
    std::unordered_map<std::string, std::size_t> account_index_;
    std::vector<Line> lines_;
    std::string texts_;
    // Looks entries up by a view of the id, without making a string of it.
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const {
            return std::hash<std::string_view>{}(id);
        }
    };
    std::pmr::monotonic_buffer_resource index_memory_;
    std::pmr::unordered_map<std::pmr::string, Range, IdHash, std::equal_to<>> entries_{
        &index_memory_};
};

}  // namespace

std::string LedgerStore::list_journal_json() const {
    Connection db = database_.connect();
    // All queries read the same snapshot.
    SQLite::Transaction snapshot(db);

    const JournalLines lines(db);
    const auto entry_count = db.execAndGet("SELECT COUNT(*) FROM journal_entries").getInt64();
    std::string body;
    body.reserve(static_cast<std::size_t>(entry_count) * USUAL_ENTRY_BYTES +
                 lines.size() * USUAL_LINE_BYTES);
    JsonWriter out(body);

    SQLite::Statement entry_query(db, ledger_sql::journal_entries());
    RowShape shape(entry_query);
    shape.set_kind("generated_pdf_available", ColumnKind::flag);
    shape.set_kind("created_by_name", ColumnKind::trimmed_text);
    const int id_column = shape.column_index("id");
    const int status_column = shape.column_index("invoice_status");
    out.begin_array();
    while (entry_query.executeStep()) {
        out.begin_object();
        write_record_members(out, entry_query, shape);
        out.key("invoice_paid");
        out.boolean(entry_query.getColumn(status_column).getString() == "paid");
        const SQLite::Column entry_id = entry_query.getColumn(id_column);
        lines.write_members(out, std::string_view(entry_id.getText(),
                                                  static_cast<std::size_t>(entry_id.getBytes())));
        out.end_object();
    }
    out.end_array();
    return body;
}

boost::json::object LedgerStore::trial_balance() const {
    Connection db = database_.connect();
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
        const std::int64_t balance = debit - credit;
        total_debit += debit;
        total_credit += credit;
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
        classification.append_to(record);
        rows.push_back({std::move(record), classification.closing_sort_key, code});
    }
    std::sort(rows.begin(), rows.end(), [](const AccountRow& left, const AccountRow& right) {
        return std::tie(left.sort_key, left.code) < std::tie(right.sort_key, right.code);
    });

    SQLite::Statement count_query(db, "SELECT COUNT(*) FROM invoices");
    count_query.executeStep();
    const std::int64_t invoice_count = count_query.getColumn(0).getInt64();

    boost::json::array accounts;
    for (auto& row : rows) accounts.push_back(std::move(row.record));
    return {{"accounts", std::move(accounts)},
            {"invoice_count", invoice_count},
            {"total_debit_cents", total_debit},
            {"total_credit_cents", total_credit},
            {"is_balanced", total_debit == total_credit},
            {"receivables_cents", receivables},
            {"payables_cents", payables}};
}

boost::json::object LedgerStore::profit_and_loss() const {
    Connection db = database_.connect();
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
        const std::int64_t amount = is_revenue ? credit - debit : debit - credit;
        (is_revenue ? revenue : expense) += amount;
        const std::string first_date = query.getColumn(5).getString();
        const std::string last_date = query.getColumn(6).getString();
        if (!period_start || first_date < *period_start) period_start = first_date;
        if (!period_end || last_date > *period_end) period_end = last_date;
        accounts.push_back(boost::json::object{{"code", query.getColumn(0).getString()},
                                               {"name", query.getColumn(1).getString()},
                                               {"category", category},
                                               {"debit_cents", debit},
                                               {"credit_cents", credit},
                                               {"amount_cents", amount}});
    }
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
    if (month_count < MIN_DASHBOARD_MONTHS || month_count > MAX_DASHBOARD_MONTHS) {
        throw AccountingError("Der Auswertungszeitraum muss zwischen 1 und 60 Monaten liegen.");
    }
    const CalendarDate reference =
        reference_date ? *reference_date : *parse_iso_date(local_date(database_.clock().now()));

    // Months as a running index (year × 12 + month − 1), oldest first.
    const int last_index = reference.year * MONTHS_PER_YEAR + reference.month - 1;
    const int first_index = last_index - month_count + 1;
    struct Month {
        std::string key;
        std::string label;
        std::int64_t income = 0;
        std::int64_t expense = 0;
    };
    std::vector<Month> months;
    std::map<std::string, std::size_t> month_position;
    for (int index = first_index; index <= last_index; ++index) {
        const int year = index / MONTHS_PER_YEAR;
        const int month = index % MONTHS_PER_YEAR + 1;
        month_position.emplace(month_key(year, month), months.size());
        months.push_back({month_key(year, month), month_label(year, month)});
    }

    Connection db = database_.connect();
    SQLite::Statement query(db, ledger_sql::MONTHLY_RESULTS);
    query.bind(1, months.front().key);
    query.bind(2, months.back().key);
    while (query.executeStep()) {
        const auto position = month_position.find(query.getColumn(0).getString());
        if (position == month_position.end()) continue;
        Month& month = months[position->second];
        const std::int64_t debit = query.getColumn(2).getInt64();
        const std::int64_t credit = query.getColumn(3).getInt64();
        if (query.getColumn(1).getString() == "REVENUE") {
            month.income += credit - debit;
        } else {
            month.expense += debit - credit;
        }
    }

    boost::json::array month_records;
    std::int64_t income = 0;
    std::int64_t expense = 0;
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
