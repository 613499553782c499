/*
 * Adds accounts to the chart, reads the chart for the booking rules and lists the built-in
 * catalogue with each account's place in chart, closing and BWA. Both ways of adding share the
 * same lookup and insert helpers. add_account() opens its own transaction and writes the change
 * log, while ensure_catalogue_account_in_chart() works inside the caller's transaction, so its
 * insert stands or falls with the caller's booking.
 */
#include "kontavia/storage/chart_of_accounts.h"

#include <set>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/core/errors.h"
#include "kontavia/reports/bwa.h"
#include "kontavia/reports/closing_structure.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/statement_binding.h"

namespace kontavia {

namespace {

constexpr const char* INSERT_ACCOUNT =
    "INSERT INTO accounts (code, name, category, selectable, usage, allowed_tax_rate) "
    "VALUES (?, ?, ?, ?, ?, ?)";

// The fields of an account that the change log follows.
constexpr const char* SELECT_LOGGED_ACCOUNT =
    "SELECT code, name, category, selectable, usage, allowed_tax_rate FROM accounts "
    "WHERE code = ?";

void insert_account(SQLite::Database& db, const ChartAccount& account) {
    SQLite::Statement insert(db, INSERT_ACCOUNT);
    insert.bind(1, account.code);
    insert.bind(2, account.name);
    insert.bind(3, account.category);
    insert.bind(4, account.selectable ? 1 : 0);
    insert.bind(5, account.usage);
    bind_optional(insert, 6, account.allowed_tax_rate);
    insert.exec();
}

bool chart_holds(SQLite::Database& db, std::string_view code) {
    SQLite::Statement query(db, "SELECT 1 FROM accounts WHERE code = ?");
    query.bind(1, std::string(code));
    return query.executeStep();
}

// Searches the sections line by line; an unknown key gives an empty label.
std::string_view bwa_line_label(std::string_view key) {
    for (const BwaSection& section : BWA_SECTIONS) {
        for (const BwaLine& line : section.lines) {
            if (line.key == key) return line.label;
        }
    }
    return {};
}

}  // namespace

bool ensure_catalogue_account_in_chart(SQLite::Database& db, std::string_view code) {
    // An account already in the chart is left as it stands, even if its name or tax rate differs
    // from the catalogue. Repeated calls for the same code insert nothing more.
    if (chart_holds(db, code)) return true;
    const auto account = catalogue_chart_account(code);
    if (!account) return false;
    insert_account(db, *account);
    return true;
}

// The transparent comparison std::less<> lets callers look up a code by string_view without
// building a string.
std::map<std::string, BookingAccount, std::less<>> read_chart(SQLite::Database& db) {
    std::map<std::string, BookingAccount, std::less<>> chart;
    SQLite::Statement query(db,
                            "SELECT code, category, selectable, allowed_tax_rate FROM accounts");
    while (query.executeStep()) {
        BookingAccount account{query.getColumn(0).getString(), query.getColumn(1).getString(),
                               query.getColumn(2).getInt() != 0, std::nullopt};
        // getInt() would return 0 for NULL, so the check keeps "no fixed rate" apart from a rate
        // of 0.
        if (!query.getColumn(3).isNull()) account.allowed_tax_rate = query.getColumn(3).getInt();
        // The key is a separate copy because the account moves into the map together with its own
        // code.
        std::string code = account.code;
        chart.emplace(std::move(code), std::move(account));
    }
    return chart;
}

boost::json::object AccountsStore::add_account(const ChartAccount& account,
                                               const std::optional<std::string>& acting_user_id) {
    Connection db = database_.connect();
    // IMMEDIATE takes the write lock before the lookup, so no other connection can insert the same
    // code between check and insert. The exception below leaves the transaction uncommitted, and
    // its destructor rolls it back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (chart_holds(db, account.code)) {
        throw AccountingError("Das Konto " + account.code + " ist bereits im Kontenplan.");
    }
    insert_account(db, account);
    ChangeLogWriter log(db, database_.clock(), acting_user_id);
    // The empty first state makes this a creation in the log. The snapshot has to follow the
    // insert, since it reads the new row.
    log.record(ChangeLogEntity::ACCOUNT, account.code, {},
               log.snapshot(SELECT_LOGGED_ACCOUNT, account.code));
    transaction.commit();
    return account.to_json();
}

boost::json::array AccountsStore::catalogue() const {
    std::set<std::string, std::less<>> chart_codes;
    {
        // The inner block ends the statement and the connection before the records are built,
        // which needs only the collected codes.
        Connection db = database_.connect();
        SQLite::Statement query(db, "SELECT code FROM accounts");
        while (query.executeStep()) chart_codes.insert(query.getColumn(0).getString());
    }
    boost::json::array records;
    for (const CatalogueAccount& entry : account_catalogue()) {
        // Dereferenced below without a check: catalogue_chart_account() must know every code that
        // account_catalogue() lists.
        const auto account = catalogue_chart_account(entry.code);
        boost::json::object record = account->to_json();
        record["in_chart"] = chart_codes.contains(entry.code);
        const ClosingClassification closing = classify_closing_account(entry.code, entry.category);
        record["closing_statement"] = closing.closing_statement;
        record["closing_group"] = closing.closing_group;
        record["closing_group_order"] = closing.closing_group_order;
        if (entry.category == "REVENUE" || entry.category == "EXPENSE") {
            const std::string_view row =
                classify_bwa_account(entry.code, entry.name, entry.category);
            record["bwa_row"] = row;
            record["bwa_row_label"] = bwa_line_label(row);
        } else {
            // Balance-sheet accounts get explicit nulls, so every record has the same keys.
            record["bwa_row"] = nullptr;
            record["bwa_row_label"] = nullptr;
        }
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace kontavia
