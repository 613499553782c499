#include "kontavia/storage/repository.h"

namespace kontavia {

// Placeholder until the schema and upgrade chain land: opens the file so that it exists.
void AccountingRepository::initialize() {
    SQLite::Database db = _connect();
}

}  // namespace kontavia
