#include "kontavia/storage/access_settings.h"

#include <mutex>

#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/users_store.h"

namespace kontavia {
namespace {

constexpr const char* SELF_REGISTRATION_OPEN_SQL =
    "SELECT NOT EXISTS (SELECT 1 FROM users) OR "
    "COALESCE((SELECT registration_open FROM access_settings WHERE id = 1), 0)";

bool query_flag(AccountingRepository& database, const char* sql) {
    Connection db = database.connect();
    // The owner's profile asks for it on every read: it stays prepared with the connection.
    const ReusedStatement query(db, sql);
    query->executeStep();
    return query->getColumn(0).getInt() != 0;
}

}  // namespace

bool AccessSettingsStore::registration_open() const {
    return query_flag(database_,
                      "SELECT COALESCE((SELECT registration_open FROM access_settings "
                      "WHERE id = 1), 0)");
}

// The settings row as the change log follows it; its one key is 1.
constexpr const char* SELECT_LOGGED_ACCESS_SETTINGS =
    "SELECT registration_open FROM access_settings WHERE id = ?";
constexpr const char* ACCESS_SETTINGS_KEY = "1";

void AccessSettingsStore::set_registration_open(bool open,
                                                const std::optional<std::string>& acting_user_id) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    ChangeLogWriter log(db, database_.clock(), acting_user_id);
    const FieldValues before = log.snapshot(SELECT_LOGGED_ACCESS_SETTINGS, ACCESS_SETTINGS_KEY);
    SQLite::Statement upsert(
        db,
        "INSERT INTO access_settings (id, registration_open, updated_at) VALUES (1, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET registration_open = excluded.registration_open, "
        "updated_at = excluded.updated_at");
    upsert.bind(1, open ? 1 : 0);
    upsert.bind(2, utc_timestamp(database_.clock().now()));
    upsert.exec();
    log.record(ChangeLogEntity::SETTING, ACCESS_SETTINGS_KEY, before,
               log.snapshot(SELECT_LOGGED_ACCESS_SETTINGS, ACCESS_SETTINGS_KEY));
    transaction.commit();
}

bool AccessSettingsStore::self_registration_open() const {
    return query_flag(database_, SELF_REGISTRATION_OPEN_SQL);
}

boost::json::object AccessSettingsStore::register_self(const boost::json::object& request) {
    // The same lock as every user creation (re-entrant), so that "is it open" and the insert are
    // one step: a registration cannot slip in after the first owner was created beside it.
    std::lock_guard lock(database_.registration_lock());
    if (!self_registration_open()) throw AuthenticationError(REGISTRATION_CLOSED);
    return UsersStore(database_).register_user(request);
}

}  // namespace kontavia
