#include "kontavia/storage/repository.h"
#include "kontavia/storage/schema_inspect.h"
#include "kontavia/storage/schema_upgrade.h"

namespace kontavia {

// Creates missing tables, upgrades an older file step by step and seeds the chart of accounts,
// then adds the ledger lookup indexes (after the journal rebuild has replaced the journal
// tables), all on one connection that is closed again before the constructor returns.
void AccountingRepository::initialize() {
    SQLite::Database db = _connect();
    SchemaUpgrade(db, database_path_).run();
    schema::execute_all(db, schema::LEDGER_LOOKUP_INDEXES);
}

}  // namespace kontavia
