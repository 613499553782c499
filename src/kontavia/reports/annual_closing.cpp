/*
 * Computes a fiscal year's closing from ledger sums and carries it to JSON text and back.
 * draft_annual_closing builds the rows, totals and year list, finalized_closing stamps that draft,
 * and serialize_closing_snapshot writes it through closing_to_json. On the way back
 * parse_closing_snapshot hands the JSON to read_closing, where a SnapshotReader gathers failures
 * in one flag, so a damaged text gives nullopt and not a half-filled record. Writer and reader
 * repeat the same member names, so renaming one side alone makes snapshots unreadable.
 */
#include "kontavia/reports/annual_closing.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <tuple>

#include "kontavia/core/dates.h"
#include "kontavia/core/json.h"

namespace kontavia {

namespace {

// Compared exactly with AccountSums::category. An account of another category yields no profit and
// loss row but still counts in the year's debit and credit totals.
constexpr std::string_view REVENUE_CATEGORY = "REVENUE";
constexpr std::string_view EXPENSE_CATEGORY = "EXPENSE";
constexpr std::size_t YEAR_DIGITS = 4;

// The sign of debit minus credit moves into balance_side and balance_cents keeps the size: debit
// 10000 and credit 25000 give -15000, stored as 15000 on "Haben". A difference of zero counts as
// "Soll".
ClosingBalanceRow balance_row(const AccountSums& sums) {
    const std::int64_t difference = sums.debit_cents - sums.credit_cents;
    return ClosingBalanceRow{sums.code,
                             sums.name,
                             sums.category,
                             sums.debit_cents,
                             sums.credit_cents,
                             difference < 0 ? -difference : difference,
                             difference >= 0 ? "Soll" : "Haben",
                             classify_closing_account(sums.code, sums.category)};
}

std::vector<ClosingBalanceRow> balance_rows(const std::vector<AccountSums>& accounts) {
    std::vector<ClosingBalanceRow> rows;
    for (const AccountSums& sums : accounts) {
        // Accounts without movement are left out, while one with equal, non-zero sums stays as a
        // row with balance 0.
        if (sums.debit_cents == 0 && sums.credit_cents == 0) continue;
        rows.push_back(balance_row(sums));
    }
    // std::sort does not keep equal elements in input order, so the code breaks ties between equal
    // sort keys. With distinct codes the row order, and so the serialized text, does not depend on
    // the order in which the accounts arrive.
    std::sort(rows.begin(), rows.end(), [](const auto& left, const auto& right) {
        return std::tie(left.classification.closing_sort_key, left.code) <
               std::tie(right.classification.closing_sort_key, right.code);
    });
    return rows;
}

std::vector<ClosingProfitLossRow> profit_loss_rows(const std::vector<AccountSums>& accounts) {
    std::vector<ClosingProfitLossRow> rows;
    for (const AccountSums& sums : accounts) {
        const bool revenue = sums.category == REVENUE_CATEGORY;
        if (!revenue && sums.category != EXPENSE_CATEGORY) continue;
        if (sums.debit_cents == 0 && sums.credit_cents == 0) continue;
        // The amount counts in the category's usual direction and goes negative when the other
        // side outweighs it: revenue with credit 5000 and debit 8000 gives -3000.
        rows.push_back({sums.code, sums.name, sums.category, sums.debit_cents, sums.credit_cents,
                        revenue ? sums.credit_cents - sums.debit_cents
                                : sums.debit_cents - sums.credit_cents});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& left, const auto& right) {
        // false sorts before true, so revenue comes first. std::cref makes make_tuple hold a
        // reference to the code and spares a string copy in each comparison.
        return std::make_tuple(left.category != REVENUE_CATEGORY, std::cref(left.code)) <
               std::make_tuple(right.category != REVENUE_CATEGORY, std::cref(right.code));
    });
    return rows;
}

std::vector<int> years_newest_first(const std::vector<std::string>& prefixes) {
    std::vector<int> years;
    for (const std::string& prefix : prefixes) {
        if (prefix.size() != YEAR_DIGITS) continue;
        int year = 0;
        const auto [end, error] =
            std::from_chars(prefix.data(), prefix.data() + prefix.size(), year);
        // from_chars stops at the first foreign character, so "20x5" parses as 20 and is caught by
        // the end check. "-123" has four characters and parses whole, hence the separate test for
        // the minus.
        if (error != std::errc() || end != prefix.data() + prefix.size() || prefix[0] == '-') {
            continue;
        }
        years.push_back(year);
    }
    // std::unique removes only adjacent duplicates, so the sort must come first: 2024, 2025, 2024
    // becomes 2025, 2024.
    std::sort(years.begin(), years.end(), std::greater<>());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

boost::json::value optional_text(const std::optional<std::string>& text) {
    return text ? boost::json::value(*text) : boost::json::value(nullptr);
}

boost::json::object balance_row_to_json(const ClosingBalanceRow& row) {
    boost::json::object record{{"code", row.code},
                               {"name", row.name},
                               {"category", row.category},
                               {"debit_cents", row.debit_cents},
                               {"credit_cents", row.credit_cents},
                               {"balance_cents", row.balance_cents},
                               {"balance_side", row.balance_side}};
    // The classification goes into the row object itself, not into a nested one;
    // read_classification looks for its members at that same level.
    row.classification.append_to(record);
    return record;
}

boost::json::object profit_loss_row_to_json(const ClosingProfitLossRow& row) {
    return {{"code", row.code},
            {"name", row.name},
            {"category", row.category},
            {"debit_cents", row.debit_cents},
            {"credit_cents", row.credit_cents},
            {"amount_cents", row.amount_cents}};
}

// Reads the members of one stored object; any missing member or wrong kind marks it damaged.
class SnapshotReader {
  public:
    // Keeps a pointer into `value`, which must outlive the reader. A value that is no object
    // leaves the pointer null and the reader damaged from the start.
    explicit SnapshotReader(const boost::json::value& value)
        : object_(value.if_object()), ok_(object_ != nullptr) {}

    bool ok() const { return ok_; }

    // Once the reader is damaged this gives nullptr without touching object_, so a null object_ is
    // not dereferenced. The typed readers below then return a default, which lets callers read on
    // and check ok() once at the end.
    const boost::json::value* member(std::string_view key) {
        if (!ok_) return nullptr;
        const boost::json::value* found = object_->if_contains(key);
        if (!found) ok_ = false;
        return found;
    }
    std::string text(std::string_view key) {
        const boost::json::value* found = member(key);
        if (found && found->is_string()) return std::string(found->get_string());
        ok_ = false;
        return {};
    }
    std::optional<std::string> text_or_null(std::string_view key) {
        // A missing member still counts as damage; only an explicit null gives nullopt with ok()
        // unchanged.
        const boost::json::value* found = member(key);
        if (found && found->is_null()) return std::nullopt;
        if (found && found->is_string()) return std::string(found->get_string());
        ok_ = false;
        return std::nullopt;
    }
    std::int64_t integer(std::string_view key) {
        const boost::json::value* found = member(key);
        // Accepts only a value held as int64: a double such as 5.0 or a uint64 marks the object
        // damaged.
        if (found && found->is_int64()) return found->get_int64();
        ok_ = false;
        return 0;
    }
    bool flag(std::string_view key) {
        const boost::json::value* found = member(key);
        if (found && found->is_bool()) return found->get_bool();
        ok_ = false;
        return false;
    }
    // Calls `read_item` with a reader for every element of the array member `key`.
    template <typename ReadItem>
    void each(std::string_view key, ReadItem&& read_item) {
        const boost::json::value* found = member(key);
        if (!found || !found->is_array()) {
            ok_ = false;
            return;
        }
        for (const boost::json::value& item : found->get_array()) {
            if (!ok_) return;
            read_item(item);
        }
    }
    // Failure sticks: a later true condition cannot restore ok_.
    void require(bool condition) { ok_ = ok_ && condition; }

  private:
    // Declared before ok_, because members are initialised in declaration order and ok_ is
    // computed from object_.
    const boost::json::object* object_;
    bool ok_;
};

// The cast runs even for a refused year, so the result means nothing until ok() has been checked,
// as read_closing does before it returns.
int narrow_year(std::int64_t year, SnapshotReader& reader) {
    reader.require(year >= 0 && year <= std::numeric_limits<int>::max());
    return static_cast<int>(year);
}

ClosingClassification read_classification(SnapshotReader& reader) {
    ClosingClassification classification;
    classification.closing_statement = reader.text("closing_statement");
    classification.closing_statement_label = reader.text("closing_statement_label");
    classification.closing_side = reader.text("closing_side");
    classification.closing_side_label = reader.text("closing_side_label");
    classification.closing_group = reader.text("closing_group");
    // Read at full width and checked before narrowing, so a stored 3000000000 marks damage and
    // does not pass as a wrapped int.
    const std::int64_t order = reader.integer("closing_group_order");
    reader.require(order >= std::numeric_limits<int>::min() &&
                   order <= std::numeric_limits<int>::max());
    classification.closing_group_order = static_cast<int>(order);
    classification.closing_category_label = reader.text("closing_category_label");
    classification.closing_sort_key = reader.integer("closing_sort_key");
    return classification;
}

// Fills the record member by member and decides at the end. Figures are taken as stored, with no
// recomputation, and unknown members are ignored. Each member read here is required, so adding one
// makes snapshots stored without it read as nullopt.
std::optional<AnnualClosing> read_closing(const boost::json::value& value) {
    SnapshotReader reader(value);
    AnnualClosing closing;
    closing.year = narrow_year(reader.integer("year"), reader);
    closing.period_start = reader.text("period_start");
    closing.period_end = reader.text("period_end");
    closing.entry_count = reader.integer("entry_count");
    closing.invoice_count = reader.integer("invoice_count");
    closing.first_entry_date = reader.text_or_null("first_entry_date");
    closing.last_entry_date = reader.text_or_null("last_entry_date");
    closing.total_debit_cents = reader.integer("total_debit_cents");
    closing.total_credit_cents = reader.integer("total_credit_cents");
    closing.is_balanced = reader.flag("is_balanced");
    closing.has_entries = reader.flag("has_entries");
    reader.each("accounts", [&](const boost::json::value& item) {
        // Each row gets its own reader, since its members belong to the item object. The row's
        // outcome has to be passed to the outer reader below, or a damaged row would slip in with
        // default values.
        SnapshotReader row_reader(item);
        ClosingBalanceRow row;
        row.code = row_reader.text("code");
        row.name = row_reader.text("name");
        row.category = row_reader.text("category");
        row.debit_cents = row_reader.integer("debit_cents");
        row.credit_cents = row_reader.integer("credit_cents");
        row.balance_cents = row_reader.integer("balance_cents");
        row.balance_side = row_reader.text("balance_side");
        row.classification = read_classification(row_reader);
        reader.require(row_reader.ok());
        closing.accounts.push_back(std::move(row));
    });
    reader.each("profit_loss_accounts", [&](const boost::json::value& item) {
        SnapshotReader row_reader(item);
        ClosingProfitLossRow row;
        row.code = row_reader.text("code");
        row.name = row_reader.text("name");
        row.category = row_reader.text("category");
        row.debit_cents = row_reader.integer("debit_cents");
        row.credit_cents = row_reader.integer("credit_cents");
        row.amount_cents = row_reader.integer("amount_cents");
        reader.require(row_reader.ok());
        closing.profit_loss_accounts.push_back(std::move(row));
    });
    closing.revenue_cents = reader.integer("revenue_cents");
    closing.expense_cents = reader.integer("expense_cents");
    closing.result_cents = reader.integer("result_cents");
    reader.each("available_years", [&](const boost::json::value& item) {
        // require records the failure but does not leave the lambda, so the kind is tested again
        // before get_int64 is called.
        reader.require(item.is_int64());
        if (item.is_int64())
            closing.available_years.push_back(narrow_year(item.get_int64(), reader));
    });
    reader.each("manual_review_items", [&](const boost::json::value& item) {
        reader.require(item.is_string());
        if (item.is_string()) closing.manual_review_items.emplace_back(item.get_string());
    });
    closing.document_status = reader.text("document_status");
    closing.is_period_locked = reader.flag("is_period_locked");
    closing.finalized_at = reader.text_or_null("finalized_at");
    closing.finalized_by_user_id = reader.text_or_null("finalized_by_user_id");
    closing.finalized_by_name = reader.text("finalized_by_name");
    closing.snapshot_sha256 = reader.text("snapshot_sha256");
    if (!reader.ok()) return std::nullopt;
    return closing;
}

}  // namespace

std::string closing_period_start(int year) { return format_iso_date({year, 1, 1}); }

std::string closing_period_end(int year) {
    constexpr int DECEMBER = 12;
    constexpr int LAST_DAY = 31;
    return format_iso_date({year, DECEMBER, LAST_DAY});
}

AnnualClosing draft_annual_closing(const ClosingLedgerSums& sums) {
    AnnualClosing closing;
    closing.year = sums.year;
    closing.period_start = closing_period_start(sums.year);
    closing.period_end = closing_period_end(sums.year);
    closing.entry_count = sums.entry_count;
    closing.invoice_count = sums.invoice_count;
    closing.first_entry_date = sums.first_entry_date;
    closing.last_entry_date = sums.last_entry_date;
    // Totals cover the year's lines in all categories, while the balance rows further down come
    // from the cumulative sums. With earlier years in the ledger, those rows need not add up to
    // these totals.
    for (const AccountSums& account : sums.year_accounts) {
        closing.total_debit_cents += account.debit_cents;
        closing.total_credit_cents += account.credit_cents;
    }
    // A year without lines is balanced too, 0 against 0; has_entries tells that case apart.
    closing.is_balanced = closing.total_debit_cents == closing.total_credit_cents;
    closing.has_entries = sums.entry_count > 0;
    closing.accounts = balance_rows(sums.cumulative_accounts);
    closing.profit_loss_accounts = profit_loss_rows(sums.year_accounts);
    // The conditional picks the field to add to. The rows hold just two categories, so whatever is
    // not revenue is expense. Revenue 100000 and expense 30000 give a result of 70000; a negative
    // result is a loss.
    for (const ClosingProfitLossRow& row : closing.profit_loss_accounts) {
        (row.category == REVENUE_CATEGORY ? closing.revenue_cents : closing.expense_cents) +=
            row.amount_cents;
    }
    closing.result_cents = closing.revenue_cents - closing.expense_cents;
    closing.available_years = years_newest_first(sums.entry_year_prefixes);
    closing.manual_review_items.assign(std::begin(MANUAL_REVIEW_ITEMS),
                                       std::end(MANUAL_REVIEW_ITEMS));
    return closing;
}

AnnualClosing finalized_closing(AnnualClosing draft, std::string finalized_at, std::string user_id,
                                std::string user_name) {
    draft.document_status = DOCUMENT_STATUS_FINALIZED;
    draft.is_period_locked = true;
    draft.finalized_at = std::move(finalized_at);
    draft.finalized_by_user_id = std::move(user_id);
    draft.finalized_by_name = std::move(user_name);
    // The hash is taken over the serialized text, which does not exist yet at this point.
    draft.snapshot_sha256.clear();
    return draft;
}

boost::json::object closing_to_json(const AnnualClosing& closing) {
    boost::json::array accounts;
    for (const ClosingBalanceRow& row : closing.accounts) {
        accounts.push_back(balance_row_to_json(row));
    }
    boost::json::array profit_loss;
    for (const ClosingProfitLossRow& row : closing.profit_loss_accounts) {
        profit_loss.push_back(profit_loss_row_to_json(row));
    }
    boost::json::array years(closing.available_years.begin(), closing.available_years.end());
    boost::json::array review_items;
    for (const std::string& item : closing.manual_review_items) review_items.emplace_back(item);
    return {{"year", closing.year},
            {"period_start", closing.period_start},
            {"period_end", closing.period_end},
            {"entry_count", closing.entry_count},
            {"invoice_count", closing.invoice_count},
            {"first_entry_date", optional_text(closing.first_entry_date)},
            {"last_entry_date", optional_text(closing.last_entry_date)},
            {"total_debit_cents", closing.total_debit_cents},
            {"total_credit_cents", closing.total_credit_cents},
            {"is_balanced", closing.is_balanced},
            {"has_entries", closing.has_entries},
            {"accounts", std::move(accounts)},
            {"profit_loss_accounts", std::move(profit_loss)},
            {"revenue_cents", closing.revenue_cents},
            {"expense_cents", closing.expense_cents},
            {"result_cents", closing.result_cents},
            {"available_years", std::move(years)},
            {"manual_review_items", std::move(review_items)},
            {"document_status", closing.document_status},
            {"is_period_locked", closing.is_period_locked},
            {"finalized_at", optional_text(closing.finalized_at)},
            {"finalized_by_user_id", optional_text(closing.finalized_by_user_id)},
            {"finalized_by_name", closing.finalized_by_name},
            {"snapshot_sha256", closing.snapshot_sha256}};
}

std::string serialize_closing_snapshot(const AnnualClosing& closing) {
    boost::json::object record = closing_to_json(closing);
    // A text cannot contain its own hash. Blanking the member lets a record whose checksum has
    // since been filled in serialize to the same bytes as before, so the hash can be recomputed
    // and compared.
    record["snapshot_sha256"] = "";
    return write_json_compact_sorted(record);
}

std::optional<AnnualClosing> parse_closing_snapshot(std::string_view text) {
    const std::optional<boost::json::value> value = parse_json_text(text);
    if (!value) return std::nullopt;
    return read_closing(*value);
}

}  // namespace kontavia
