// BankStore (bank_store.h): bank accounts, statement imports and their transactions.
#include <algorithm>
#include <string_view>

#include "kontavia/core/iban.h"
#include "kontavia/bank/statement_checks.h"
#include "kontavia/bank/statement_file.h"
#include "kontavia/bank/transaction_identity.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/acting_user.h"
#include "kontavia/storage/bank_rows.h"
#include "kontavia/storage/bank_store.h"
#include "kontavia/storage/chart_of_accounts.h"

namespace kontavia {
namespace {

// Without a requested ledger account, choose_ledger_account tries this one first and the next one
// second; after both are taken the user has to name one.
constexpr std::string_view FIRST_BANK_LEDGER_ACCOUNT = "1200";
constexpr std::string_view SECOND_BANK_LEDGER_ACCOUNT = "1210";
// SKR03 keeps the bank accounts in 1200 to 1299.
constexpr std::string_view LOWEST_BANK_LEDGER_ACCOUNT = "1200";
// Both bounds are inclusive.
constexpr std::string_view HIGHEST_BANK_LEDGER_ACCOUNT = "1299";

// Ends without WHERE or ORDER BY so that the fragments below can be appended. account_of reads the
// columns by position, and the inner join leaves out a bank account whose ledger account is
// missing from the chart.
constexpr std::string_view SELECT_ACCOUNTS = R"sql(
SELECT b.id, b.iban, b.name, b.ledger_account_code, a.name, b.currency, b.created_at,
       (SELECT COUNT(*) FROM bank_transactions t WHERE t.bank_account_id = b.id),
       (SELECT COUNT(*) FROM bank_transactions t WHERE t.bank_account_id = b.id AND t.status = 'open')
FROM bank_accounts b JOIN accounts a ON a.code = b.ledger_account_code)sql";

// The leading space in these fragments matters, since they are appended directly to the last word
// of SELECT_ACCOUNTS.
constexpr std::string_view ORDER_ACCOUNTS = " ORDER BY b.ledger_account_code";
constexpr std::string_view WHERE_ACCOUNT_ID = " WHERE b.id = ?";
constexpr std::string_view WHERE_ACCOUNT_IBAN = " WHERE b.iban = ?";

// Together with the write lock in create_bank_account, this keeps each ledger account with a
// single bank account.
constexpr std::string_view SELECT_LEDGER_ACCOUNT_IN_USE =
    "SELECT 1 FROM bank_accounts WHERE ledger_account_code = ?";
constexpr std::string_view SELECT_CHART_ACCOUNT = "SELECT category FROM accounts WHERE code = ?";
// The currency is fixed in the text, so seven columns take only six parameters and created_at is
// parameter 6.
constexpr std::string_view INSERT_BANK_ACCOUNT = R"sql(
INSERT INTO bank_accounts (id, iban, name, ledger_account_code, currency, created_by_user_id, created_at)
VALUES (?, ?, ?, ?, 'EUR', ?, ?))sql";

// The counts start at 0 because they are known only after the transactions have been inserted;
// UPDATE_IMPORT_COUNTS fills them in before the commit.
constexpr std::string_view INSERT_IMPORT = R"sql(
INSERT INTO bank_statement_imports (id, bank_account_id, filename, source_format, sha256,
    statement_count, new_count, known_count, imported_by_user_id, imported_at)
VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?))sql";
constexpr std::string_view UPDATE_IMPORT_COUNTS =
    "UPDATE bank_statement_imports SET new_count = ?, known_count = ? WHERE id = ?";
// Parameters 1 to 4 and 22 are bound in read_and_store, 5 to 21 in bind_transaction. status is not
// listed and takes the table's default. A transaction whose identity the account already has is
// skipped without an error, and the row count of the insert reveals it; its stored status and data
// stay as they are.
constexpr std::string_view INSERT_TRANSACTION = R"sql(
INSERT INTO bank_transactions (id, bank_account_id, import_id, identity, booking_date, value_date,
    amount_cents, currency, reversal, counterparty_name, counterparty_iban, counterparty_bic,
    ultimate_counterparty_name, remittance_text, end_to_end_reference, mandate_reference,
    creditor_id, customer_reference, bank_reference, transaction_code, booking_text, created_at)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
ON CONFLICT (bank_account_id, identity) DO NOTHING)sql";
// The preview's counterpart to the conflict clause above: it must test the same pair of columns,
// or preview and import would count differently.
constexpr std::string_view SELECT_KNOWN_IDENTITY =
    "SELECT 1 FROM bank_transactions WHERE bank_account_id = ? AND identity = ?";

// A NULL parameter switches its filter off, so one text serves all four combinations. rowid
// settles the order within a booking date; without it, rows of the same day could repeat or go
// missing between pages. transaction_of depends on the column order.
constexpr std::string_view SELECT_TRANSACTIONS = R"sql(
SELECT id, bank_account_id, import_id, status, booking_date, value_date, amount_cents, currency,
       reversal, counterparty_name, counterparty_iban, counterparty_bic, ultimate_counterparty_name,
       remittance_text, end_to_end_reference, mandate_reference, creditor_id, customer_reference,
       bank_reference, transaction_code, booking_text, created_at
FROM bank_transactions
WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR bank_account_id = ?2)
ORDER BY booking_date DESC, rowid DESC
LIMIT ?3 OFFSET ?4)sql";
// The condition must stay the same as in SELECT_TRANSACTIONS, since the total is shown for the
// same filter.
constexpr std::string_view COUNT_TRANSACTIONS = R"sql(
SELECT COUNT(*) FROM bank_transactions
WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR bank_account_id = ?2))sql";

// Expects a row of SELECT_ACCOUNTS and reads it by position.
BankAccount account_of(SQLite::Statement& row) {
    BankAccount account;
    account.id = row.getColumn(0).getString();
    account.iban = row.getColumn(1).getString();
    account.name = row.getColumn(2).getString();
    account.ledger_account_code = row.getColumn(3).getString();
    account.ledger_account_name = row.getColumn(4).getString();
    account.currency = row.getColumn(5).getString();
    account.created_at = row.getColumn(6).getString();
    account.transaction_count = row.getColumn(7).getInt64();
    account.open_count = row.getColumn(8).getInt64();
    return account;
}

// `where` becomes part of the SQL text and must contain exactly one placeholder, so it has to be
// one of the constants above; whatever comes from outside belongs in `value`, which is bound.
std::optional<BankAccount> find_account(SQLite::Database& db, std::string_view where,
                                        const std::string& value) {
    SQLite::Statement select(db, std::string(SELECT_ACCOUNTS) + std::string(where));
    select.bind(1, value);
    if (!select.executeStep()) return std::nullopt;
    return account_of(select);
}

// The query needs one placeholder; whether there is a first row is the whole answer, and its
// content is ignored.
bool exists(SQLite::Database& db, std::string_view sql, const std::string& value) {
    SQLite::Statement select(db, std::string(sql));
    select.bind(1, value);
    return select.executeStep();
}

// The ledger account the new bank account books on; a catalogue account joins the chart.
std::string choose_ledger_account(SQLite::Database& db,
                                  const std::optional<std::string>& requested) {
    if (!requested) {
        for (std::string_view code : {FIRST_BANK_LEDGER_ACCOUNT, SECOND_BANK_LEDGER_ACCOUNT}) {
            if (!exists(db, SELECT_LEDGER_ACCOUNT_IN_USE, std::string(code))) {
                // Calls itself with the code found, so that a default account passes the same
                // checks as a requested one. It goes only one level deep, because `requested` is
                // then set.
                return choose_ledger_account(db, std::string(code));
            }
        }
        throw AccountingError(
            "Die Sachkonten 1200 und 1210 gehören schon zu Bankkonten. Bitte das Sachkonto des "
            "neuen Bankkontos angeben (1200 bis 1299).");
    }
    const std::string& code = *requested;
    if (code < LOWEST_BANK_LEDGER_ACCOUNT || code > HIGHEST_BANK_LEDGER_ACCOUNT) {
        throw AccountingError(
            "Als Sachkonto eines Bankkontos sind die Konten 1200 bis 1299 zulässig.");
    }
    // Also tested for the default codes, which arrive here through the call above; the answer is
    // the same there, since the write lock is held.
    if (exists(db, SELECT_LEDGER_ACCOUNT_IN_USE, code)) {
        throw AccountingError("Das Sachkonto " + code +
                              " gehört schon zu einem anderen Bankkonto.");
    }
    SQLite::Statement chart(db, std::string(SELECT_CHART_ACCOUNT));
    chart.bind(1, code);
    if (chart.executeStep()) {
        // An account already in the chart may have been set up as something else, and a bank
        // balance has to be kept on an asset account.
        if (chart.getColumn(0).getString() != "ASSET") {
            throw AccountingError("Das Sachkonto " + code + " ist kein Aktivkonto.");
        }
        return code;
    }
    // Reached only when the chart lacks the account. The addition belongs to the caller's
    // transaction and disappears if creating the bank account fails later.
    if (!ensure_catalogue_account_in_chart(db, code)) {
        throw AccountingError("Das Sachkonto " + code +
                              " steht weder im Kontenplan noch im SKR03-Katalog. Bitte zuerst das "
                              "Konto anlegen.");
    }
    return code;
}

// The file names an account that has no bank account here; a German account number that could
// not be turned into an IBAN is named as what it is.
std::string no_account_message(const std::string& iban) {
    // Picks the wording by validity: text that is not a valid IBAN is called an account number, so
    // the user is not sent looking for an IBAN the file does not contain.
    const std::string what = is_valid_iban(iban) ? "die IBAN " : "das Konto ";
    return "Für " + what + iban +
           " des Kontoauszugs ist kein Bankkonto angelegt. Bitte zuerst das Bankkonto anlegen.";
}

// The account the statement is imported into, checked against the file's IBAN.
BankAccount account_for(SQLite::Database& db, const std::optional<std::string>& requested_id,
                        std::string_view file_iban) {
    const std::string iban(file_iban);
    // Without a chosen account the IBAN in the file is the only clue, so a file without one cannot
    // be assigned.
    if (!requested_id) {
        if (iban.empty()) {
            throw AccountingError("Die Datei nennt keine IBAN. Bitte das Bankkonto auswählen.");
        }
        if (auto account = find_account(db, WHERE_ACCOUNT_IBAN, iban)) return *account;
        throw AccountingError(no_account_message(iban));
    }
    auto account = find_account(db, WHERE_ACCOUNT_ID, *requested_id);
    if (!account) throw InvoiceNotFoundError("Das Bankkonto wurde nicht gefunden.");
    // A file that names no IBAN is accepted for the chosen account as it stands. If it names a
    // different one, the import stops even though the user chose the account explicitly, so that
    // transactions do not end up under the wrong bank account.
    if (!iban.empty() && iban != account->iban) {
        // Looked up only to give a more helpful message: when the file belongs to another known
        // account, that account is named; otherwise the user is told to create one.
        if (auto other = find_account(db, WHERE_ACCOUNT_IBAN, iban)) {
            throw AccountingError("Der Kontoauszug gehört zum Bankkonto \"" + other->name +
                                  "\" (IBAN " + iban + "), nicht zu \"" + account->name + "\".");
        }
        throw AccountingError(no_account_message(iban));
    }
    return *account;
}

// Covers parameters 5 to 21 of INSERT_TRANSACTION, the fields that come from the file. A column
// added in the middle shifts these numbers and those bound in read_and_store.
void bind_transaction(SQLite::Statement& insert, const bank::BankTransaction& t) {
    insert.bind(5, t.booking_date);
    insert.bind(6, t.value_date);
    insert.bind(7, t.amount_cents);
    insert.bind(8, t.currency);
    // SQLite has no boolean type; transaction_of turns any value other than 0 back into true.
    insert.bind(9, t.reversal ? 1 : 0);
    insert.bind(10, t.counterparty_name);
    insert.bind(11, t.counterparty_iban);
    insert.bind(12, t.counterparty_bic);
    insert.bind(13, t.ultimate_counterparty_name);
    insert.bind(14, t.remittance_text);
    insert.bind(15, t.end_to_end_reference);
    insert.bind(16, t.mandate_reference);
    insert.bind(17, t.creditor_id);
    insert.bind(18, t.customer_reference);
    insert.bind(19, t.bank_reference);
    insert.bind(20, t.transaction_code);
    insert.bind(21, t.booking_text);
}

// Reads 22 columns, 0 to 21, and so fits both SELECT_TRANSACTIONS and SELECT_ONE_TRANSACTION. Both
// queries must keep these columns in the same order; extra ones belong at the end.
StoredBankTransaction transaction_of(SQLite::Statement& row) {
    StoredBankTransaction stored;
    stored.id = row.getColumn(0).getString();
    stored.bank_account_id = row.getColumn(1).getString();
    stored.import_id = row.getColumn(2).getString();
    stored.status = row.getColumn(3).getString();
    bank::BankTransaction& t = stored.transaction;
    t.booking_date = row.getColumn(4).getString();
    t.value_date = row.getColumn(5).getString();
    t.amount_cents = row.getColumn(6).getInt64();
    t.currency = row.getColumn(7).getString();
    t.reversal = row.getColumn(8).getInt() != 0;
    t.counterparty_name = row.getColumn(9).getString();
    t.counterparty_iban = row.getColumn(10).getString();
    t.counterparty_bic = row.getColumn(11).getString();
    t.ultimate_counterparty_name = row.getColumn(12).getString();
    t.remittance_text = row.getColumn(13).getString();
    t.end_to_end_reference = row.getColumn(14).getString();
    t.mandate_reference = row.getColumn(15).getString();
    t.creditor_id = row.getColumn(16).getString();
    t.customer_reference = row.getColumn(17).getString();
    t.bank_reference = row.getColumn(18).getString();
    t.transaction_code = row.getColumn(19).getString();
    t.booking_text = row.getColumn(20).getString();
    stored.created_at = row.getColumn(21).getString();
    return stored;
}

// Binds parameters 1 and 2, which the count and the page query share. bind with an index alone
// binds NULL, which turns the filter off.
void bind_filter(SQLite::Statement& statement, const bank::TransactionQuery& query) {
    if (query.status) {
        statement.bind(1, *query.status);
    } else {
        statement.bind(1);
    }
    if (query.bank_account_id) {
        statement.bind(2, *query.bank_account_id);
    } else {
        statement.bind(2);
    }
}

// The first 22 columns follow SELECT_TRANSACTIONS for the sake of transaction_of; the ledger
// account comes after them as column 22.
constexpr std::string_view SELECT_ONE_TRANSACTION = R"sql(
SELECT t.id, t.bank_account_id, t.import_id, t.status, t.booking_date, t.value_date,
       t.amount_cents, t.currency, t.reversal, t.counterparty_name, t.counterparty_iban,
       t.counterparty_bic, t.ultimate_counterparty_name, t.remittance_text,
       t.end_to_end_reference, t.mandate_reference, t.creditor_id, t.customer_reference,
       t.bank_reference, t.transaction_code, t.booking_text, t.created_at, b.ledger_account_code
FROM bank_transactions t JOIN bank_accounts b ON b.id = t.bank_account_id
WHERE t.id = ?)sql";

}  // namespace

// Opens no transaction of its own, so the result is only as current as the caller's: under a write
// lock it stays true until the commit, otherwise it is a snapshot.
std::optional<LoadedBankTransaction> load_bank_transaction(SQLite::Database& db,
                                                           const std::string& id) {
    SQLite::Statement select(db, std::string(SELECT_ONE_TRANSACTION));
    select.bind(1, id);
    if (!select.executeStep()) return std::nullopt;
    return LoadedBankTransaction{transaction_of(select), select.getColumn(22).getString()};
}

std::vector<BankAccount> BankStore::list_bank_accounts() {
    Connection db = database_.connect();
    // Keeps the list to one state of the database; the commit only ends the read, as nothing was
    // written.
    SQLite::Transaction transaction(db);
    SQLite::Statement select(db, std::string(SELECT_ACCOUNTS) + std::string(ORDER_ACCOUNTS));
    std::vector<BankAccount> accounts;
    while (select.executeStep()) accounts.push_back(account_of(select));
    transaction.commit();
    return accounts;
}

// Tests the IBAN, settles on a ledger account and inserts the row in one write transaction. A
// failure at any point also takes back a ledger account that was added to the chart on the way.
BankAccount BankStore::create_bank_account(const bank::BankAccountRequest& request,
                                           const std::optional<std::string>& user_id) {
    const std::string id = new_uuid4();
    Connection db = database_.connect();
    // Immediate: the IBAN and ledger account tests and the insert must not interleave.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    require_acting_user(db, user_id);
    if (find_account(db, WHERE_ACCOUNT_IBAN, request.iban)) {
        throw AccountingError("Für die IBAN " + request.iban +
                              " ist bereits ein Bankkonto angelegt.");
    }
    // The account returned is free and is in the chart by now, which the join in SELECT_ACCOUNTS
    // needs to find the new row below.
    const std::string ledger = choose_ledger_account(db, request.ledger_account_code);
    SQLite::Statement insert(db, std::string(INSERT_BANK_ACCOUNT));
    insert.bind(1, id);
    insert.bind(2, request.iban);
    insert.bind(3, request.name);
    insert.bind(4, ledger);
    bind_optional_user(insert, 5, user_id);
    insert.bind(6, utc_timestamp(database_.clock().now()));
    insert.exec();
    // Read back because the name of the ledger account comes from the chart and not from the
    // request. The row was inserted in this same transaction, so value() has something to return.
    BankAccount account = find_account(db, WHERE_ACCOUNT_ID, id).value();
    transaction.commit();
    return account;
}

StatementImport BankStore::import_statement(const bank::StatementUploadRequest& request,
                                            const std::optional<std::string>& user_id) {
    return read_and_store(request, user_id, true);
}

// Shares the import's path with storing switched off, so both choose the account and apply the
// checks alike. No user is needed, as nothing is recorded.
StatementImport BankStore::preview_statement(const bank::StatementUploadRequest& request) {
    return read_and_store(request, std::nullopt, false);
}

// Reads the file, finds the account, checks the file against it and then goes through the
// transactions once, counting new and known ones. With `store` set, each is inserted and the
// database itself decides which are new; without it, each is only looked up. The transaction is
// committed only when an import brought something new.
StatementImport BankStore::read_and_store(const bank::StatementUploadRequest& request,
                                          const std::optional<std::string>& user_id, bool store) {
    // The file is read and its identities worked out before the database is touched.
    const bank::StatementFile file =
        bank::read_statement_file(request.content, request.column_mapping);
    // One identity per transaction, in the order of the file; the loop below pairs them by
    // position.
    const std::vector<std::string> identities = bank::transaction_identities(file);

    StatementImport result;
    result.filename = request.filename;
    result.format = file.format;
    result.statement_count = static_cast<std::int64_t>(file.statements.size());
    // all_of is true for an empty list, so without the first test a file with no statements would
    // be reported as checked.
    result.balances_checked =
        !file.statements.empty() &&
        std::all_of(file.statements.begin(), file.statements.end(), bank::balances_stated);
    if (!file.statements.empty()) {
        // Relies on the order of statements in the file: the span runs from the opening balance of
        // the first to the closing balance of the last.
        result.opening_balance = file.statements.front().opening_balance;
        result.closing_balance = file.statements.back().closing_balance;
    }

    Connection db = database_.connect();
    // An import decides on what it reads (known identities) and then writes; a preview only reads.
    SQLite::Transaction transaction(
        db, store ? SQLite::TransactionBehavior::IMMEDIATE : SQLite::TransactionBehavior::DEFERRED);
    if (store) require_acting_user(db, user_id);
    const BankAccount account =
        account_for(db, request.bank_account_id, bank::statement_iban(file));
    // Placed ahead of the first insert, and after the account is known because the check needs its
    // IBAN.
    bank::check_statement_file(file, account.iban);
    result.bank_account_id = account.id;
    result.bank_account_name = account.name;

    const std::string import_id = new_uuid4();
    const std::string now = utc_timestamp(database_.clock().now());
    if (store) {
        // Written before the transactions, which carry its id. If all of them turn out to be
        // known, this row is rolled back too.
        SQLite::Statement insert(db, std::string(INSERT_IMPORT));
        insert.bind(1, import_id);
        insert.bind(2, account.id);
        insert.bind(3, request.filename);
        insert.bind(4, std::string(bank::format_name(file.format)));
        insert.bind(5, sha256_hex(request.content));
        insert.bind(6, result.statement_count);
        bind_optional_user(insert, 7, user_id);
        insert.bind(8, now);
        insert.exec();
    }
    // Both statements are prepared once and reused for each transaction; a run uses only one of
    // them, depending on `store`.
    SQLite::Statement insert(db, std::string(INSERT_TRANSACTION));
    SQLite::Statement known(db, std::string(SELECT_KNOWN_IDENTITY));
    std::size_t index = 0;
    for (const bank::BankStatement& statement : file.statements) {
        for (const bank::BankTransaction& each : statement.transactions) {
            // The index runs on across statements and must advance exactly once per transaction in
            // both modes; leaving one out would give every later transaction the identity of its
            // neighbour.
            const std::string& identity = identities[index++];
            bool is_new = false;
            if (store) {
                // Needed before binding again, because the statement was executed in the previous
                // pass. All 22 parameters are then bound anew, so nothing is left over from the
                // transaction before.
                insert.reset();
                insert.bind(1, new_uuid4());
                insert.bind(2, account.id);
                insert.bind(3, import_id);
                insert.bind(4, identity);
                bind_transaction(insert, each);
                insert.bind(22, now);
                // exec returns the number of inserted rows: 1 for a new transaction, 0 when the
                // conflict clause skipped it. If an account already has 7 of 10 transactions in a
                // file, the import ends with 3 new and 7 known.
                is_new = insert.exec() > 0;
            } else {
                known.reset();
                known.bind(1, account.id);
                known.bind(2, identity);
                is_new = !known.executeStep();
            }
            ++(is_new ? result.new_count : result.known_count);
            // An empty string sorts before any date, so the minimum has to accept the first date
            // explicitly. The maximum below needs no such test, for the same reason.
            if (result.first_booking_date.empty() ||
                each.booking_date < result.first_booking_date) {
                result.first_booking_date = each.booking_date;
            }
            result.last_booking_date = std::max(result.last_booking_date, each.booking_date);
            // The sample keeps the first transactions in file order, new and known alike, each
            // with its flag, and stops at CSV_PREVIEW_ROWS while the counting goes on.
            if (!store && result.sample.size() < bank::CSV_PREVIEW_ROWS) {
                result.sample.emplace_back(each, is_new);
            }
        }
    }
    result.transaction_count = result.new_count + result.known_count;
    // Importing the same file again therefore leaves no second import record, though the result
    // still reports the known transactions.
    if (store && result.new_count > 0) {
        SQLite::Statement update(db, std::string(UPDATE_IMPORT_COUNTS));
        update.bind(1, result.new_count);
        update.bind(2, result.known_count);
        update.bind(3, import_id);
        update.exec();
        transaction.commit();
        // Set only after the commit, so a result carries an import id only if that import is
        // really stored.
        result.import_id = import_id;
    }
    // Without anything new, or for a preview, the transaction rolls back: nothing is recorded.
    return result;
}

// Returns one page along with the total for the same filter. Counting and reading share a read
// transaction, so an import in between cannot make the total disagree with the page.
TransactionPage BankStore::list_transactions(const bank::TransactionQuery& query) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db);
    TransactionPage page;
    page.limit = query.limit;
    page.offset = query.offset;
    SQLite::Statement count(db, std::string(COUNT_TRANSACTIONS));
    bind_filter(count, query);
    // COUNT returns a row even when nothing matches, so the total is then 0 and the column can be
    // read without a test.
    count.executeStep();
    page.total = count.getColumn(0).getInt64();
    SQLite::Statement select(db, std::string(SELECT_TRANSACTIONS));
    bind_filter(select, query);
    // Limit and offset are used as they come from the query; an offset past the end gives an empty
    // page with the total still filled in.
    select.bind(3, query.limit);
    select.bind(4, query.offset);
    while (select.executeStep()) page.transactions.push_back(transaction_of(select));
    transaction.commit();
    return page;
}

}  // namespace kontavia
