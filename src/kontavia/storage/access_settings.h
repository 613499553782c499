// AccessSettingsStore: who may come in on their own. After the first user (the owner) exists,
// self-registration through the public route is closed unless the owner has opened it; the owner
// adds users either way. The setting lives in the one-row access_settings table; a file without
// the row has registration closed. A cheap view over the database owner; as safe for concurrent
// use as the owner (self-registration decides and inserts under its registration lock).
//
//   AccessSettingsStore access(repository);
//   if (access.self_registration_open()) ...;      // what /api/config advertises
//   access.set_registration_open(true);             // the owner opens it
//   boost::json::object user = access.register_self(request);
#pragma once

#include <boost/json.hpp>
#include <optional>
#include <string>

#include "kontavia/storage/repository.h"

namespace kontavia {

// The answer to a self-registration while it is closed.
inline constexpr const char* REGISTRATION_CLOSED =
    "Die Registrierung ist geschlossen. Neue Benutzerprofile legt der Kontoinhaber an.";

class AccessSettingsStore {
  public:
    explicit AccessSettingsStore(AccountingRepository& database) : database_(database) {}

    // The owner's setting: true only after the owner opened self-registration.
    bool registration_open() const;
    // Stores the owner's setting (the caller checks that the owner asks); a change is recorded
    // in the change log under `acting_user_id`.
    void set_registration_open(bool open,
                               const std::optional<std::string>& acting_user_id = std::nullopt);
    // True while POST /api/auth/register may create a user: no user exists yet (the first one
    // becomes the owner), or the owner has opened registration.
    bool self_registration_open() const;
    // The public registration: under the registration lock, AuthenticationError
    // REGISTRATION_CLOSED unless self_registration_open(); otherwise UsersStore::register_user.
    boost::json::object register_self(const boost::json::object& request);

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
