/*
 * Derives one text key per transaction by hashing the fields that identify it and appending a
 * running number among equal keys. The result follows the order of statements and transactions, so
 * a caller can pair both by position. Since keys are compared across imports, changing the hashed
 * fields, their order or the separator would make known transactions look new.
 */
#include "kontavia/bank/transaction_identity.h"

#include <map>

#include "kontavia/core/crypto.h"

namespace kontavia::bank {
namespace {

constexpr char UNIT_SEPARATOR = '\x1f';

// Each part is followed by the separator, even an empty one, so "ab", "c" and "a", "bc" give
// different texts and a value cannot slide unnoticed into the neighbouring field.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) {
        text.append(part);
        text.push_back(UNIT_SEPARATOR);
    }
    return text;
}

}  // namespace

std::vector<std::string> transaction_identities(const StatementFile& file) {
    std::vector<std::string> identities;
    std::map<std::string, int> occurrences;
    for (const BankStatement& statement : file.statements) {
        for (const BankTransaction& transaction : statement.transactions) {
            const std::string amount = std::to_string(transaction.amount_cents);
            // A bank that repeats a reference on one day still gives each transaction a key of
            // its own through the position among the equal keys.
            const std::string key =
                transaction.bank_reference.empty()
                    ? "content:" +
                          sha256_hex(joined(
                              {transaction.booking_date, transaction.value_date, amount,
                               transaction.reversal ? "R" : "", transaction.counterparty_name,
                               transaction.counterparty_iban, transaction.remittance_text,
                               transaction.end_to_end_reference, transaction.mandate_reference,
                               transaction.customer_reference, transaction.booking_text}))
                    : "ref:" +
                          sha256_hex(joined({transaction.booking_date, transaction.bank_reference,
                                             amount, std::to_string(transaction.detail_index)}));
            // A new map entry starts at 0, so the first transaction with a key ends in ":1" and
            // the next equal one in ":2". The counter spans all statements of the file.
            const int occurrence = ++occurrences[key];
            identities.push_back(key + ":" + std::to_string(occurrence));
        }
    }
    return identities;
}

}  // namespace kontavia::bank
