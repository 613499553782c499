// The key under which a transaction is stored once per bank account, so that importing the same
// file again, or a file whose period overlaps one imported before, adds nothing twice.
//
// A transaction with a reference of the bank (camt AcctSvcrRef, MT940 bank reference) is known
// by that reference, its booking date, amount and position in a batch entry. One without is
// known by its content (dates, amount, counterparty, references, texts) and its position among
// the transactions of equal content booked on the same day in the file: the second of two equal
// transfers on one day stays a transaction of its own, and the same day in an overlapping file
// gives the same keys again. Pure and thread-safe.
//
//   std::vector<std::string> keys = transaction_identities(file);   // one per transaction
#pragma once

#include <string>
#include <vector>

#include "kontavia/bank/bank_statement.h"

namespace kontavia::bank {

// The identity of every transaction of every statement of `file`, in file order.
std::vector<std::string> transaction_identities(const StatementFile& file);

}  // namespace kontavia::bank
