/*
 * Checks accounts, sessions, profiles and logos over HTTP, with a new TestServer in each test so
 * that no users or sessions carry over. Most flows begin by creating the owner, since the first
 * account decides the role and the company data of later ones. The session cookie from that
 * answer, or from a login, is then passed by hand to each request that needs a user. Time limits
 * are tested by moving the server's clock, and races by sending requests from several threads that
 * are joined before the answers are compared.
 */
#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "support/test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// Logins after setup_owner use this constant too, so it has to equal the password that the test
// server gives the accounts it sets up.
constexpr const char* PASSWORD = "geheim123";

// A complete request body that setup, registration and the owner's user form all accept. Tests
// vary the username and company, or overwrite single members of the returned object.
json::object registration(const std::string& username, const std::string& company) {
    return {
        {"username", username},    {"password", PASSWORD},    {"password_confirmation", PASSWORD},
        {"first_name", "Erika"},   {"last_name", "Muster"},   {"street", "Hauptstraße"},
        {"house_number", "5"},     {"postal_code", "12345"},  {"city", "Berlin"},
        {"company_name", company}, {"vat_id", "DE123456789"}, {"small_business", false}};
}

// Expects a JSON answer with a string member "error"; a successful answer without one makes at()
// throw. The text is copied because the parsed answer is a temporary.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

// Builds just the start of a PNG, the signature and the header chunk with the dimensions, 33 bytes
// in all. There is no image data, which is enough for the upload test below.
std::string png_logo(unsigned width, unsigned height) {
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end: 8 bytes signature, 4 bytes chunk length and 4 bytes chunk name.
    std::string bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    for (unsigned value : {width, height}) {
        // PNG stores numbers with the highest byte first. A width of 120 is written as 00 00 00
        // 78, with shifts of 24, 16, 8 and 0.
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<char>(value >> shift));
        }
    }
    // Again with an explicit length because of the zero bytes: five bytes complete the header
    // chunk's 13, and four take the place of its checksum.
    bytes += std::string("\x08\x02\x00\x00\x00\x00\x00\x00\x00", 9);
    return bytes;
}

TEST(UsersApi, SetupOnceThenStatusFollowsTheSession) {
    TestServer server;
    const json::value before = server.get("/api/auth/status").json();
    // The whole object is compared, so a further member in the anonymous status would fail the
    // test as well.
    EXPECT_EQ(before,
              (json::value{{"authenticated", false}, {"needs_setup", true}, {"user", nullptr}}));

    const HttpResult setup = server.post("/api/auth/setup", registration("inhaber", "Muster GmbH"));
    ASSERT_EQ(setup.status, 201) << setup.body;
    EXPECT_EQ(setup.json().at("authenticated"), true);
    EXPECT_EQ(setup.json().at("user").at("role"), "owner");
    const std::string set_cookie = setup.header("Set-Cookie");
    const std::string cookie = setup.session_cookie();
    // session_cookie() gives just the name and value, the part a client sends back; the attributes
    // are checked here against the full header.
    EXPECT_EQ(set_cookie, cookie + "; HttpOnly; Max-Age=86400; Path=/; SameSite=Lax");
    EXPECT_EQ(cookie.size(), std::string("kontavia_session=").size() + 43);
    // Searches the raw text, so neither the password nor a hash may appear under any member name
    // containing this word.
    EXPECT_EQ(setup.body.find("password"), std::string::npos);

    const json::value after = server.get("/api/auth/status", cookie).json();
    EXPECT_EQ(after.at("authenticated"), true);
    EXPECT_EQ(after.at("needs_setup"), false);
    // Setup and status must describe the user identically, so that a client can use either answer.
    EXPECT_EQ(after.at("user"), setup.json().at("user"));

    // Username and company differ from the first request, so the refusal comes from the finished
    // setup and not from a name already taken.
    const HttpResult again = server.post("/api/auth/setup", registration("zweiter", "Andere AG"));
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(error_of(again), "Die Ersteinrichtung wurde bereits abgeschlossen.");
}

// Asks without a cookie, as a visitor does before signing in. The position of the feature in the
// list does not matter.
bool config_lists_registration(TestServer& server) {
    const json::value config = server.get("/api/config").json();
    const json::array& features = config.at("features").as_array();
    return std::find(features.begin(), features.end(), json::value("account_registration")) !=
           features.end();
}

// After the first owner, nobody registers on their own until the owner opens registration in the
// profile; /api/config advertises it only while it is open, and only the owner may switch it.
TEST(UsersApi, SelfRegistrationIsClosedAfterTheOwnerUntilTheOwnerOpensIt) {
    TestServer server;
    EXPECT_TRUE(config_lists_registration(server));
    // Before any user, registration creates the owner as setup does.
    const HttpResult first =
        server.post("/api/auth/register", registration("inhaber", "Muster GmbH"));
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json().at("user").at("role"), "owner");
    const std::string owner = first.session_cookie();
    // Creating the first user is enough to close registration; no setting had to be changed.
    EXPECT_FALSE(config_lists_registration(server));
    EXPECT_EQ(server.get("/api/profile", owner).json().at("registration_open"), false);

    const HttpResult stranger = server.post("/api/auth/register", registration("fremd", "X"));
    EXPECT_EQ(stranger.status, 401);
    EXPECT_EQ(error_of(stranger),
              "Die Registrierung ist geschlossen. Neue Benutzerprofile legt der Kontoinhaber an.");
    // A refused registration must not open a session.
    EXPECT_EQ(stranger.header("Set-Cookie"), "");
    // Read back through the owner's session to show that the refused request left no user behind.
    EXPECT_EQ(server.get("/api/users", owner).json().as_array().size(), 1u);

    // The owner adds users as before; such a user may not open registration.
    const HttpResult added = server.post(
        "/api/users",
        {{"username", "kollege"}, {"password", PASSWORD}, {"first_name", "K"}, {"last_name", "L"}},
        owner);
    ASSERT_EQ(added.status, 201) << added.body;
    const std::string colleague = server.login("kollege");
    const json::value colleague_profile = server.get("/api/profile", colleague).json();
    // For anyone but the owner the member is absent, not false, so a client can tell from its
    // presence whether to offer the switch.
    EXPECT_FALSE(colleague_profile.as_object().contains("registration_open"));
    const HttpResult refused = server.put("/api/profile", {{"registration_open", true}}, colleague);
    // The colleague is signed in, yet missing rights are answered with 401 here, the same status
    // as a missing session.
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(error_of(refused),
              "Nur der Kontoinhaber darf die Registrierung öffnen oder schließen.");
    EXPECT_FALSE(config_lists_registration(server));

    // Opened by the owner (other profile members unchanged), then closed again.
    const HttpResult opened = server.put("/api/profile", {{"registration_open", true}}, owner);
    ASSERT_EQ(opened.status, 200) << opened.body;
    EXPECT_EQ(opened.json().at("registration_open"), true);
    EXPECT_EQ(opened.json().at("company_name"), "Muster GmbH");
    EXPECT_TRUE(config_lists_registration(server));
    // Shows that the setting takes effect on the endpoint itself and not just in the advertised
    // features.
    EXPECT_EQ(server.post("/api/auth/register", registration("neu", "X")).status, 201);
    // A profile change without the member leaves the setting as it is.
    EXPECT_EQ(server.put("/api/profile", {{"city", "Köln"}}, owner).json().at("registration_open"),
              true);
    EXPECT_EQ(server.put("/api/profile", {{"registration_open", false}}, owner)
                  .json()
                  .at("registration_open"),
              false);
    EXPECT_FALSE(config_lists_registration(server));
    EXPECT_EQ(server.post("/api/auth/register", registration("spaet", "X")).status, 401);
    // A refused profile change stores nothing, the setting included.
    const HttpResult invalid =
        server.put("/api/profile", {{"registration_open", true}, {"username", "x"}}, owner);
    // The username "x" makes the request invalid. Registration was closed just before, so it would
    // be listed below if the valid member had been stored on its own.
    EXPECT_EQ(invalid.status, 400);
    EXPECT_FALSE(config_lists_registration(server));
}

TEST(UsersApi, RegistrationAfterTheOwnerInheritsTheCompanyAndLogsIn) {
    TestServer server;
    const HttpResult owner = server.post("/api/auth/setup", registration("inhaber", "Muster GmbH"));
    const std::string cookie = owner.session_cookie();
    // Without this step the registration below would be refused, as it is closed once the owner
    // exists.
    ASSERT_EQ(server.put("/api/profile", {{"registration_open", true}}, cookie).status, 200);
    // Company, city and small_business all differ from the owner's values, so the answer shows
    // whether each came from the request or from the owner.
    json::object request = registration("mitarbeiter", "Fremde AG");
    request["city"] = "Hamburg";
    request["small_business"] = true;
    const HttpResult answer = server.post("/api/auth/register", request);
    ASSERT_EQ(answer.status, 201) << answer.body;
    // The parsed answer is kept in a variable because user refers into it.
    const json::value body = answer.json();
    const json::value& user = body.at("user");
    EXPECT_EQ(user.at("role"), "user");
    EXPECT_EQ(user.at("company_name"), "Muster GmbH");
    EXPECT_EQ(user.at("city"), "Berlin");
    EXPECT_EQ(user.at("small_business"), false);
    // The cookie from the registration answer works at once, so no separate login is needed.
    EXPECT_EQ(server.get("/api/profile", answer.session_cookie()).json().at("username"),
              "mitarbeiter");
}

TEST(UsersApi, LoginAndLogout) {
    TestServer server;
    server.setup_owner("max");

    const HttpResult wrong =
        server.post("/api/auth/login", {{"username", "max"}, {"password", "x"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(error_of(wrong), "Benutzername oder Passwort ist falsch.");
    EXPECT_EQ(wrong.header("Set-Cookie"), "");

    // The name is matched without regard to case or surrounding spaces, so " MAX " finds "max".
    const HttpResult login =
        server.post("/api/auth/login", {{"username", " MAX "}, {"password", PASSWORD}});
    ASSERT_EQ(login.status, 200);
    const std::string cookie = login.session_cookie();
    EXPECT_EQ(server.get("/api/profile", cookie).status, 200);

    // Logout succeeds without a cookie, with an unknown one and with a valid one, all with the
    // same answer. The valid session comes last and is the one checked after the loop.
    for (const std::string& sent :
         {std::string(), std::string("kontavia_session=unbekannt"), cookie}) {
        const HttpResult logout = server.post("/api/auth/logout", json::object{}, sent);
        EXPECT_EQ(logout.status, 200);
        EXPECT_EQ(logout.json(), (json::value{{"authenticated", false}}));
        // An empty value with Max-Age=0 makes the browser delete the cookie. Name and path must
        // match those set at login for that to work.
        EXPECT_EQ(logout.header("Set-Cookie"),
                  "kontavia_session=\"\"; HttpOnly; Max-Age=0; Path=/; SameSite=Lax");
    }
    // The old cookie is sent once more: the session must have ended on the server, not just in the
    // browser.
    const HttpResult after = server.get("/api/profile", cookie);
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(error_of(after), "Bitte zuerst anmelden.");
}

// Ten failed logins for one name lock it for a minute, without a digest, for known and unknown
// names alike; a successful login clears the count.
TEST(UsersApi, TheEleventhFailedLoginWaitsAMinuteAndSuccessClearsTheCount) {
    TestServer server;
    server.setup_owner("max");
    const std::string too_many =
        "Zu viele fehlgeschlagene Anmeldungen. Bitte in einer Minute erneut versuchen.";
    const auto login = [&](const std::string& username, const std::string& password) {
        return server.post("/api/auth/login", {{"username", username}, {"password", password}});
    };
    // Ten wrong passwords at once, as a guesser sends them.
    const auto fail_ten_times = [&](const std::string& username) {
        // The error list has its full size before the first thread starts. Each thread writes to
        // its own element, so no lock is needed, and the elements do not move.
        std::vector<std::thread> guessers;
        std::vector<std::string> errors(10);
        for (auto& error : errors) {
            guessers.emplace_back([&] { error = error_of(login(username, "falsch123")); });
        }
        // Joining comes before the comparison, because until then a thread may still be writing
        // its text.
        for (auto& guesser : guessers) guesser.join();
        for (const auto& error : errors) EXPECT_EQ(error, "Benutzername oder Passwort ist falsch.");
    };

    for (const std::string& name : {std::string("max"), std::string("niemand")}) {
        SCOPED_TRACE(name);
        fail_ten_times(name);
        // This is the eleventh attempt and uses the right password for "max", so the refusal comes
        // from the lock alone. The unknown name must get the same answer, or the lock would reveal
        // which names exist.
        const HttpResult locked = login(name, PASSWORD);
        EXPECT_EQ(locked.status, 401);
        EXPECT_EQ(error_of(locked), too_many);
    }
    // The lock covers every spelling of the name the login finds, and no other name.
    EXPECT_EQ(error_of(login(" MAX ", PASSWORD)), too_many);
    // "anna" has no failures yet, so this gets the ordinary answer for an unknown name.
    EXPECT_EQ(error_of(login("anna", PASSWORD)), "Benutzername oder Passwort ist falsch.");

    server.clock().advance(std::chrono::seconds(59));
    // One second short of the minute the name is still locked. This attempt must not start the
    // minute again, or the login one second later would fail.
    EXPECT_EQ(error_of(login("max", PASSWORD)), too_many);
    server.clock().advance(std::chrono::seconds(1));
    // At exactly 60 seconds the lock is over.
    EXPECT_EQ(login("max", PASSWORD).status, 200);
    // Cleared: one more failure does not lock the name again.
    EXPECT_EQ(error_of(login("max", "falsch123")), "Benutzername oder Passwort ist falsch.");
    EXPECT_EQ(login("max", PASSWORD).status, 200);
}

// Guesses that arrive together are counted as they start, so that no more than ten of them are
// checked against a password, for known and unknown names alike.
TEST(UsersApi, GuessesSentAtOnceAreCheckedNoMoreThanTenTimes) {
    TestServer server;
    server.setup_owner("max");
    for (const std::string& name : {std::string("max"), std::string("niemand")}) {
        SCOPED_TRACE(name);
        std::vector<std::thread> guessers;
        // Twice the limit, so both outcomes must occur: ten guesses are checked and ten turned
        // away. Which thread gets which answer is open, so the answers are counted and not
        // compared by position.
        std::vector<std::string> errors(20);
        for (auto& error : errors) {
            guessers.emplace_back([&] {
                error = error_of(server.post("/api/auth/login",
                                             {{"username", name}, {"password", "falsch123"}}));
            });
        }
        for (auto& guesser : guessers) guesser.join();
        const std::string wrong = "Benutzername oder Passwort ist falsch.";
        // Together with the next count this accounts for all 20 answers, so a different error text
        // would also show up. The second name starts with a count of its own and reaches ten
        // again.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), wrong), 10);
        EXPECT_EQ(std::count(errors.begin(), errors.end(),
                             "Zu viele fehlgeschlagene Anmeldungen. Bitte in einer Minute erneut "
                             "versuchen."),
                  10);
    }
}

TEST(UsersApi, SessionEndsAfterTwentyFourHours) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    // One second before the end the session is still valid. This request must not extend it, since
    // the same cookie is refused one second later.
    server.clock().advance(std::chrono::hours(24) - std::chrono::seconds(1));
    EXPECT_EQ(server.get("/api/profile", cookie).status, 200);
    server.clock().advance(std::chrono::seconds(1));
    EXPECT_EQ(server.get("/api/profile", cookie).status, 401);
    // The status endpoint treats an expired session as signed out and still answers with JSON,
    // while the profile refuses with 401.
    EXPECT_EQ(server.get("/api/auth/status", cookie).json().at("authenticated"), false);
}

TEST(UsersApi, OnlyTheOwnerAddsUsers) {
    TestServer server;
    const std::string owner = server.setup_owner();
    const HttpResult created = server.post("/api/users", registration("kollege", "Egal"), owner);
    ASSERT_EQ(created.status, 201) << created.body;
    // The new user gets no session through this answer, so the owner's browser keeps its own
    // cookie.
    EXPECT_EQ(created.header("Set-Cookie"), "");
    EXPECT_EQ(created.json().at("role"), "user");
    // Here the company is stored as sent, unlike self-registration, where the owner's company
    // replaces it.
    EXPECT_EQ(created.json().at("company_name"), "Egal");

    const std::string colleague = server.login("kollege");
    const HttpResult refused = server.post("/api/users", registration("dritter", "X"), colleague);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(error_of(refused), "Nur der Kontoinhaber darf weitere Benutzerprofile anlegen.");

    // A user who may not add others may still read the list. Its two entries, owner and colleague,
    // also show that the refused third user was not stored.
    const json::value users = server.get("/api/users", colleague).json();
    EXPECT_EQ(users.as_array().size(), 2u);
}

TEST(UsersApi, PasswordChangeNeedsTheCurrentPasswordAndEndsOtherSessions) {
    TestServer server;
    const std::string current = server.setup_owner();
    // A second session for the same account, so that the effect of a password change on the user's
    // other sessions can be seen.
    const std::string other = server.login("inhaber");

    // The new password is sent without the current one; being signed in is not enough to change
    // it.
    const HttpResult missing = server.put("/api/profile", {{"password", "neuesPasswort"}}, current);
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(error_of(missing), "Das aktuelle Passwort ist nicht korrekt.");
    // A refused change must leave the other session alone.
    EXPECT_EQ(server.get("/api/profile", other).status, 200);

    const HttpResult changed = server.put(
        "/api/profile", {{"password", "neuesPasswort"}, {"current_password", PASSWORD}}, current);
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The session that made the change stays signed in; just the other one has to log in again.
    EXPECT_EQ(server.get("/api/profile", current).status, 200);
    EXPECT_EQ(server.get("/api/profile", other).status, 401);
}

TEST(UsersApi, LogoUploadDownloadAndRemoval) {
    TestServer server;
    const std::string cookie = server.setup_owner();
    const std::string logo = png_logo(120, 40);
    std::string broken = encode_base64(logo);
    // A line break between two groups of four characters is the single flaw in the data. A lenient
    // decoder would skip it, so this shows that the upload accepts strict Base64.
    broken.insert(8, "\n");

    const HttpResult refused = server.post(
        "/api/profile/logo",
        {{"filename", "logo.png"}, {"mime_type", "image/png"}, {"content_base64", broken}}, cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(error_of(refused), "Die Logodatei wurde nicht korrekt übertragen.");

    const HttpResult uploaded = server.post("/api/profile/logo",
                                            {{"filename", "logo.png"},
                                             {"mime_type", " IMAGE/PNG "},
                                             {"content_base64", encode_base64(logo)}},
                                            cookie);
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    // The type was sent as " IMAGE/PNG " and is stored trimmed and in lower case; the download
    // below uses the stored form as its Content-Type.
    EXPECT_EQ(uploaded.json().at("logo_mime_type"), "image/png");

    const HttpResult image = server.get("/api/profile/logo", cookie);
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.header("Content-Type"), "image/png");
    // The bytes must come back exactly as sent, including the zero bytes.
    EXPECT_EQ(image.body, logo);

    // The removal answers with the profile's new state, so a client need not load it again to see
    // that the logo is gone.
    EXPECT_EQ(server.del("/api/profile/logo", cookie).json().at("logo_available"), false);
    const HttpResult gone = server.get("/api/profile/logo", cookie);
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(error_of(gone), "Für dieses Profil wurde noch kein Logo hinterlegt.");
}

// GET /api/profile writes its answer from the session user directly; it must be the same text as
// the answers built through a JSON tree: the profile update's answer for the owner, and the
// status answer's user for everyone else. Filled members with quotes, umlauts and a logo, and
// members left empty or null.
TEST(UsersApi, ProfileAnswerIsTheSameTextAsTheUserInEveryOtherAnswer) {
    TestServer server;
    const std::string owner = server.setup_owner();
    // The logo is uploaded before the profile change so that both answers compared below contain
    // its members, including a file name with quotes that JSON has to escape.
    ASSERT_EQ(server.post("/api/profile/logo",
                          {{"filename", "Firmen\"logo\".png"},
                           {"mime_type", "image/png"},
                           {"content_base64", encode_base64(png_logo(120, 40))}},
                          owner)
                  .status,
              201);
    const HttpResult updated = server.put(
        "/api/profile",
        {{"company_name", "Müller & Söhne \"Bau\" GmbH"}, {"managing_directors", "Jörg\tMüller"},
         {"payment_terms_days", 30}, {"vat_return_period", "quarterly"},
         {"vat_permanent_extension", true}, {"vat_basis", "cash"},
         {"datev_consultant_number", 1234}, {"registration_open", true}},
        owner);
    ASSERT_EQ(updated.status, 200) << updated.body;
    const HttpResult profile = server.get("/api/profile", owner);
    EXPECT_EQ(profile.status, 200);
    // Compares the raw text and not the parsed values, so the order of members, the escaping of
    // quotes and tabs and the form of numbers must agree too.
    EXPECT_EQ(profile.body, updated.body);
    EXPECT_EQ(profile.header("Content-Type"), updated.header("Content-Type"));
    EXPECT_EQ(profile.header("Cache-Control"), "no-store");
    // This number was never set, so it covers the null case next to datev_consultant_number, which
    // is filled.
    EXPECT_EQ(profile.json().at("datev_client_number"), nullptr);

    ASSERT_EQ(server.post("/api/users",
                          {{"username", "kollege"},
                           {"password", PASSWORD},
                           {"first_name", "Kai"},
                           {"last_name", "Lange"}},
                          owner)
                  .status,
              201);
    const std::string colleague = server.login("kollege");
    const HttpResult status = server.get("/api/auth/status", colleague);
    // The status answer is parsed and its user written out again, which must give the profile's
    // exact text. A colleague's profile has no registration_open, so the two can match.
    EXPECT_EQ(server.get("/api/profile", colleague).body, write_json(status.json().at("user")));
}

// Two setups that overlap both succeed, unlike a second setup sent after the first has finished,
// which is refused. There must still be just one owner.
TEST(UsersApi, SimultaneousSetupsGiveOneOwnerAndOneUser) {
    TestServer server;
    std::vector<HttpResult> answers(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run; the
        // answers are shared by reference, each thread filling its own slot.
        threads.emplace_back([&, i] {
            answers[i] = server.post("/api/auth/setup", registration("erster" + std::to_string(i),
                                                                     "Firma " + std::to_string(i)));
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<std::string> roles;
    for (const auto& answer : answers) {
        ASSERT_EQ(answer.status, 201) << answer.body;
        roles.emplace_back(answer.json().at("user").at("role").as_string());
    }
    // Either request may win, so the roles are sorted before they are compared.
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<std::string>{"owner", "user"}));
    // The requests named different companies, "Firma 0" and "Firma 1". Equal names in the answers
    // show that the later account took over the owner's company.
    EXPECT_EQ(answers[0].json().at("user").at("company_name"),
              answers[1].json().at("user").at("company_name"));
}

}  // namespace
}  // namespace kontavia
