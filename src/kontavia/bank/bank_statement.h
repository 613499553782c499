// The records a bank statement file becomes: statements of one account with their balances and
// the transactions booked on it. The readers of each format (camt053_reader.h, mt940_reader.h,
// bank_csv_reader.h) fill them; statement_checks.h checks them against the bank account;
// transaction_identity.h gives each transaction the key it is stored under once.
//
// Amounts are signed whole cents of the statement's currency: money received is positive, money
// paid out negative, whatever the file's own sign convention. Dates are "YYYY-MM-DD". Texts are
// UTF-8 and trimmed; an absent value is the empty text. Plain values; thread-safe as values are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::bank {

inline constexpr std::string_view EURO = "EUR";

// One booked movement on the account, as the bank reports it.
struct BankTransaction {
    std::string booking_date;
    std::string value_date;  // the booking date when the file names none
    std::int64_t amount_cents = 0;
    std::string currency;
    // The bank reverses an earlier entry (camt RvslInd, MT940 "RC"/"RD"); the amount still has
    // the sign of the money's actual direction.
    bool reversal = false;
    std::string counterparty_name;
    std::string counterparty_iban;
    std::string counterparty_bic;
    // The party on whose behalf the counterparty pays or receives (ABWA/ABWE, UltmtDbtr/Cdtr).
    std::string ultimate_counterparty_name;
    std::string remittance_text;       // Verwendungszweck
    std::string end_to_end_reference;  // EREF / EndToEndId
    std::string mandate_reference;     // MREF / MndtId
    std::string creditor_id;           // CRED / CdtrSchmeId
    std::string customer_reference;    // KREF / MT940 customer reference
    std::string bank_reference;        // the bank's own reference (AcctSvcrRef, MT940 "//" part)
    std::string transaction_code;      // BkTxCd or the German business transaction code (GVC)
    std::string booking_text;          // Buchungstext (MT940 ?00, camt AddtlNtryInf)
    // Position of the transaction detail within a batch entry (0 when the entry is no batch),
    // part of the identity of transactions that share the entry's reference.
    int detail_index = 0;
};

// A balance as the bank states it.
struct StatementBalance {
    std::string date;
    std::int64_t amount_cents = 0;
    std::string currency;
};

// One statement (camt Stmt, MT940 message from :20: to :62:, or a CSV export as a whole).
struct BankStatement {
    // The account's IBAN in electronic form (no blanks, capitals). A legacy German account
    // (bank code / account number) is given as its IBAN.
    std::string iban;
    std::string currency;  // of the account; empty when the file does not say
    std::string statement_id;
    std::optional<StatementBalance> opening_balance;
    std::optional<StatementBalance> closing_balance;
    std::vector<BankTransaction> transactions;
};

enum class StatementFormat { CAMT053, MT940, CSV };

// "camt.053", "MT940", "CSV".
std::string_view format_name(StatementFormat format);

// A whole file: its format and its statements in the order they stand.
struct StatementFile {
    StatementFormat format = StatementFormat::CAMT053;
    std::vector<BankStatement> statements;
};

}  // namespace kontavia::bank

namespace kontavia::bank {

// The exact cents of a decimal amount text with "." as the decimal mark ("18.150" -> 1815),
// nullopt when it is no number or needs more than two decimal places (trailing zeros aside).
std::optional<std::int64_t> exact_cents(std::string_view decimal_text);

// An amount for messages: "-1.234,50 USD".
std::string amount_text(std::int64_t cents, std::string_view currency);

}  // namespace kontavia::bank
