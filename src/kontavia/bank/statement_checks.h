// The checks a statement file must pass before its transactions are stored for a bank account:
// every statement belongs to the account's IBAN, the account and every transaction are in euro
// (Kontavia keeps its books and bank accounts in euro), and where a statement states both its
// opening and its closing balance, opening balance + transactions = closing balance, to the
// cent. Throws AccountingError with a German message naming the statement, the transaction or
// the IBAN. Pure and thread-safe.
//
//   check_statement_file(file, "DE89370400440532013000");
#pragma once

#include <string_view>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

// Statements that name no IBAN (a CSV export without the account column) are taken as the
// account's.
void check_statement_file(const StatementFile& file, std::string_view account_iban);

// True when the statement states both balances (so that check_statement_file checked its sum).
bool balances_stated(const BankStatement& statement);

// The IBAN the file's statements name (the first that names one), or empty.
std::string_view statement_iban(const StatementFile& file);

}  // namespace kontavia::bank
