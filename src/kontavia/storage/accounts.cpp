/*
 * Reads the chart of accounts from the accounts table, either as the full list in code order or as
 * one record by code, and adds account names to ledger lines. The list opens its own connection,
 * while the lookup and the decoration run on the connection the caller passes in.
 */
#include "kontavia/core/errors.h"
#include "kontavia/storage/ledger_store.h"
#include "kontavia/storage/row.h"

namespace kontavia {

namespace {
constexpr const char* ACCOUNT_COLUMNS =
    "SELECT code, name, category, selectable, usage, allowed_tax_rate FROM accounts ";
}

boost::json::array LedgerStore::list_accounts() const {
    Connection db = database_.connect();
    SQLite::Statement query(db, std::string(ACCOUNT_COLUMNS) + "ORDER BY code");
    return rows_to_array(query);
}

boost::json::object get_account(SQLite::Database& db, std::string_view code) {
    static const std::string BY_CODE = std::string(ACCOUNT_COLUMNS) + "WHERE code = ?";
    const ReusedStatement query(db, BY_CODE);
    query->bind(1, std::string(code));
    auto account = first_row(*query);
    if (!account) throw AccountingError("Das gewählte Gegenkonto existiert nicht.");
    return std::move(*account);
}

boost::json::array decorate_lines(SQLite::Database& db, const boost::json::array& lines) {
    boost::json::array decorated;
    decorated.reserve(lines.size());
    for (const auto& line : lines) {
        // Works on a copy, so the caller's lines stay unchanged. One unknown account code makes
        // get_account throw and no partial result is returned.
        boost::json::object record = line.as_object();
        const auto account = get_account(db, record.at("account_code").as_string());
        record["account_name"] = account.at("name");
        decorated.push_back(std::move(record));
    }
    return decorated;
}

}  // namespace kontavia
