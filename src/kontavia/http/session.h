// The session side of the dispatcher: finding the logged-in user of a request, and the session
// cookie's Set-Cookie values. Pure functions over the request and the repository; thread-safe.
//
//   auto token = session_token_from_cookie("a=1; kontavia_session=abc");   // "abc"
//   response.headers.push_back({"Set-Cookie", _session_cookie(token)});
#pragma once

#include "kontavia/http/api.h"

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

class AccountingRepository;

inline constexpr std::string_view SESSION_COOKIE_NAME = "kontavia_session";

// The value of the session cookie in a Cookie header; nullopt when absent or when the header is
// malformed. Of a repeated name the last occurrence counts.
std::optional<std::string> session_token_from_cookie(std::string_view cookie_header);

// The request's session token, "" when it carries none.
std::string _session_token(const ApiRequest& request);

// The safe user record of the request's session, nullopt without a valid session.
std::optional<boost::json::object> _current_user(AccountingRepository& repository,
                                                 const ApiRequest& request);

// The safe user record of the request's session; throws AuthenticationError
// "Bitte zuerst anmelden." without a valid session.
boost::json::object _require_user(AccountingRepository& repository, const ApiRequest& request);

// The typed record of the request's session user, nullopt without a valid session.
std::optional<UserRecord> _session_user(AccountingRepository& repository,
                                        const ApiRequest& request);

// The typed record of the request's session user; throws AuthenticationError
// "Bitte zuerst anmelden." without a valid session.
UserRecord _require_session_user(AccountingRepository& repository, const ApiRequest& request);

// The session user of a route handler: the record the dispatcher resolved for the route, or,
// where it resolved none, _require_user.
inline boost::json::object route_user(const RouteContext& context) {
    if (context.request.user) return user_record_json(*context.request.user);
    return _require_user(context.repository, context.request);
}

// Set-Cookie value that hands `token` to the browser for the session's lifetime.
std::string _session_cookie(std::string_view token);

// Set-Cookie value that removes the session cookie.
std::string _clear_session_cookie();

}  // namespace kontavia
