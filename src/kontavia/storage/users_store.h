// UsersStore: users and sessions. Users are login and company profile at once. Every operation
// returns the safe user record: id, username, first_name, last_name, display_name, address,
// street, house_number, postal_code, city, company_name, vat_id, logo_available, logo_mime_type,
// logo_filename, small_business, role, created_at, updated_at. Hash, salt and logo bytes never
// leave. A cheap view over the database owner; as safe for concurrent use as the owner (user
// creation runs under the owner's registration lock).
//
//   UsersStore users(repository);
//   std::string token = users.create_session(user_id);
#pragma once

#include <boost/json.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/user_record.h"

namespace kontavia {

enum class UserRole { Owner, User };

inline constexpr int PASSWORD_ITERATIONS = 310000;
inline constexpr int SESSION_HOURS = 24;
inline constexpr std::size_t MAX_LOGO_BYTES = 2097152;
inline constexpr int MAX_LOGO_SIDE = 8000;

class UsersStore {
  public:
    explicit UsersStore(AccountingRepository& database) : database_(database) {}

    // True when at least one user exists.
    bool has_users() const;
    // Setup and public registration: the first user becomes the owner with the request's company
    // data; every later one becomes a "user" with the primary user's company data (the request's
    // company members are dropped). Runs under the registration lock.
    boost::json::object register_user(const boost::json::object& request);
    // A further user created by the owner: role "user", the request merged over `company_data`.
    boost::json::object create_additional_user(const boost::json::object& request,
                                               const boost::json::object& company_data);
    // Checks and inserts one user; the request is merged over `company_data` when given.
    boost::json::object create_user(const boost::json::object& request,
                                    const std::optional<boost::json::object>& company_data,
                                    UserRole role);
    // The user with this name (trimmed, ASCII case ignored) and password; AuthenticationError
    // "Benutzername oder Passwort ist falsch." otherwise, after the same amount of hashing work.
    // While the name is locked by the login throttle (login_throttle.h), AuthenticationError
    // "Zu viele fehlgeschlagene Anmeldungen. Bitte in einer Minute erneut versuchen." at once,
    // without hashing; a successful login clears the name's failures.
    boost::json::object authenticate_user(std::string_view username, std::string_view password);
    // Removes expired sessions and stores a new one for `user_id`; returns the raw token, which
    // only the cookie carries (the table keeps its SHA-256).
    std::string create_session(const std::string& user_id);
    // The user of an unexpired session, nullopt otherwise (an empty token touches no database).
    // Removes expired sessions first.
    std::optional<UserRecord> session_user(std::string_view token);
    // session_user as its JSON record.
    std::optional<boost::json::object> get_user_by_session(std::string_view token);
    // Deletes the session of `token` if there is one; never fails on an unknown token.
    void delete_session(std::string_view token);
    // Profile update: the request merged over the stored values. A new password needs
    // `current_password`; after a password change every session of the user except the one of
    // `current_token` ends.
    boost::json::object update_user(const std::string& user_id, const boost::json::object& request,
                                    std::string_view current_token);
    boost::json::object update_user_logo(const std::string& user_id, std::string_view filename,
                                         std::string_view mime_type, const std::string& content);
    // The stored logo; InvoiceNotFoundError when the user has none.
    LogoRecord get_user_logo(const std::string& user_id);
    boost::json::object remove_user_logo(const std::string& user_id);
    // All users by last name, then first name (binary text order).
    boost::json::array list_users();

  private:
    AccountingRepository& database_;
};

// street, house_number, postal_code, city, company_name, vat_id, small_business of a user
// record: the company data that further users take over from the owner.
boost::json::object company_defaults_from_row(const boost::json::object& row);

}  // namespace kontavia
