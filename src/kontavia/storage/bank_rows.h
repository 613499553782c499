// Reading stored bank transactions, shared by the statement import and the matching of the
// bank store (bank_store.h). Internal to storage; runs on the caller's connection. Not
// thread-safe beyond that connection.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <optional>
#include <string>

#include "kontavia/storage/bank_store.h"

namespace kontavia {

// The transaction `id` with the ledger account of its bank account; nullopt when none has it.
struct LoadedBankTransaction {
    StoredBankTransaction stored;
    std::string ledger_account_code;
};
std::optional<LoadedBankTransaction> load_bank_transaction(SQLite::Database& db,
                                                           const std::string& id);

}  // namespace kontavia
