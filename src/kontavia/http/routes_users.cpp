// Routes of login, setup, registration, the own profile with its logo, and the user list.
#include "kontavia/core/base64.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/core/request_values.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/session.h"
#include "kontavia/storage/access_settings.h"
#include "kontavia/storage/users_store.h"

namespace kontavia {
namespace {

namespace json = boost::json;

constexpr int OK = 200;
constexpr int CREATED = 201;

// The session user that the dispatcher resolved for this user route.
json::object session_user(const RouteContext& context) { return route_user(context); }

std::string user_id(const json::object& user) { return read_text(user, "id"); }

// A logged-in answer: the new session's cookie with `authenticated` and the user.
ApiResponse logged_in(AccountingRepository& repository, const json::object& user, int status) {
    // The session is created before the answer is built, because the cookie needs its token. The
    // token goes into the cookie header only, not into the JSON. `user` must hold the `id` that
    // the session is created for.
    const std::string token = UsersStore(repository).create_session(user_id(user));
    return send_json(json::object{{"authenticated", true}, {"user", user}}, status,
                     {{"Set-Cookie", _session_cookie(token)}});
}

// Works without a session and does not throw for lack of one. On an empty database with no cookie,
// the answer is `authenticated` false, `needs_setup` true and `user` null.
ApiResponse auth_status(const RouteContext& context) {
    const auto user = _current_user(context.repository, context.request);
    json::object payload;
    payload["authenticated"] = user.has_value();
    payload["needs_setup"] = !UsersStore(context.repository).has_users();
    // Both branches are made json::value because the conditional operator needs one common type.
    payload["user"] = user ? json::value(*user) : json::value(nullptr);
    return send_json(payload);
}

ApiResponse setup(const RouteContext& context) {
    // Setup is open only while there are no users. The test has to come before register_user,
    // which would otherwise add a further account through this public route.
    if (UsersStore(context.repository).has_users()) {
        throw AccountingError("Die Ersteinrichtung wurde bereits abgeschlossen.");
    }
    return logged_in(context.repository,
                     UsersStore(context.repository).register_user(context.request.body), CREATED);
}

ApiResponse register_account(const RouteContext& context) {
    return logged_in(context.repository,
                     AccessSettingsStore(context.repository).register_self(context.request.body),
                     CREATED);
}

// The session is opened only after authenticate_user has returned a user; an exception from it
// leaves without a session or a cookie.
ApiResponse login(const RouteContext& context) {
    const json::object& body = context.request.body;
    const json::object user =
        UsersStore(context.repository)
            .authenticate_user(read_text(body, "username"), read_text(body, "password"));
    return logged_in(context.repository, user, OK);
}

// A request without a readable cookie passes an empty token to the store and still gets the same
// answer, with the cookie cleared. The route is public, so a client whose session has ended can
// use it too.
ApiResponse logout(const RouteContext& context) {
    UsersStore(context.repository).delete_session(_session_token(context.request));
    return send_json(json::object{{"authenticated", false}}, OK,
                     {{"Set-Cookie", _clear_session_cookie()}});
}

constexpr std::string_view REGISTRATION_OPEN = "registration_open";
// Room for a filled-in profile answer, so that its text grows without copies.
constexpr std::size_t PROFILE_ANSWER_BYTES = 2048;

bool is_owner(const json::object& user) { return read_text(user, "role") == "owner"; }

// The profile answer: the user record, and for the owner whether self-registration is open.
ApiResponse profile_answer(AccountingRepository& repository, json::object user) {
    if (is_owner(user)) {
        user[REGISTRATION_OPEN] = AccessSettingsStore(repository).registration_open();
    }
    // Moved into the answer's value: a profile is copied once per request already.
    return send_json(json::value(std::move(user)));
}

// The same answer as profile_answer, written from the typed record straight into the JSON text:
// every page of the front-end asks for it, so it builds no JSON tree.
ApiResponse get_profile(const RouteContext& context) {
    std::optional<UserRecord> looked_up;
    if (!context.request.user) {
        looked_up = _require_session_user(context.repository, context.request);
    }
    const UserRecord& user = context.request.user ? *context.request.user : *looked_up;
    std::string body;
    body.reserve(PROFILE_ANSWER_BYTES);
    JsonWriter out(body);
    out.begin_object();
    write_user_members(out, user);
    if (user.is_owner()) {
        out.key(REGISTRATION_OPEN);
        out.boolean(AccessSettingsStore(context.repository).registration_open());
    }
    out.end_object();
    return send_json_text(std::move(body));
}

// The profile update; the owner may also open or close self-registration with the flag
// `registration_open` (absent: unchanged). Nobody else may send it.
ApiResponse update_profile(const RouteContext& context) {
    const json::object user = session_user(context);
    const json::value* registration = context.request.body.if_contains(REGISTRATION_OPEN);
    if (registration != nullptr && !is_owner(user)) {
        throw AuthenticationError(
            "Nur der Kontoinhaber darf die Registrierung öffnen oder schließen.");
    }
    json::object updated = UsersStore(context.repository)
                               .update_user(user_id(user), context.request.body,
                                            _session_token(context.request));
    if (registration != nullptr) {
        AccessSettingsStore(context.repository)
            .set_registration_open(boolean_flag(*registration), user_id(user));
    }
    return profile_answer(context.repository, std::move(updated));
}

ApiResponse upload_logo(const RouteContext& context) {
    const json::object& body = context.request.body;
    const auto content = decode_base64_strict(read_text(body, "content_base64"));
    // This tests the optional, not the length: it catches content that is not valid Base64 and
    // does not judge the size or type of the image. The store is not called in that case.
    if (!content) throw AccountingError("Die Logodatei wurde nicht korrekt übertragen.");
    return send_json(
        UsersStore(context.repository)
            .update_user_logo(user_id(session_user(context)), read_text(body, "filename"),
                              read_text(body, "mime_type"), *content),
        CREATED);
}

ApiResponse get_logo(const RouteContext& context) {
    return send_image(UsersStore(context.repository).get_user_logo(user_id(session_user(context))));
}

ApiResponse remove_logo(const RouteContext& context) {
    return send_json(
        UsersStore(context.repository).remove_user_logo(user_id(session_user(context))));
}

ApiResponse list_users(const RouteContext& context) {
    return send_json(UsersStore(context.repository).list_users());
}

ApiResponse create_user(const RouteContext& context) {
    // The copy serves twice: for the role test and as the source of the new user's company
    // defaults. Those defaults come from the owner's record and are passed apart from the request
    // body.
    const json::object owner = session_user(context);
    if (read_text(owner, "role") != "owner") {
        throw AuthenticationError("Nur der Kontoinhaber darf weitere Benutzerprofile anlegen.");
    }
    return send_json(
        UsersStore(context.repository)
            .create_additional_user(context.request.body, company_defaults_from_row(owner)),
        CREATED);
}

}  // namespace

// The PUBLIC routes are the ones a client needs before it has a session or after it has lost it;
// the profile and user routes require one. The logo upload is the only LARGE route here, because
// its image travels as Base64 inside the JSON body.
void register_users_routes(RouteTable& table) {
    using enum Access;
    using enum BodyLimit;
    // clang-format off
    table.add({"GET",    "/api/auth/status",   PUBLIC, NONE, {}, {}, auth_status});
    table.add({"POST",   "/api/auth/setup",    PUBLIC, STANDARD, {}, {}, setup});
    table.add({"POST",   "/api/auth/register", PUBLIC, STANDARD, {}, {"account_registration"},
               register_account});
    table.add({"POST",   "/api/auth/login",    PUBLIC, STANDARD, {}, {}, login});
    table.add({"POST",   "/api/auth/logout",   PUBLIC, STANDARD, {}, {}, logout});
    table.add({"GET",    "/api/profile",       USER, NONE, {}, {}, get_profile});
    table.add({"PUT",    "/api/profile",       USER, STANDARD, {}, {}, update_profile});
    table.add({"POST",   "/api/profile/logo",  USER, LARGE, {}, {"company_logo"}, upload_logo});
    table.add({"GET",    "/api/profile/logo",  USER, NONE, {}, {"company_logo"}, get_logo});
    table.add({"DELETE", "/api/profile/logo",  USER, NONE, {}, {"company_logo"}, remove_logo});
    table.add({"GET",    "/api/users",         USER, NONE, {}, {}, list_users});
    // Only the owner may add users; the handler tests the role.
    table.add({"POST",   "/api/users",         USER, STANDARD, {}, {}, create_user});
    // clang-format on
}

}  // namespace kontavia
