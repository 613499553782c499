#include "kontavia/storage/repository.h"

namespace kontavia {

namespace {
constexpr int BUSY_TIMEOUT_MS = 10000;
}

AccountingRepository::AccountingRepository(std::filesystem::path database_path,
                                           std::shared_ptr<const Clock> clock)
    : database_path_(std::move(database_path)), clock_(std::move(clock)) {
    const auto folder = database_path_.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    initialize();
}

SQLite::Database AccountingRepository::_connect() const {
    SQLite::Database db(database_path_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        BUSY_TIMEOUT_MS);
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("PRAGMA journal_mode = WAL");
    return db;
}

}  // namespace kontavia
