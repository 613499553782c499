// The typed requests of the bank routes, each read once from its JSON body or query at the route
// boundary. Checks and their German messages (AccountingError), in this order:
//
// BankAccountRequest (POST /api/bank-accounts): `iban` required, blanks allowed, checked with its
// ISO 13616 check digits ("Die IBAN ist ungültig: Länge oder Prüfziffer stimmen nicht."); `name`
// required, at most 100 characters; `ledger_account_code` optional (the store chooses 1200, then
// 1210), else four digits.
//
// StatementUploadRequest (POST /api/bank-statements and …/preview): `filename` (last path
// component, 1 to 240 characters), `content_base64` strict Base64 of 1 byte to 10 MB,
// `bank_account_id` optional, `column_mapping` optional object of field name → column header
// (field names of bank_csv_reader.h; an unknown name is refused).
//
// TransactionQuery (GET /api/bank-transactions): `status` open, matched or booked (absent: all),
// `bank_account_id` optional, `limit` 1 to 500 (default 50), `offset` from 0 (default 0).
//
// MatchRequest (POST /api/bank-transactions/<id>/match): `invoices`, a list of 1 to 50 objects
// ("Bitte mindestens eine Rechnung auswählen.", "Es sind höchstens 50 Rechnungen möglich."),
// each led by "Rechnung {n}: ": `invoice_id` required, `amount` optional (a positive amount),
// `cash_discount` flag; an invoice named twice is refused ("… ist doppelt angegeben.").
//
// TransactionBookingRequest (POST /api/bank-transactions/<id>/booking): `account_code` optional
// (absent: the rule's account), `tax_rate` optional (parse_tax_rate), `description` at most 500
// characters, `reference` at most 100.
//
// BankRuleRequest (POST /api/bank-rules): `pattern` required, at most 100 characters;
// `account_code` required; `tax_rate` (parse_tax_rate, 0 when absent); `description` at most 500.
//
// Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/bank/bank_csv_reader.h"

namespace kontavia::bank {

inline constexpr std::size_t MAX_BANK_ACCOUNT_NAME_LENGTH = 100;
inline constexpr std::int64_t DEFAULT_PAGE_SIZE = 50;
inline constexpr std::int64_t MAX_PAGE_SIZE = 500;

struct BankAccountRequest {
    std::string iban;  // electronic form
    std::string name;
    std::optional<std::string> ledger_account_code;
};

struct StatementUploadRequest {
    std::string filename;
    std::string content;
    std::optional<std::string> bank_account_id;
    CsvMapping column_mapping;
};

struct TransactionQuery {
    std::optional<std::string> status;
    std::optional<std::string> bank_account_id;
    std::int64_t limit = DEFAULT_PAGE_SIZE;
    std::int64_t offset = 0;
};

inline constexpr std::size_t MAX_MATCHED_INVOICES = 50;
inline constexpr std::size_t MAX_RULE_PATTERN_LENGTH = 100;
inline constexpr std::size_t MAX_BANK_RULES = 500;

struct MatchItem {
    std::string invoice_id;
    std::optional<std::int64_t> amount_cents;
    bool cash_discount = false;
};

struct MatchRequest {
    std::vector<MatchItem> invoices;
    std::string created_by_user_id;
};

struct TransactionBookingRequest {
    std::optional<std::string> account_code;
    std::optional<int> tax_rate;
    std::string description;
    std::string reference;
    std::string created_by_user_id;
};

struct BankRuleRequest {
    std::string pattern;
    std::string account_code;
    int tax_rate = 0;
    std::string description;
    std::string created_by_user_id;
};

[[nodiscard]] BankAccountRequest read_bank_account_request(const boost::json::object& body);
[[nodiscard]] StatementUploadRequest read_statement_upload(const boost::json::object& body);
[[nodiscard]] TransactionQuery read_transaction_query(
    const std::map<std::string, std::string>& query);

[[nodiscard]] MatchRequest read_match_request(const boost::json::object& body,
                                             std::string_view user_id);
[[nodiscard]] TransactionBookingRequest read_transaction_booking_request(
    const boost::json::object& body, std::string_view user_id);
[[nodiscard]] BankRuleRequest read_bank_rule_request(const boost::json::object& body,
                                                     std::string_view user_id);

}  // namespace kontavia::bank
