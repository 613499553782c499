#include "kontavia/http/session.h"

#include "kontavia/core/errors.h"

namespace kontavia {

// Placeholder until sessions land: no request has a user.
std::optional<std::string> session_token_from_cookie(std::string_view) { return std::nullopt; }

std::optional<boost::json::object> _current_user(AccountingRepository&, const ApiRequest&) {
    return std::nullopt;
}

boost::json::object _require_user(AccountingRepository& repository, const ApiRequest& request) {
    auto user = _current_user(repository, request);
    if (!user) throw AuthenticationError("Bitte zuerst anmelden.");
    return *user;
}

}  // namespace kontavia
