// Login sessions: random tokens whose SHA-256 is stored with the user and an expiry 24 hours after
// creation. Expired rows are removed whenever a session is created or looked up; there is no
// background cleanup.
#include <chrono>

#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "kontavia/storage/user_rows.h"
#include "kontavia/storage/users_store.h"

namespace kontavia {
namespace {

constexpr std::size_t TOKEN_BYTES = 32;
constexpr std::string_view UTC_OFFSET = "+00:00";
constexpr std::size_t FRACTION_DIGITS = 6;

// "YYYY-MM-DDTHH:MM:SS.ffffff+00:00", the fraction left out when it is zero. Texts of this form
// order by time when compared as text.
std::string session_timestamp(TimePoint instant) {
    const auto whole_seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(instant - whole_seconds).count();
    std::string text = utc_timestamp(whole_seconds);
    if (micros == 0) return text;
    std::string digits = std::to_string(micros);
    digits.insert(0, FRACTION_DIGITS - digits.size(), '0');
    text.insert(text.size() - UTC_OFFSET.size(), "." + digits);
    return text;
}

void delete_expired_sessions(SQLite::Database& db, const std::string& now) {
    SQLite::Statement remove(db, "DELETE FROM auth_sessions WHERE expires_at <= ?");
    remove.bind(1, now);
    remove.exec();
}

}  // namespace

std::string session_token_hash(std::string_view token) { return sha256_hex(token); }

std::string UsersStore::create_session(const std::string& user_id) {
    const std::string token = encode_base64url_unpadded(random_bytes(TOKEN_BYTES));
    const TimePoint now = database_.clock().now();
    const std::string created_at = session_timestamp(now);
    const std::string expires_at = session_timestamp(now + std::chrono::hours(SESSION_HOURS));

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    delete_expired_sessions(db, created_at);
    SQLite::Statement insert(db,
                             "INSERT INTO auth_sessions (token_hash, user_id, created_at, "
                             "expires_at) VALUES (?, ?, ?, ?)");
    insert.bind(1, session_token_hash(token));
    insert.bind(2, user_id);
    insert.bind(3, created_at);
    insert.bind(4, expires_at);
    insert.exec();
    transaction.commit();
    return token;
}

std::optional<UserRecord> UsersStore::session_user(std::string_view token) {
    if (token.empty()) return std::nullopt;
    // One statement answers both questions: whether any session has expired, and the user of a
    // valid session (null columns when there is none). The lookup filters by expiry itself.
    // The one flags row is joined to the user by its key: as a LEFT JOIN from the flags, SQLite
    // searches the users' primary key once instead of scanning every user (a RIGHT JOIN from
    // users did, and materialized the flags for it).
    static const std::string LOOKUP_SQL = select_users_from_sql(
        "flags.any_expired, ",
        "(SELECT EXISTS (SELECT 1 FROM auth_sessions WHERE expires_at <= ?1) AS any_expired) "
        "AS flags LEFT JOIN users ON users.id = (SELECT user_id FROM auth_sessions "
        "WHERE token_hash = ?2 AND expires_at > ?1)");
    const std::string now = session_timestamp(database_.clock().now());

    Connection db = database_.connect();
    std::optional<UserRecord> user;
    bool any_expired = false;
    {
        // Every request with a cookie runs this lookup: it stays prepared with the connection.
        const ReusedStatement lookup(db, LOOKUP_SQL);
        lookup->bind(1, now);
        lookup->bind(2, session_token_hash(token));
        lookup->executeStep();
        any_expired = lookup->getColumn(0).getInt() != 0;
        // The user columns follow the flag; the id is null without a valid session.
        if (!lookup->getColumn(1).isNull()) user = read_user_record(*lookup, 1);
    }
    // Most lookups find nothing expired: they only read, so that requests do not queue for the
    // write lock.
    if (any_expired) {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        delete_expired_sessions(db, now);
        transaction.commit();
    }
    return user;
}

std::optional<boost::json::object> UsersStore::get_user_by_session(std::string_view token) {
    auto user = session_user(token);
    if (!user) return std::nullopt;
    return user_record_json(*user);
}

void UsersStore::delete_session(std::string_view token) {
    if (token.empty()) return;
    Connection db = database_.connect();
    SQLite::Statement remove(db, "DELETE FROM auth_sessions WHERE token_hash = ?");
    remove.bind(1, session_token_hash(token));
    remove.exec();
}

}  // namespace kontavia
