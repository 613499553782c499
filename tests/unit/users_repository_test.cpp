/*
 * Runs registration, login, sessions, profile changes, logos and the user list against an SQLite
 * database in a directory of its own for each test. The fixture shares one settable clock with the
 * repository, so timestamps and session ends can be checked to the exact value. Stores are built
 * afresh for each call, and what one call leaves for the next passes through the repository. Most
 * tests start from one complete registration request, whose first use makes the owner, and then
 * change single members. Results are read from the returned JSON records and, for secrets and
 * refused writes, by SQL over a separate connection.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/json.h"
#include "kontavia/storage/users_store.h"
#include "support/fast_temp.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using Role = UserRole;

// Written in the same form in which records give their timestamps, so a test can compare
// `created_at` with it directly.
constexpr const char* START_TIME = "2025-01-15T10:00:00+00:00";
// Nine characters, one more than the minimum of eight. Tests that need a wrong password must use
// another text of valid length.
constexpr const char* PASSWORD = "geheim123";

// A request that satisfies all the registration rules. Tests for refusals start from it and break
// one member, so the message they see can come from that member alone. A test that changes the
// password has to change the confirmation too.
json::object owner_request(const std::string& username = "inhaber") {
    return {{"username", username},
            {"password", PASSWORD},
            {"password_confirmation", PASSWORD},
            {"first_name", "Erika"},
            {"last_name", "Muster"},
            {"street", "Hauptstraße"},
            {"house_number", "5"},
            {"postal_code", "12345"},
            {"city", "Berlin"},
            {"company_name", "Muster GmbH"},
            {"vat_id", "DE123456789"},
            {"small_business", true}};
}

std::string read_text_id(const json::object& user) {
    // Returns a copy, because callers often pass the temporary result of `register_user`, which is
    // gone at the end of the statement.
    return std::string(user.at("id").as_string());
}

// A PNG or JPEG whose header announces `width` x `height`, padded with zero bytes to `size`.
std::string png_image(unsigned width, unsigned height, std::size_t size = 64) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // Writes the highest byte first, as PNG requires. The parameter is unsigned because a case
    // uses a width of 4000000000, which does not fit a 32-bit signed integer.
    const auto be32 = [&](unsigned value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(value >> shift));
    };
    // The length counts only the chunk's data: 4 bytes of width, 4 of height and the 5 bytes that
    // follow. The name and the CRC are not part of it.
    be32(13);
    bytes += "IHDR";
    be32(width);
    be32(height);
    // The length must be given, because the text contains zero bytes and would otherwise end at
    // the first one.
    bytes += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bit RGB, no interlace
    be32(0);                                          // CRC (not checked by header readers)
    // The header takes 33 bytes. The maximum keeps a smaller `size` from cutting it off; a larger
    // one pads the image up to the byte, which the tests of the 2 MB limit rely on.
    bytes.resize(std::max(size, bytes.size()), '\0');
    return bytes;
}

std::string jpeg_image(unsigned width, unsigned height) {
    // The segment length 0x0b is 11: 2 bytes for itself, 1 for the precision, 2 for each side, 1
    // for the component count and 3 for the component. It has to change if the fields below do.
    std::string bytes("\xff\xd8\xff\xc0\x00\x0b\x08", 7);
    // JPEG stores the height before the width, the reverse of PNG. Each side has 16 bits, so
    // values above 65535 would lose their upper bits here.
    bytes.push_back(static_cast<char>(height >> 8));
    bytes.push_back(static_cast<char>(height & 0xff));
    bytes.push_back(static_cast<char>(width >> 8));
    bytes.push_back(static_cast<char>(width & 0xff));
    bytes += std::string("\x01\x01\x11\x00", 4);  // one grey component
    return bytes;
}

// Gives each test an empty database, a clock at `START_TIME` and helpers that look into the tables
// past the store.
class UsersRepositoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        // Two random numbers in the name keep tests that run at the same time in separate
        // processes out of each other's database.
        directory_ = kontavia::testing::fast_temp_directory() /
                     ("kontavia-users-" + std::to_string(seed()) + std::to_string(seed()));
        // The clock is shared, not copied, so advancing it in a test changes the time that the
        // repository sees.
        clock_ = std::make_shared<FixedClock>(parse_utc_timestamp(START_TIME));
        repository_ =
            std::make_unique<AccountingRepository>(directory_ / "data" / "accounting.db", clock_);
    }
    void TearDown() override {
        // The repository goes first, so that it no longer uses the database files when their
        // directory is removed.
        repository_.reset();
        std::filesystem::remove_all(directory_);
    }

    AccountingRepository& repository() { return *repository_; }
    // Returns a new store by value each time. A test therefore cannot pass thanks to something
    // remembered in an earlier store object.
    UsersStore users() { return UsersStore(*repository_); }

    // Expects `action` to throw exactly `ErrorType` with `message`.
    template <typename ErrorType, typename Action>
    static void expect_error(Action&& action, const std::string& message) {
        // Only `ErrorType` is caught here; an unrelated exception escapes and GoogleTest reports
        // it as a failure. If the action throws nothing, the added failure names the message that
        // was expected.
        try {
            action();
            ADD_FAILURE() << "no error, expected: " << message;
        } catch (const ErrorType& error) {
            EXPECT_EQ(error.what(), message);
        }
    }

    std::int64_t count(const std::string& sql) {
        // Opens its own connection, so it sees what has been committed. The query must yield a
        // row, since reading a column without one throws.
        SQLite::Database db = repository().connect();
        return db.execAndGet(sql).getInt64();
    }
    std::string text(const std::string& sql) {
        SQLite::Database db = repository().connect();
        return db.execAndGet(sql).getString();
    }

    std::filesystem::path directory_;
    std::shared_ptr<FixedClock> clock_;
    std::unique_ptr<AccountingRepository> repository_;
};

TEST_F(UsersRepositoryTest, FirstRegistrationMakesTheOwnerWithTheSafeRecord) {
    EXPECT_FALSE(users().has_users());
    const json::object owner = users().register_user(owner_request());
    EXPECT_TRUE(users().has_users());

    // Names are collected in the order of the record and compared as a sequence, so a moved member
    // fails just like a missing or added one. The list holds neither the password hash nor its
    // salt, which must not reach the record.
    std::vector<std::string> members;
    for (const auto& member : owner) members.emplace_back(member.key());
    const std::vector<std::string> expected = {"id",
                                               "username",
                                               "first_name",
                                               "last_name",
                                               "display_name",
                                               "address",
                                               "street",
                                               "house_number",
                                               "postal_code",
                                               "city",
                                               "company_name",
                                               "vat_id",
                                               "logo_available",
                                               "logo_mime_type",
                                               "logo_filename",
                                               "small_business",
                                               "role",
                                               "created_at",
                                               "updated_at",
                                               "tax_number",
                                               "country_code",
                                               "email",
                                               "phone",
                                               "iban",
                                               "bic",
                                               "bank_name",
                                               "payment_terms_days",
                                               "register_court",
                                               "register_number",
                                               "managing_directors",
                                               "legal_form", "profit_method",
                                               "e_invoice_default",

                                               "vat_return_period",
                                               "vat_permanent_extension",
                                               "vat_basis",
                                               "datev_consultant_number",
                                               "datev_client_number"};
    EXPECT_EQ(members, expected);
    EXPECT_EQ(owner.at("role"), "owner");
    EXPECT_EQ(owner.at("display_name"), "Erika Muster");
    EXPECT_EQ(owner.at("address"), "Hauptstraße 5, 12345 Berlin");
    EXPECT_EQ(owner.at("small_business"), true);
    EXPECT_EQ(owner.at("logo_available"), false);
    EXPECT_EQ(owner.at("created_at"), START_TIME);
    EXPECT_EQ(owner.at("id").as_string().size(), 36u);

    // The stored secret is a fresh salt and the PBKDF2 digest, never the password.
    const std::string salt = text("SELECT password_salt FROM users");
    // 32 hex digits are a salt of 16 bytes. This is an assertion because the next check
    // dereferences the result of `from_hex`.
    ASSERT_EQ(salt.size(), 32u);
    // Computes the digest again from the stored salt with 310000 rounds and 32 bytes of output.
    // Changing either number in the store would break the login of users already stored.
    EXPECT_EQ(text("SELECT password_hash FROM users"),
              to_hex(pbkdf2_sha256(PASSWORD, *from_hex(salt), 310000, 32)));
}

TEST_F(UsersRepositoryTest, LaterRegistrationInheritsThePrimaryCompanyData) {
    const json::object owner = users().register_user(owner_request());

    // The request tries to bring its own company data, address, tax status and role. Of the
    // changed members only the first name may take effect; the rest must come from the owner, and
    // the role stays "user".
    json::object request = owner_request("zweite");
    request["first_name"] = "Max";
    for (auto key : {"street", "house_number", "postal_code", "city", "company_name", "vat_id"}) {
        request[key] = "Anderes";
    }
    request["small_business"] = false;
    request["address"] = "Anderswo 1, 99999 Irgendwo";
    request["role"] = "owner";
    const json::object user = users().register_user(request);

    EXPECT_EQ(user.at("role"), "user");
    EXPECT_EQ(user.at("first_name"), "Max");
    for (auto key : {"street", "house_number", "postal_code", "city", "company_name", "vat_id",
                     "small_business", "address"}) {
        EXPECT_EQ(user.at(key), owner.at(key)) << key;
    }
}

// The user record is read from the stored row by column position. Stored values outside the
// rules of the profile (written by older versions or by hand) read as the record shows them:
// the same through the session lookup, the user list and the JSON record of the session.
TEST_F(UsersRepositoryTest, StoredValuesOutsideTheRulesReadAsTheRecordShowsThem) {
    const std::string user_id = read_text_id(users().register_user(owner_request()));
    // One session serves all cases, because the updates below touch only the user's row.
    const std::string token = users().create_session(user_id);
    struct Case {
        std::string update;
        std::string member;
        json::value expected;
    };
    // The cases show how a stored value is read: blanks around the name are trimmed, and a blob in
    // a text column reads as empty. The type and name of a logo depend on stored content, and a
    // blob of zero bytes is no logo. "30 Tage" falls back to 14 days while 0 remains 0, and an
    // unknown profit method reads as "balance_sheet".
    const std::vector<Case> cases = {
        {"first_name = '  Erika'", "display_name", "Erika Muster"},
        {"first_name = '', last_name = ''", "display_name", ""},
        {"phone = x'4142'", "phone", ""},
        {"logo_mime_type = 'image/png', logo_filename = 'a.png'", "logo_mime_type", ""},
        {"logo_content = x'00', logo_filename = 'a.png'", "logo_filename", "a.png"},
        {"logo_content = x''", "logo_available", false},
        {"payment_terms_days = '30 Tage'", "payment_terms_days", 14},
        {"payment_terms_days = 0", "payment_terms_days", 0},
        {"profit_method = 'eur'", "profit_method", "balance_sheet"},
        {"profit_method = 'cash_basis'", "profit_method", "cash_basis"},
        {"datev_consultant_number = '12 34'", "datev_consultant_number", nullptr},
        {"datev_client_number = 77", "datev_client_number", 77},
    };
    const auto run = [&](const std::string& sql) {
        SQLite::Database db = repository().connect();
        db.exec(sql);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        // There is no WHERE clause, as the table holds a single user.
        run("UPDATE users SET " + c.update);
        const auto user = users().session_user(token);
        ASSERT_TRUE(user);
        const json::object record = user_record_json(*user);
        EXPECT_EQ(record.at(c.member), c.expected);
        // The same row must read alike on the three paths: the session's user turned into JSON,
        // the JSON lookup by session and the list.
        EXPECT_EQ(*users().get_user_by_session(token), record);
        EXPECT_EQ(users().list_users().at(0).as_object(), record);
        // Puts the changed columns back before the next case. Without this the cases would add up,
        // and a logo left from one would change the result of another.
        run("UPDATE users SET first_name = 'Erika', last_name = 'Muster', vat_id = 'DE123456789', "
            "phone = '', logo_mime_type = '', logo_filename = '', logo_content = NULL, "
            "payment_terms_days = 14, profit_method = 'balance_sheet', "
            "datev_consultant_number = NULL, datev_client_number = NULL");
    }
}

// Both forms of a record give the same JSON text, whatever its members hold.
TEST_F(UsersRepositoryTest, RecordWrittenAsTextEqualsItsJsonObject) {
    UserRecord user;
    user.id = "u-1";
    // Quotes, a tab and a backslash have to be escaped, and the company name below ends in a byte
    // that is not valid UTF-8. Both writers must treat these alike.
    user.first_name = "Jörg \"J\"";
    user.display_name = "Jörg\t\\";
    user.logo_available = true;
    user.company_name = std::string("kaputt \xff", 8);
    user.tax.datev_client_number = 5;
    std::string text;
    JsonWriter out(text);
    // `write_user_members` writes only the members, so the caller opens and closes the object
    // around them.
    out.begin_object();
    write_user_members(out, user);
    out.end_object();
    EXPECT_EQ(text, write_json(user_record_json(user)));
    // The same 38 members as in the list of the first registration test. A new member has to be
    // added to both writers and to both tests.
    EXPECT_EQ(user_record_json(user).size(), 38u);
}

TEST_F(UsersRepositoryTest, RegistrationInheritsFromTheEarliestOwnerElseTheEarliestUser) {
    users().register_user(owner_request());
    json::object older = owner_request("aelter");
    older["company_name"] = "Ältere AG";
    // Creates the user without company defaults, so "Ältere AG" from the request is kept.
    // `register_user` would have replaced it with the owner's company.
    users().create_user(older, std::nullopt, Role::User);
    const auto run = [&](const std::string& sql) {
        SQLite::Database db = repository().connect();
        db.exec(sql);
    };
    // The clock stands in 2025, so this makes the second user the earliest one while the first
    // remains the only owner.
    run("UPDATE users SET created_at = '2024-01-01T00:00:00+00:00' WHERE username = 'aelter'");

    struct Case {
        const char* change;
        const char* company;
    };
    // The changes build on one another, so their order matters: the second case makes "aelter" an
    // owner as well, and the third takes the role from both. Users registered in between are all
    // newer and cannot become the source of the data.
    const Case cases[] = {
        {"", "Muster GmbH"},  // an owner goes before an older plain user
        {"UPDATE users SET role = 'owner' WHERE username = 'aelter'", "Ältere AG"},
        {"UPDATE users SET role = 'user'", "Ältere AG"},  // no owner: the earliest user
    };
    int registered = 0;
    for (const auto& c : cases) {
        run(c.change);
        const json::object user =
            users().register_user(owner_request("neu" + std::to_string(registered++)));
        EXPECT_EQ(user.at("role"), "user") << c.change;
        EXPECT_EQ(user.at("company_name"), c.company) << c.change;
    }

    // Two owners of the same moment: the smaller id decides.
    run("UPDATE users SET role = 'owner', created_at = '2024-01-01T00:00:00+00:00' "
        "WHERE username IN ('inhaber', 'aelter')");
    // The ids are not known beforehand, so the expected company is read with the same order by id
    // instead of being written down.
    const std::string first_by_id = text(
        "SELECT company_name FROM users WHERE username IN ('inhaber', 'aelter') ORDER BY id "
        "LIMIT 1");
    EXPECT_EQ(users().register_user(owner_request("gleichstand")).at("company_name"),
              json::value(first_by_id));
}

TEST_F(UsersRepositoryTest, AdditionalUserGetsTheOwnerCompanyUnlessTheRequestNamesIt) {
    const json::object owner = users().register_user(owner_request());
    json::object request = owner_request("buchhaltung");
    // The members are removed, not emptied, so that the defaults have something to fill. The city
    // is given again below and must win over the owner's.
    for (auto key : {"street", "house_number", "postal_code", "city", "company_name", "vat_id",
                     "small_business"}) {
        request.erase(key);
    }
    request["city"] = "Potsdam";
    const json::object user =
        users().create_additional_user(request, company_defaults_from_row(owner));
    EXPECT_EQ(user.at("role"), "user");
    EXPECT_EQ(user.at("company_name"), "Muster GmbH");
    EXPECT_EQ(user.at("small_business"), true);
    // The address is put together after the merge: street, number and postal code from the owner,
    // the city from the request. This differs from `register_user`, which ignores company data in
    // later requests.
    EXPECT_EQ(user.at("address"), "Hauptstraße 5, 12345 Potsdam");
}

TEST_F(UsersRepositoryTest, RefusesInvalidNewUsersWithTheFirstBrokenRule) {
    struct Case {
        const char* member;
        json::value value;
        const char* message;
    };
    const std::string long_name(81, 'a');
    // The lengths are one above their limits: 81 for 80, 21 for 20 and 51 for 50. A null or a text
    // of blanks counts as missing, just like an empty one.
    const Case cases[] = {
        {"password_confirmation", json::value("anders123"),
         "Die beiden Passwörter stimmen nicht überein."},
        {"username", json::value(""), "Benutzername ist erforderlich."},
        {"username", json::value(long_name), "Benutzername darf höchstens 80 Zeichen enthalten."},
        {"username", json::value("ab"),
         "Der Benutzername muss mindestens 3 Zeichen lang sein und darf keine Leerzeichen "
         "enthalten."},
        {"username", json::value("max mustermann"),
         "Der Benutzername muss mindestens 3 Zeichen lang sein und darf keine Leerzeichen "
         "enthalten."},
        {"first_name", json::value(nullptr), "Vorname ist erforderlich."},
        {"last_name", json::value("  "), "Name ist erforderlich."},
        {"postal_code", json::value(std::string(21, '1')),
         "Postleitzahl darf höchstens 20 Zeichen enthalten."},
        {"company_name", json::value(""), "Unternehmensname ist erforderlich."},
        {"vat_id", json::value(std::string(51, 'X')),
         "Umsatzsteuer-ID darf höchstens 50 Zeichen enthalten."},
    };
    for (const auto& c : cases) {
        json::object request = owner_request();
        request[c.member] = c.value;
        expect_error<AccountingError>([&] { users().register_user(request); }, c.message);
    }
    // The user name is checked before the password, the password before the other fields.
    json::object request = owner_request("ab");
    // Both members get the same short text. Otherwise the differing confirmation could be reported
    // instead of the length.
    request["password"] = request["password_confirmation"] = "kurz";
    request.erase("first_name");
    expect_error<AccountingError>(
        [&] { users().register_user(request); },
        "Der Benutzername muss mindestens 3 Zeichen lang sein und darf keine Leerzeichen "
        "enthalten.");
    request["username"] = "gueltig";
    expect_error<AccountingError>([&] { users().register_user(request); },
                                  "Das Passwort muss mindestens 8 Zeichen lang sein.");
    // Covers all the refusals above at once: none of them may have left a user behind, or the next
    // registration would no longer make the owner.
    EXPECT_FALSE(users().has_users());
}

TEST_F(UsersRepositoryTest, PasswordLengthIsCountedInCharacters) {
    struct Case {
        std::string password;
        const char* message;  // nullptr: accepted
    };
    // The umlaut and the ß take two bytes each. Seven of them are 14 bytes and still too short,
    // while 512 are 1024 bytes and still allowed, so a check by bytes would fail on both sides.
    const Case cases[] = {
        {"1234567", "Das Passwort muss mindestens 8 Zeichen lang sein."},
        {"äääääää", "Das Passwort muss mindestens 8 Zeichen lang sein."},  // 14 bytes
        {"ääääääää", nullptr},
        {[] {
             std::string text;
             for (int i = 0; i < 512; ++i) text += "ß";
             return text;
         }(),
         nullptr},
        {std::string(513, 'x'), "Das Passwort ist zu lang."},
    };
    // Counts the accepted users and also makes the next name. A refused request stores nothing, so
    // its name can be used again.
    int created = 0;
    for (const auto& c : cases) {
        json::object request = owner_request("nutzer" + std::to_string(created));
        request["password"] = request["password_confirmation"] = c.password;
        if (c.message == nullptr) {
            EXPECT_NO_THROW(users().register_user(request));
            ++created;
        } else {
            expect_error<AccountingError>([&] { users().register_user(request); }, c.message);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM users"), created);
}

TEST_F(UsersRepositoryTest, LoginIgnoresNameCaseButNotPasswordBlanks) {
    json::object request = owner_request("max");
    // The password starts with two blanks. If it were trimmed when stored or checked, the attempt
    // with "geheim123" below would succeed.
    request["password"] = request["password_confirmation"] = "  geheim123";
    users().register_user(request);

    // The name is trimmed and compared without regard to case, but the record returns it as it was
    // registered.
    EXPECT_EQ(users().authenticate_user(" MAX ", "  geheim123").at("username"), "max");
    // A wrong password, an unknown name and empty input must give the same message, so that the
    // answer does not tell which names exist.
    for (auto [name, password] :
         {std::pair{"max", "geheim123"}, std::pair{"moritz", "  geheim123"}, std::pair{"", ""}}) {
        expect_error<AuthenticationError>([&] { users().authenticate_user(name, password); },
                                          "Benutzername oder Passwort ist falsch.");
    }

    json::object twin = owner_request("MAX");
    expect_error<AccountingError>([&] { users().register_user(twin); },
                                  "Dieser Benutzername ist bereits vergeben.");
}

TEST_F(UsersRepositoryTest, UnknownUserNameCostsOneDigestLikeAWrongPassword) {
    users().register_user(owner_request());
    // Measures real time with the steady clock, since the fixture's clock stands still. Both calls
    // fail, one on the password and one on the name.
    const auto elapsed = [&](const char* name) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(users().authenticate_user(name, "falsch123"), AuthenticationError);
        return std::chrono::steady_clock::now() - start;
    };
    const auto known = elapsed("inhaber");
    // An unknown name must cost a digest too, or the response time would reveal which names are
    // registered. The factor of three leaves room for a busy machine.
    const auto unknown = elapsed("niemand");
    // A missing digest would answer in well under a tenth of the time.
    EXPECT_GT(unknown * 3, known);
}

TEST_F(UsersRepositoryTest, SessionsEndTwentyFourHoursAfterCreation) {
    const std::string user_id = read_text_id(users().register_user(owner_request()));
    // The quarter of a second shows that stored timestamps keep fractions and that the end of the
    // session has the same fraction as its start.
    clock_->set(parse_utc_timestamp(START_TIME) + std::chrono::milliseconds(250));
    const std::string token = users().create_session(user_id);

    // 32 bytes in base64url without padding take 43 characters, because 256 bits at 6 bits each
    // need 42.7.
    EXPECT_EQ(token.size(), 43u);
    EXPECT_EQ(
        token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
        std::string::npos);
    // The table holds only the hash of the token, so a session cannot be taken over from the
    // stored row.
    EXPECT_EQ(text("SELECT token_hash FROM auth_sessions"), sha256_hex(token));
    EXPECT_EQ(text("SELECT created_at FROM auth_sessions"), "2025-01-15T10:00:00.250000+00:00");
    EXPECT_EQ(text("SELECT expires_at FROM auth_sessions"), "2025-01-16T10:00:00.250000+00:00");

    clock_->advance(std::chrono::hours(1));
    const std::string later_token = users().create_session(user_id);

    // One hour has already passed, so this leads to 23:59:59 after the first session began, its
    // last valid second. The second session still has an hour and one second left.
    clock_->advance(std::chrono::hours(23) - std::chrono::seconds(1));
    ASSERT_TRUE(users().get_user_by_session(token));
    EXPECT_EQ(read_text_id(*users().get_user_by_session(token)), user_id);

    clock_->advance(std::chrono::seconds(1));
    // At exactly 24 hours the session is over. The lookup also deletes the expired row, which the
    // count in the next check shows.
    EXPECT_FALSE(users().get_user_by_session(token));
    EXPECT_EQ(count("SELECT COUNT(*) FROM auth_sessions"), 1);  // only the later one is left
    EXPECT_TRUE(users().get_user_by_session(later_token));
    EXPECT_FALSE(users().get_user_by_session(""));
    EXPECT_FALSE(users().get_user_by_session("unbekannt"));
}

TEST_F(UsersRepositoryTest, LogoutDeletesOnlyItsOwnSessionAndNeverFails) {
    const std::string user_id = read_text_id(users().register_user(owner_request()));
    const std::string first = users().create_session(user_id);
    const std::string second = users().create_session(user_id);
    EXPECT_NO_THROW(users().delete_session(""));
    EXPECT_NO_THROW(users().delete_session("unbekannt"));
    users().delete_session(first);
    EXPECT_FALSE(users().get_user_by_session(first));
    EXPECT_TRUE(users().get_user_by_session(second));
}

TEST_F(UsersRepositoryTest, ProfileUpdateMergesOverTheStoredValues) {
    const json::object owner = users().register_user(owner_request());
    const std::string id = read_text_id(owner);
    clock_->advance(std::chrono::minutes(5));

    // An empty password means no change, and neither the role nor a ready-made address is taken
    // from the request. The last argument is the token of the current session, here none.
    const json::object updated = users().update_user(
        id, {{"city", "Potsdam"}, {"password", ""}, {"role", "user"}, {"address", "x"}}, "");
    // All members but the three named must be unchanged, so this loop also proves that the owner
    // keeps the role.
    for (const auto& member : owner) {
        const std::string key(member.key());
        if (key == "city" || key == "address" || key == "updated_at") continue;
        EXPECT_EQ(updated.at(key), member.value()) << key;
    }
    EXPECT_EQ(updated.at("city"), "Potsdam");
    EXPECT_EQ(updated.at("address"), "Hauptstraße 5, 12345 Potsdam");
    EXPECT_EQ(updated.at("updated_at"), "2025-01-15T10:05:00+00:00");

    const std::string hash_before = text("SELECT password_hash FROM users");
    struct Case {
        json::object request;
        const char* message;
    };
    // These cases also fix the order of the checks. The profile fields come before the password,
    // as an empty city wins over "kurz5". The length of the new password comes before the current
    // one, as "kurz5" alone is reported as too short.
    const Case cases[] = {
        {{{"password", "kurz5"}}, "Das neue Passwort muss mindestens 8 Zeichen lang sein."},
        {{{"password", std::string(513, 'x')}, {"current_password", PASSWORD}},
         "Das Passwort ist zu lang."},
        {{{"password", "neuesPasswort"}}, "Das aktuelle Passwort ist nicht korrekt."},
        {{{"password", "neuesPasswort"}, {"current_password", "falsch123"}},
         "Das aktuelle Passwort ist nicht korrekt."},
        {{{"city", ""}, {"password", "kurz5"}}, "Ort ist erforderlich."},
        {{{"username", "a b c"}, {"city", "Köln"}},
         "Der Benutzername muss mindestens 3 Zeichen lang sein und darf keine Leerzeichen "
         "enthalten."},
    };
    for (const auto& c : cases) {
        expect_error<AccountingError>([&] { users().update_user(id, c.request, ""); }, c.message);
    }
    // A refused update must write nothing, not even its valid parts, such as the new city next to
    // a bad user name. This has to run before the second user is registered, because the query
    // names no user.
    EXPECT_EQ(text("SELECT password_hash FROM users"), hash_before);
    EXPECT_EQ(text("SELECT city FROM users"), "Potsdam");

    users().register_user(owner_request("zweite"));
    expect_error<AccountingError>(
        [&] {
            // The spelling differs from the stored "zweite" only in case, and the names still
            // collide.
            users().update_user(id, {{"username", "ZWEITE"}}, "");
        },
        "Dieser Benutzername ist bereits vergeben.");
    expect_error<AuthenticationError>(
        [&] {
            users().update_user("fehlt", {{"city", "Köln"}}, "");
        },
        "Das Benutzerprofil wurde nicht gefunden.");
}

TEST_F(UsersRepositoryTest, PasswordChangeEndsEveryOtherSession) {
    const std::string id = read_text_id(users().register_user(owner_request()));
    const std::string current = users().create_session(id);
    const std::string other = users().create_session(id);
    const std::string salt_before = text("SELECT password_salt FROM users");

    // The token in the last argument marks the session that survives the change.
    users().update_user(id, {{"password", "neuesPasswort"}, {"current_password", PASSWORD}},
                        current);

    // A new password gets a new salt; the old one is not used again.
    EXPECT_NE(text("SELECT password_salt FROM users"), salt_before);
    EXPECT_TRUE(users().get_user_by_session(current));
    EXPECT_FALSE(users().get_user_by_session(other));
    EXPECT_NO_THROW(users().authenticate_user("inhaber", "neuesPasswort"));
    EXPECT_THROW(users().authenticate_user("inhaber", PASSWORD), AuthenticationError);
}

TEST_F(UsersRepositoryTest, LogoChecksInOrder) {
    const std::string id = read_text_id(users().register_user(owner_request()));
    struct Case {
        const char* mime_type;
        std::string content;
        const char* filename;
        const char* message;  // nullptr: stored
    };
    // Kept outside the table because a case holds only a pointer to the file name, and the text
    // must live as long as the cases.
    const std::string long_filename(256, 'a');
    // The first image sits exactly on the limits, 8000 pixels a side and 2097152 bytes, and one
    // more of either is refused. The type and the file name are trimmed and the type is lowered,
    // yet "image/jpg" is not accepted. The content must match the announced type as well.
    const Case cases[] = {
        {" IMAGE/PNG ", png_image(8000, 8000, 2097152), "logo.png", nullptr},
        {"image/jpeg", jpeg_image(640, 480), " briefkopf.jpg ", nullptr},
        {"image/png", "", "logo.png", "Das Logo ist leer oder größer als 2 MB."},
        {"image/png", png_image(10, 10, 2097153), "logo.png",
         "Das Logo ist leer oder größer als 2 MB."},
        {"image/jpg", jpeg_image(10, 10), "logo.jpg",
         "Als Logo sind PNG- oder JPEG-Dateien zulässig."},
        {"image/jpeg", png_image(10, 10), "logo.png",
         "Als Logo sind PNG- oder JPEG-Dateien zulässig."},
        {"image/png", jpeg_image(10, 10), "logo.jpg",
         "Als Logo sind PNG- oder JPEG-Dateien zulässig."},
        {"image/gif", "GIF89a", "logo.gif", "Als Logo sind PNG- oder JPEG-Dateien zulässig."},
        {"image/png", std::string("\x89PNG\r\n\x1a\nkaputt", 14), "logo.png",
         "Die Logodatei konnte nicht als Bild gelesen werden."},
        {"image/png", png_image(8001, 10), "logo.png",
         "Das Logo hat ungültige oder zu große Bildabmessungen."},
        {"image/jpeg", jpeg_image(10, 8001), "logo.jpg",
         "Das Logo hat ungültige oder zu große Bildabmessungen."},
        // Sides far beyond the limit are still a size, not an unreadable file.
        {"image/png", png_image(20000, 20000), "logo.png",
         "Das Logo hat ungültige oder zu große Bildabmessungen."},
        {"image/png", png_image(4000000000u, 1), "logo.png",
         "Das Logo hat ungültige oder zu große Bildabmessungen."},
        {"image/png", png_image(10, 10), "  ", "Dateiname ist erforderlich."},
        {"image/png", png_image(10, 10), long_filename.c_str(),
         "Dateiname darf höchstens 255 Zeichen enthalten."},
    };
    for (const auto& c : cases) {
        if (c.message == nullptr) {
            const json::object user =
                users().update_user_logo(id, c.filename, c.mime_type, c.content);
            EXPECT_EQ(user.at("logo_available"), true);
            // Reads the logo back through the store, so the returned record is compared with what
            // was really saved.
            const LogoRecord logo = users().get_user_logo(id);
            EXPECT_EQ(logo.content, c.content);
            EXPECT_EQ(user.at("logo_mime_type").as_string(), logo.mime_type);
            EXPECT_EQ(user.at("logo_filename").as_string(), logo.filename);
        } else {
            expect_error<AccountingError>(
                [&] { users().update_user_logo(id, c.filename, c.mime_type, c.content); },
                c.message);
        }
    }
    // The last accepted logo is still stored, unchanged by the refused ones.
    EXPECT_EQ(users().get_user_logo(id).mime_type, "image/jpeg");
    // The second case was the last accepted one, so its trimmed name must still be there after all
    // the refusals.
    EXPECT_EQ(users().get_user_logo(id).filename, "briefkopf.jpg");
    EXPECT_EQ(text("SELECT logo_mime_type FROM users WHERE id = '" + id + "'"), "image/jpeg");

    const json::object removed = users().remove_user_logo(id);
    EXPECT_EQ(removed.at("logo_available"), false);
    EXPECT_EQ(removed.at("logo_filename"), "");
    expect_error<InvoiceNotFoundError>([&] { users().get_user_logo(id); },
                                       "Für dieses Profil wurde noch kein Logo hinterlegt.");
    // Removing a logo that is already gone is no error, unlike reading one. An unknown user fails
    // in both the removal and the upload.
    EXPECT_NO_THROW(users().remove_user_logo(id));
    expect_error<AuthenticationError>([&] { users().remove_user_logo("fehlt"); },
                                      "Das Benutzerprofil wurde nicht gefunden.");
    expect_error<AuthenticationError>(
        [&] { users().update_user_logo("fehlt", "a.png", "image/png", png_image(1, 1)); },
        "Das Benutzerprofil wurde nicht gefunden.");
}

TEST_F(UsersRepositoryTest, ListsUsersByLastThenFirstNameInBinaryOrder) {
    const json::object owner = users().register_user(owner_request());
    const auto company = company_defaults_from_row(owner);
    // Binary order puts capital ASCII letters before small ones and both before "Ä", whose first
    // UTF-8 byte is 0xC3. "adler" therefore comes after "Zander", and "Ärger" comes last. "Bert"
    // and "Erika" share a last name and are ordered by the first.
    for (auto [username, first, last] :
         {std::tuple{"ulrike", "Ulrike", "adler"}, std::tuple{"ulf", "Ulf", "Ärger"},
          std::tuple{"bert", "Bert", "Muster"}, std::tuple{"zora", "Zora", "Zander"}}) {
        json::object request = owner_request(username);
        request["first_name"] = first;
        request["last_name"] = last;
        users().create_user(request, company, Role::User);
    }
    std::vector<std::string> names;
    for (const auto& user : users().list_users()) {
        names.emplace_back(user.at("display_name").as_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Bert Muster", "Erika Muster", "Zora Zander",
                                               "Ulrike adler", "Ulf Ärger"}));
}

TEST_F(UsersRepositoryTest, SimultaneousRegistrationsMakeOneOwner) {
    // Hides the fixture's `users()`, which is why the threads build their store directly. The
    // vector has its full size from the start, and each thread writes to its own element, so no
    // lock is needed.
    std::vector<json::object> users(2);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        // `i` is captured by value, because the loop changes it while the thread may still be
        // starting.
        threads.emplace_back([&, i] {
            json::object request = owner_request("gleichzeitig" + std::to_string(i));
            request["company_name"] = "Firma " + std::to_string(i);
            users[static_cast<std::size_t>(i)] = UsersStore(repository()).register_user(request);
        });
    }
    // Both threads must be finished before the results are read; the join also makes their writes
    // visible here.
    for (auto& thread : threads) thread.join();
    // Both registrations may find the table empty at first. Checking for users and inserting the
    // new one must be a single step, or there could be two owners.
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE role = 'owner'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM users WHERE role = 'user'"), 1);
    // Which request wins is open, so the test compares the companies with each other: the later
    // one must have taken over the data of the first.
    EXPECT_EQ(users[0].at("company_name"), users[1].at("company_name"));
}

}  // namespace
}  // namespace kontavia
