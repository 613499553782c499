// BankStore: the bank accounts (table bank_accounts), the statement imports and the transactions
// they brought (bank_statement_imports, bank_transactions). A cheap view over the database owner;
// as safe for concurrent use as the owner.
//
//   BankStore bank(repository);
//   BankAccount account = bank.create_bank_account(read_bank_account_request(body), user_id);
//   StatementImport result = bank.import_statement(read_statement_upload(body), user_id);
//   TransactionPage page = bank.list_transactions(read_transaction_query(query));
//   TransactionSuggestions found = bank.suggestions(transaction_id);
//   TransactionMatch matched = bank.match_transaction(transaction_id, read_match_request(body, user));
//
// Each transaction is stored once per account under its identity (bank/transaction_identity.h):
// a file imported again, or one that overlaps an earlier one, adds only what is new. An import
// runs in one IMMEDIATE transaction; a file that fails any check stores nothing, and one that
// brings nothing new leaves no import record either.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/bank/bank_requests.h"
#include "kontavia/bank/bank_statement.h"
#include "kontavia/bank/payment_matching.h"
#include "kontavia/booking/free_booking.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

struct BankAccount {
    std::string id;
    std::string iban;
    std::string name;
    std::string ledger_account_code;
    std::string ledger_account_name;
    std::string currency;
    std::int64_t transaction_count = 0;
    std::int64_t open_count = 0;
    std::string created_at;
};

struct StoredBankTransaction {
    std::string id;
    std::string bank_account_id;
    std::string import_id;
    std::string status;  // open, matched, booked
    bank::BankTransaction transaction;
    std::string created_at;
};

// The answer of an import (or, with `stored` false, of its preview).
struct StatementImport {
    std::optional<std::string> import_id;  // nullopt when nothing new was stored
    std::string bank_account_id;
    std::string bank_account_name;
    std::string filename;
    bank::StatementFormat format = bank::StatementFormat::CAMT053;
    std::int64_t statement_count = 0;
    std::int64_t transaction_count = 0;
    std::int64_t new_count = 0;
    std::int64_t known_count = 0;
    // Every statement stated its opening and closing balance, and they add up.
    bool balances_checked = false;
    std::string first_booking_date;
    std::string last_booking_date;
    std::optional<bank::StatementBalance> opening_balance;  // of the first statement
    std::optional<bank::StatementBalance> closing_balance;  // of the last statement
    // The preview's transactions (the first CSV_PREVIEW_ROWS), each with whether it is new.
    std::vector<std::pair<bank::BankTransaction, bool>> sample;
};

// A transaction with the open invoices it may pay and the rule that would book it.
struct TransactionSuggestions {
    StoredBankTransaction transaction;
    std::vector<bank::InvoiceSuggestion> invoices;  // best first
    std::optional<bank::BankRule> rule;
};

// A transaction matched to invoice payments: the payment entries (and Skonto entries) booked,
// each as the payment route answers.
struct TransactionMatch {
    StoredBankTransaction transaction;
    boost::json::array entries;
    std::int64_t cash_discount_cents = 0;
};

// A transaction booked as a free booking.
struct TransactionBooking {
    StoredBankTransaction transaction;
    BookingRecord booking;
    std::optional<std::string> rule_id;  // the rule the account came from
};

struct TransactionPage {
    std::vector<StoredBankTransaction> transactions;
    std::int64_t total = 0;
    std::int64_t limit = 0;
    std::int64_t offset = 0;
};

class BankStore {
  public:
    explicit BankStore(AccountingRepository& database) : database_(database) {}

    // Every bank account, by ledger account code.
    std::vector<BankAccount> list_bank_accounts();

    // Creates a bank account. The ledger account is the requested one (1200 to 1299, in the
    // chart or the SKR03 catalogue, not yet another bank account's), else 1200, else 1210; a
    // catalogue account joins the chart. Refuses an IBAN that already has an account.
    BankAccount create_bank_account(const bank::BankAccountRequest& request,
                                    const std::optional<std::string>& user_id);

    // Reads, checks and stores the statement file for its bank account: the requested one, or
    // without `bank_account_id` the one of the file's IBAN. A file whose IBAN has no account
    // creates none; the message names the IBAN.
    StatementImport import_statement(const bank::StatementUploadRequest& request,
                                     const std::optional<std::string>& user_id);

    // The same reading and checks without storing anything, with the first transactions.
    StatementImport preview_statement(const bank::StatementUploadRequest& request);

    // A page of transactions, newest booking date first.
    TransactionPage list_transactions(const bank::TransactionQuery& query);

    // The transaction `id` with the suggestions of bank/payment_matching.h, found by a fixed
    // number of indexed queries whatever the number of open invoices, and the saved rule that
    // fits it. InvoiceNotFoundError "Die Bankbuchung wurde nicht gefunden.".
    TransactionSuggestions suggestions(std::string_view id);

    // Books the payments of the invoices of `request` from the transaction's bank account
    // through InvoicingStore::post_payment_on (and the Skonto rest of each invoice that asks for
    // it through book_cash_discount_on), links the entries to the transaction and marks it
    // "matched", all in one immediate transaction. Refused in German: a transaction that is
    // not open any more, an invoice of the other direction, payments that do not add up to the
    // transaction's amount, and every refusal of the payment itself (led by the invoice).
    TransactionMatch match_transaction(std::string_view id, const bank::MatchRequest& request);

    // Books the transaction as a free booking between its bank account's ledger account and
    // the requested account (or that of the fitting rule), dated on its booking date, links
    // the entry and marks it "booked", in one immediate transaction.
    TransactionBooking book_transaction(std::string_view id,
                                        const bank::TransactionBookingRequest& request);

    // The saved rules, oldest first.
    std::vector<bank::BankRule> list_rules();
    // Saves a rule; its account joins the chart from the catalogue when needed.
    bank::BankRule create_rule(const bank::BankRuleRequest& request);
    // Deletes a rule; InvoiceNotFoundError "Die Regel wurde nicht gefunden.".
    void delete_rule(std::string_view id);

  private:
    StatementImport read_and_store(const bank::StatementUploadRequest& request,
                                   const std::optional<std::string>& user_id, bool store);

    AccountingRepository& database_;
};

}  // namespace kontavia
