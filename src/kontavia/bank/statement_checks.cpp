/*
 * Decides whether a parsed statement file may be booked to one bank account, and throws an
 * AccountingError at the first rule it breaks. The public check walks the statements in file order
 * and compares the IBAN, then the currencies, then the balances. That order matters: the balance
 * check adds plain cent amounts and prints them as euro, which holds only once the currency check
 * has passed. Nothing is changed or remembered between calls.
 */
#include "kontavia/bank/statement_checks.h"

#include <string>

#include "kontavia/core/dates.h"
#include "kontavia/core/errors.h"

namespace kontavia::bank {
namespace {

// The index counts from zero while the message counts from one, so index 0 gives "Kontoauszug 1",
// followed by the statement's own id in brackets if it has one.
std::string statement_label(const BankStatement& statement, std::size_t index) {
    std::string label = "Kontoauszug " + std::to_string(index + 1);
    if (!statement.statement_id.empty()) label += " (" + statement.statement_id + ")";
    return label;
}

void check_euro(const BankStatement& statement, std::size_t index) {
    if (!statement.currency.empty() && statement.currency != EURO) {
        throw AccountingError(statement_label(statement, index) + " wird in " + statement.currency +
                              " geführt. Kontavia liest nur Kontoauszüge von Euro-Konten ein.");
    }
    for (const BankTransaction& transaction : statement.transactions) {
        // Unlike the statement's currency, which may be empty, a transaction must carry EURO
        // itself; an empty currency is refused here.
        if (transaction.currency == EURO) continue;
        throw AccountingError("Die Buchung vom " + format_german_date(transaction.booking_date) +
                              " über " +
                              amount_text(transaction.amount_cents, transaction.currency) +
                              " ist keine Euro-Buchung. Das Bankkonto wird in Euro geführt; "
                              "Buchungen in Fremdwährung werden nicht eingelesen.");
    }
    // Both balances are optional, so the loop takes pointers to the optionals and tests for a
    // value before reading the currency.
    for (const auto* balance : {&statement.opening_balance, &statement.closing_balance}) {
        if (*balance && (*balance)->currency != EURO) {
            throw AccountingError(statement_label(statement, index) + " nennt einen Saldo in " +
                                  (*balance)->currency +
                                  ". Kontavia liest nur Kontoauszüge von Euro-Konten ein.");
        }
    }
}

void check_balances(const BankStatement& statement, std::size_t index) {
    if (!balances_stated(statement)) return;
    std::int64_t sum = 0;
    for (const BankTransaction& transaction : statement.transactions) {
        // The builtin returns true when the signed sum does not fit, where a plain += would be
        // undefined behaviour. An overflow part-way refuses the statement even if later amounts
        // would bring the sum back into range.
        if (__builtin_add_overflow(sum, transaction.amount_cents, &sum)) {
            throw AccountingError(statement_label(statement, index) + " enthält zu große Beträge.");
        }
    }
    std::int64_t expected = 0;
    if (__builtin_add_overflow(statement.opening_balance->amount_cents, sum, &expected)) {
        throw AccountingError(statement_label(statement, index) + " enthält zu große Beträge.");
    }
    // Amounts are signed cents: opening 100000 with transactions -2500 and 5000 gives sum 2500 and
    // expected 102500, and a closing balance of 102499 is already refused.
    if (expected == statement.closing_balance->amount_cents) return;
    throw AccountingError(statement_label(statement, index) + " geht nicht auf: Anfangssaldo " +
                          amount_text(statement.opening_balance->amount_cents, EURO) +
                          " und Umsätze " + amount_text(sum, EURO) + " ergeben " +
                          amount_text(expected, EURO) + ", der Endsaldo ist aber " +
                          amount_text(statement.closing_balance->amount_cents, EURO) +
                          ". Der Auszug wird nicht eingelesen.");
}

}  // namespace

bool balances_stated(const BankStatement& statement) {
    return statement.opening_balance.has_value() && statement.closing_balance.has_value();
}

// The returned view points into the string held by `file`, so it must not outlive that object.
std::string_view statement_iban(const StatementFile& file) {
    for (const BankStatement& statement : file.statements) {
        if (!statement.iban.empty()) return statement.iban;
    }
    return {};
}

void check_statement_file(const StatementFile& file, std::string_view account_iban) {
    for (std::size_t index = 0; index < file.statements.size(); ++index) {
        const BankStatement& statement = file.statements[index];
        // The comparison is exact, character by character, so both IBANs must arrive in the same
        // spelling; a space or lower-case letter in just one of them counts as a different
        // account.
        if (!statement.iban.empty() && statement.iban != account_iban) {
            throw AccountingError(statement_label(statement, index) + " gehört zur IBAN " +
                                  statement.iban + ", das Bankkonto hat die IBAN " +
                                  std::string(account_iban) + ".");
        }
        check_euro(statement, index);
        check_balances(statement, index);
    }
}

}  // namespace kontavia::bank
