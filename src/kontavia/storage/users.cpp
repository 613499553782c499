// User profiles: registration, login, profile and logo updates, the user list.
//
// Password hashing (PBKDF2, about a fifth of a second) always runs before the write transaction
// opens, so that no connection holds the database's write lock while it hashes: session lookups
// of every other request would wait behind it.
#include <algorithm>
#include <sqlite3.h>

#include <array>
#include <initializer_list>

#include "kontavia/booking/legal_form.h"
#include "kontavia/booking/master_data_rules.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/image_header.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/uuid.h"
#include "kontavia/storage/row.h"
#include "kontavia/storage/user_address.h"
#include "kontavia/storage/user_rows.h"
#include "kontavia/storage/change_log.h"
#include "kontavia/storage/users_store.h"
#include "kontavia/tax/eur_profit_method.h"
#include "kontavia/tax/tax_settings.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Sets the length of new salts and of the substitute salt used when none can be read. Stored salts
// keep their own length, since password_matches takes them from the row, so a change here leaves
// existing logins working.
constexpr std::size_t SALT_BYTES = 16;
// Length of the PBKDF2 output. password_matches compares the whole hex text, so a different value
// would make each stored hash fail to match.
constexpr std::size_t DIGEST_BYTES = 32;
// Counted in code points, not bytes. USERNAME_RULE_MESSAGE spells the number out, so the two have
// to change together.
constexpr std::size_t MIN_USERNAME_LENGTH = 3;
// Inclusive, in code points. Both "too short" messages below repeat the number in their text.
constexpr std::size_t MIN_PASSWORD_LENGTH = 8;
// Also inclusive and in code points, so the UTF-8 text handed to PBKDF2 can be up to 512 * 4 =
// 2048 bytes long.
constexpr std::size_t MAX_PASSWORD_LENGTH = 512;

// One text member of a request: the key it is read under, the German label passed to the check for
// its messages, and the greatest length the check accepts.
struct TextField {
    std::string_view key;
    std::string_view label;
    std::size_t max_length;
};

constexpr TextField USERNAME{"username", "Benutzername", 80};
constexpr TextField FIRST_NAME{"first_name", "Vorname", 100};
constexpr TextField LAST_NAME{"last_name", "Name", 100};
constexpr TextField STREET{"street", "Straße", 200};
constexpr TextField HOUSE_NUMBER{"house_number", "Hausnummer", 20};
constexpr TextField POSTAL_CODE{"postal_code", "Postleitzahl", 20};
constexpr TextField CITY{"city", "Ort", 100};
constexpr TextField COMPANY_NAME{"company_name", "Unternehmensname", 200};
constexpr TextField VAT_ID{"vat_id", "Umsatzsteuer-ID", 50};
// The key is "filename", not the column name logo_filename: update_user_logo wraps the upload's
// name in a one-member object under this key to run it through the same check as the profile
// texts.
constexpr TextField LOGO_FILENAME{"filename", "Dateiname", 255};
constexpr TextField TAX_NUMBER{"tax_number", "Steuernummer", 30};
constexpr TextField COUNTRY_CODE{"country_code", "Ländercode", 2};
constexpr TextField EMAIL{"email", "E-Mail", 200};
constexpr TextField PHONE{"phone", "Telefon", 100};
constexpr TextField IBAN{"iban", "IBAN", 42};
constexpr TextField BIC{"bic", "BIC", 14};
constexpr TextField BANK_NAME{"bank_name", "Name der Bank", 200};
// Read as text like its neighbours; checked_payment_terms_days then turns the text into the number
// that is stored.
constexpr TextField PAYMENT_TERMS{"payment_terms_days", "Zahlungsziel in Tagen", 10};
constexpr TextField REGISTER_COURT{"register_court", "Registergericht", 200};
constexpr TextField REGISTER_NUMBER{"register_number", "Registernummer", 100};
constexpr TextField MANAGING_DIRECTORS{"managing_directors", "Geschäftsführung", 500};
constexpr TextField LEGAL_FORM{"legal_form", "Die Rechtsform", 40};
constexpr TextField PROFIT_METHOD{"profit_method", "Die Gewinnermittlungsart", 40};
constexpr TextField E_INVOICE_DEFAULT{"e_invoice_default", "E-Rechnung als Voreinstellung", 20};
// The spellings accepted for e_invoice_default, compared letter for letter. The error text in
// read_profile_fields lists them again and must follow a change here.
constexpr std::array<std::string_view, 3> E_INVOICE_DEFAULTS = {"none", "xrechnung", "zugferd"};

// The members of a stored profile that a request can change, in the order they are merged.
constexpr auto PROFILE_MEMBERS = std::to_array<std::string_view>({
    "username",       "first_name",      "last_name",          "street",     "house_number",
    "postal_code",    "city",            "company_name",       "vat_id",     "small_business",
    "tax_number",     "country_code",    "email",              "phone",      "iban",
    "bic",            "bank_name",       "payment_terms_days", "register_court",
    "register_number", "managing_directors", "legal_form", "profit_method", "e_invoice_default"});

// The company members of a registration request that a later user may not bring along.
constexpr auto COMPANY_REQUEST_MEMBERS = std::to_array<std::string_view>({
    "street",       "house_number", "postal_code",     "city",
    "company_name", "vat_id",       "small_business",  "address",
    "tax_number",   "country_code", "iban",            "bic",
    "bank_name",    "payment_terms_days", "register_court", "register_number",
    "managing_directors", "legal_form", "profit_method"});

// The company members of the safe user record that later users take from the primary user.
constexpr auto COMPANY_TEXT_MEMBERS = std::to_array<std::string_view>({
    "street",     "house_number", "postal_code", "city",           "company_name",
    "vat_id",     "tax_number",   "country_code", "iban",          "bic",
    "bank_name",  "register_court", "register_number", "managing_directors", "legal_form", "profit_method"});

constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view JPEG_SIGNATURE{"\xff\xd8", 2};
constexpr std::string_view PNG_TYPE = "image/png";
constexpr std::string_view JPEG_TYPE = "image/jpeg";

// Covers both rules of checked_username, the length and the white space, so the user sees one text
// whichever was broken.
constexpr const char* USERNAME_RULE_MESSAGE =
    "Der Benutzername muss mindestens 3 Zeichen lang sein und darf keine Leerzeichen enthalten.";
constexpr const char* NEW_PASSWORD_TOO_SHORT = "Das Passwort muss mindestens 8 Zeichen lang sein.";
constexpr const char* CHANGED_PASSWORD_TOO_SHORT =
    "Das neue Passwort muss mindestens 8 Zeichen lang sein.";
constexpr const char* PASSWORD_TOO_LONG = "Das Passwort ist zu lang.";
constexpr const char* PASSWORDS_DIFFER = "Die beiden Passwörter stimmen nicht überein.";
// Thrown in two cases: current_password does not match, or the stored password was changed by
// another request while this one was hashing.
constexpr const char* CURRENT_PASSWORD_WRONG = "Das aktuelle Passwort ist nicht korrekt.";
constexpr const char* USERNAME_TAKEN = "Dieser Benutzername ist bereits vergeben.";
// The same text for an unknown name and for a wrong password, so the answer does not tell which of
// the two it was.
constexpr const char* WRONG_LOGIN = "Benutzername oder Passwort ist falsch.";
constexpr const char* TOO_MANY_FAILED_LOGINS =
    "Zu viele fehlgeschlagene Anmeldungen. Bitte in einer Minute erneut versuchen.";
constexpr const char* PROFILE_NOT_FOUND = "Das Benutzerprofil wurde nicht gefunden.";
// Thrown for empty content and for content above MAX_LOGO_BYTES. The limit is written out in the
// text, so a new limit needs a new text.
constexpr const char* LOGO_SIZE_INVALID = "Das Logo ist leer oder größer als 2 MB.";
constexpr const char* LOGO_TYPE_INVALID = "Als Logo sind PNG- oder JPEG-Dateien zulässig.";
constexpr const char* LOGO_UNREADABLE = "Die Logodatei konnte nicht als Bild gelesen werden.";
constexpr const char* LOGO_DIMENSIONS_INVALID =
    "Das Logo hat ungültige oder zu große Bildabmessungen.";
constexpr const char* NO_LOGO = "Für dieses Profil wurde noch kein Logo hinterlegt.";
constexpr const char* LEGAL_FORM_INVALID =
    "Die Rechtsform (legal_form) muss „sole_proprietorship“ (Einzelunternehmen), „partnership“ "
    "(Personengesellschaft) oder „corporation“ (Kapitalgesellschaft) sein.";
constexpr const char* PROFIT_METHOD_INVALID =
    "Die Gewinnermittlungsart (profit_method) muss „balance_sheet“ (Bilanzierung) oder "
    "„cash_basis“ (Einnahmen-Überschuss-Rechnung) sein.";

// The tax members of the profile (tax/tax_settings.h), read and written beside the others.
#define TAX_SETTINGS_COLUMNS \
    "vat_return_period, vat_permanent_extension, vat_basis, datev_consultant_number, " \
    "datev_client_number"

// The columns _safe_user reads; the logo bytes only as their length.
constexpr const char* SAFE_USER_COLUMNS =
    "id, username, first_name, last_name, address, street, house_number, postal_code, city, "
    "company_name, vat_id, COALESCE(length(logo_content), 0) AS logo_size, logo_mime_type, "
    "logo_filename, small_business, role, created_at, updated_at, tax_number, country_code, "
    "email, phone, iban, bic, bank_name, payment_terms_days, register_court, register_number, "
    "managing_directors, legal_form, profit_method, e_invoice_default, " TAX_SETTINGS_COLUMNS;

// The positions of SAFE_USER_COLUMNS in a select list, counted from its first column.
enum class SafeUserColumn : int {
    // The order must be that of SAFE_USER_COLUMNS, because read_user_record reads by position and
    // a swapped pair would raise no SQL error. ID is 0 and LOGO_SIZE is 11; in the login query,
    // where two columns come first, the logo size is therefore column 13.
    ID,
    USERNAME,
    FIRST_NAME,
    LAST_NAME,
    ADDRESS,
    STREET,
    HOUSE_NUMBER,
    POSTAL_CODE,
    CITY,
    COMPANY_NAME,
    VAT_ID,
    // A computed column: the byte length of logo_content, or 0 when it is null.
    LOGO_SIZE,
    LOGO_MIME_TYPE,
    LOGO_FILENAME,
    SMALL_BUSINESS,
    ROLE,
    CREATED_AT,
    UPDATED_AT,
    TAX_NUMBER,
    COUNTRY_CODE,
    EMAIL,
    PHONE,
    IBAN,
    BIC,
    BANK_NAME,
    PAYMENT_TERMS_DAYS,
    REGISTER_COURT,
    REGISTER_NUMBER,
    MANAGING_DIRECTORS,
    LEGAL_FORM,
    PROFIT_METHOD,
    E_INVOICE_DEFAULT,
    // From here on the positions follow TAX_SETTINGS_COLUMNS. Reordering that macro also means
    // reordering these five entries and the bindings in write_tax_settings.
    VAT_RETURN_PERIOD,
    VAT_PERMANENT_EXTENSION,
    VAT_BASIS,
    DATEV_CONSULTANT_NUMBER,
    DATEV_CLIENT_NUMBER,
};

// The text is built on the first call and shared afterwards; C++ guarantees that the
// initialisation of a local static runs once even with concurrent callers.
const std::string& select_user_by_id_sql() {
    static const std::string sql = select_users_sql("", "WHERE id = ?");
    return sql;
}

// These texts are what users.role holds. UserRecord::is_owner and the primary user query in
// register_user compare with "owner", so a renamed role must change there too.
const char* role_text(UserRole role) { return role == UserRole::Owner ? "owner" : "user"; }

// The checked values of a profile as they are stored.
struct Profile {
    std::string username;
    std::string first_name;
    std::string last_name;
    std::string street;
    std::string house_number;
    std::string postal_code;
    std::string city;
    std::string company_name;
    std::string vat_id;
    bool small_business = false;
    // Derived from the four address parts by read_profile_fields. A request cannot set it
    // directly: that function reads no "address" member.
    std::string address;
    std::string tax_number;
    std::string country_code;
    std::string email;
    std::string phone;
    std::string iban;
    std::string bic;
    std::string bank_name;
    // Kept as a number here, unlike the other non-flag members, because bind_profile stores it as
    // an integer.
    int payment_terms_days = DEFAULT_PAYMENT_TERMS_DAYS;
    std::string register_court;
    std::string register_number;
    std::string managing_directors;
    std::string legal_form;
    std::string profit_method;
    // Stays "none" when the merged values have no text for this member; read_profile_fields
    // assigns it only for a non-empty text.
    std::string e_invoice_default = "none";
};

// Digest and salt as hex text. The two belong together: a hash can be checked only with the salt
// it was made with, so both columns are written in the same statement.
struct PasswordHash {
    std::string hash_hex;
    std::string salt_hex;
};

// Passes the parts of a TextField on as one unit, so that key, label and limit of different fields
// cannot be mixed at a call.
std::string required(const json::object& values, const TextField& field) {
    return required_text(values, field.key, field.label, field.max_length);
}

// The counterpart of required for members that may be left out. It shares its name with the
// standard template, which is why that one is written with std:: throughout.
std::string optional(const json::object& values, const TextField& field) {
    return optional_text(values, field.key, field.label, field.max_length);
}

// Works on decoded code points, because a blank outside ASCII takes several bytes in UTF-8 and a
// byte-wise test would not recognise it.
bool contains_white_space(std::string_view text) {
    for (char32_t c : decode_utf8(text)) {
        if (is_unicode_space(c)) return true;
    }
    return false;
}

// The length counts code points: "Jö" has three bytes but two code points and is refused. Whether
// the name is still free is not looked up here; the unique constraint decides that when the row is
// written.
std::string checked_username(const json::object& values) {
    std::string username = required(values, USERNAME);
    if (code_point_count(username) < MIN_USERNAME_LENGTH || contains_white_space(username)) {
        throw AccountingError(USERNAME_RULE_MESSAGE);
    }
    return username;
}

// Accepts 8 to 512 code points, both ends included. The caller supplies the text for the lower
// limit, since registration and password change word it differently. An empty password fails here,
// so update_user, where empty means "keep the old one", calls this only for a non-empty text.
void check_password_length(std::string_view password, const char* too_short_message) {
    const std::size_t length = code_point_count(password);
    if (length < MIN_PASSWORD_LENGTH) throw AccountingError(too_short_message);
    if (length > MAX_PASSWORD_LENGTH) throw AccountingError(PASSWORD_TOO_LONG);
}

// The legal form of `values`: one of its three names; absent or empty is the default.
std::string checked_legal_form(const json::object& values) {
    // The text is parsed just to test it, and is stored as read. In an update an empty legal_form
    // in the request takes the place of the stored one during the merge, so it resets the profile
    // to the default instead of leaving it alone.
    const std::string text =
        optional_text(values, LEGAL_FORM.key, LEGAL_FORM.label, LEGAL_FORM.max_length);
    if (text.empty()) return std::string(legal_form_name(DEFAULT_LEGAL_FORM));
    if (!parse_legal_form(text)) throw AccountingError(LEGAL_FORM_INVALID);
    return text;
}


// The profit method of `values`: one of its two names; absent or empty is the default.
std::string checked_profit_method(const json::object& values) {
    // Follows the same rule as checked_legal_form: empty gives the default name, an unknown name
    // is an error, and a known one is returned as it was read.
    const std::string text =
        optional_text(values, PROFIT_METHOD.key, PROFIT_METHOD.label, PROFIT_METHOD.max_length);
    if (text.empty()) return std::string(profit_method_name(DEFAULT_PROFIT_METHOD));
    if (!parse_profit_method(text)) throw AccountingError(PROFIT_METHOD_INVALID);
    return text;
}

// Names, address, company, VAT id and flag, then the one-line address, the invoicing members,
// the legal form and the profit method.
void read_profile_fields(const json::object& values, Profile& profile) {
    // The order of the reads decides which error a user sees first when several members are wrong.
    // A check that throws leaves `profile` partly filled; the callers let the exception pass and
    // drop the object.
    profile.first_name = required(values, FIRST_NAME);
    profile.last_name = required(values, LAST_NAME);
    profile.street = required(values, STREET);
    profile.house_number = required(values, HOUSE_NUMBER);
    profile.postal_code = required(values, POSTAL_CODE);
    profile.city = required(values, CITY);
    profile.company_name = required(values, COMPANY_NAME);
    // Two steps, as for country code, IBAN and BIC below: the general text check with its length
    // limit first, then the format check of that member on the resulting text.
    profile.vat_id = checked_vat_id(optional(values, VAT_ID), VAT_ID.label);
    profile.small_business = boolean_flag(values, "small_business");
    // Must come after the four parts above have been checked, as it joins their final values.
    // Composing it on each write keeps the address column in step with the structured fields.
    profile.address =
        compose_address(profile.street, profile.house_number, profile.postal_code, profile.city);
    profile.tax_number = optional(values, TAX_NUMBER);
    profile.country_code = checked_country_code(optional(values, COUNTRY_CODE), COUNTRY_CODE.label);
    profile.email = optional(values, EMAIL);
    profile.phone = optional(values, PHONE);
    profile.iban = checked_iban(optional(values, IBAN), IBAN.label);
    profile.bic = checked_bic(optional(values, BIC), BIC.label);
    profile.bank_name = optional(values, BANK_NAME);
    // The check yields an optional; when it holds no number, the default term is stored, so the
    // column receives a number in either case.
    profile.payment_terms_days =
        checked_payment_terms_days(optional(values, PAYMENT_TERMS), PAYMENT_TERMS.label)
            .value_or(DEFAULT_PAYMENT_TERMS_DAYS);
    profile.register_court = optional(values, REGISTER_COURT);
    profile.register_number = optional(values, REGISTER_NUMBER);
    profile.managing_directors = optional(values, MANAGING_DIRECTORS);
    profile.legal_form = checked_legal_form(values);
    profile.profit_method = checked_profit_method(values);
    // An empty text skips the comparison and leaves the "none" the struct starts with. In an
    // update, sending "" therefore switches the preset back to "none".
    const std::string e_invoice = optional(values, E_INVOICE_DEFAULT);
    if (!e_invoice.empty()) {
        if (std::find(E_INVOICE_DEFAULTS.begin(), E_INVOICE_DEFAULTS.end(), e_invoice) ==
            E_INVOICE_DEFAULTS.end()) {
            throw AccountingError(
                "E-Rechnung als Voreinstellung muss \"none\", \"xrechnung\" oder \"zugferd\" "
                "sein.");
        }
        profile.e_invoice_default = e_invoice;
    }
}

// `top` over `base`: every member of `top` replaces the one of `base`.
json::object merged_over(const json::object& base, const json::object& top) {
    // Works on a copy, so neither argument changes. A member counts by being present: a null or ""
    // in `top` also replaces the value of `base`. Nested values are replaced whole, not merged.
    json::object merged = base;
    for (const auto& member : top) merged[member.key()] = member.value();
    return merged;
}

// The stored profile members with those of the request that are present.
json::object merged_profile(const json::object& stored_row, const json::object& request) {
    // Copies just the keys of PROFILE_MEMBERS, so a role, password or address in the request does
    // not get into the profile this way. A request {"city": "Köln"} takes the city from the
    // request and the other 23 members from the row. A key that neither side has stays absent.
    json::object merged;
    for (auto key : PROFILE_MEMBERS) {
        const auto* value = request.if_contains(key);
        if (value == nullptr) value = stored_row.if_contains(key);
        if (value != nullptr) merged[key] = *value;
    }
    return merged;
}

// PBKDF2-HMAC-SHA-256 of the password with PASSWORD_ITERATIONS, as 64 hex digits.
std::string _password_digest(std::string_view password, std::string_view salt) {
    // The iteration count is not stored beside the hash. password_matches recomputes with the
    // constant, so changing PASSWORD_ITERATIONS would make existing hashes fail to match unless
    // they are converted.
    return to_hex(pbkdf2_sha256(password, salt, PASSWORD_ITERATIONS, DIGEST_BYTES));
}

PasswordHash new_password_hash(std::string_view password) {
    // Each call draws a new salt, so the same password hashed twice gives different texts.
    // update_user relies on this when it compares hashes to see whether the password was changed
    // meanwhile.
    const std::string salt = random_bytes(SALT_BYTES);
    // The raw salt bytes go into the digest and the hex form is only for storage; password_matches
    // decodes the hex again before it hashes.
    return {_password_digest(password, salt), to_hex(salt)};
}

// Hashes even when the stored salt is damaged, so that the answer time stays the same.
bool password_matches(std::string_view password, const std::string& hash_hex,
                      const std::string& salt_hex) {
    const auto salt = from_hex(salt_hex);
    // If the stored salt cannot be decoded, a substitute of the usual length takes its place so
    // that the slow digest is still computed.
    const std::string digest =
        _password_digest(password, salt.value_or(std::string(SALT_BYTES, '\0')));
    // The first condition makes the result false for an undecodable salt, whatever the substitute
    // digest was. The comparison time does not depend on where the two hashes first differ.
    return salt.has_value() && constant_time_equal(digest, hash_hex);
}

// Runs the insert or update of a profile; the unique user name becomes the user's error.
void exec_profile_write(SQLite::Statement& statement) {
    // Leaving the uniqueness check to the database closes the gap between looking a name up and
    // writing it: of two concurrent writes with the same name, one gets this error.
    try {
        statement.exec();
    } catch (const SQLite::Exception& error) {
        // The extended code is needed because the plain constraint code also stands for other
        // violations, such as NOT NULL. A clash of the primary key has an extended code of its own
        // and is passed on unchanged.
        if (error.getExtendedErrorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            throw AccountingError(USERNAME_TAKEN);
        }
        throw;
    }
}

// Binds the profile columns in the order of PROFILE_COLUMNS from parameter `index` on and
// returns the index of the last one bound.
constexpr const char* PROFILE_COLUMNS =
    "username, first_name, last_name, address, street, house_number, postal_code, city, "
    "company_name, vat_id, small_business, tax_number, country_code, email, phone, iban, bic, "
    "bank_name, payment_terms_days, register_court, register_number, managing_directors, "
    "legal_form, profit_method, e_invoice_default";
// Question marks for the PROFILE_COLUMNS.
constexpr const char* PROFILE_PLACEHOLDERS =
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
// The members of the company profile that the change log follows (the password as a secret).
constexpr const char* SELECT_LOGGED_PROFILE =
    "SELECT username, first_name, last_name, address, street, house_number, postal_code, city, "
    "company_name, vat_id, small_business, tax_number, country_code, email, phone, iban, bic, "
    "bank_name, payment_terms_days, register_court, register_number, managing_directors, "
    "legal_form, profit_method, e_invoice_default, " TAX_SETTINGS_COLUMNS
    ", logo_filename, logo_mime_type, logo_content, password_hash AS password "
    "FROM users WHERE id = ?";

// `index` is the last parameter already bound, since each bind increments first. With 0 the 25
// values go to parameters 1 to 25 and 25 is returned; with 6, as in the insert, they go to 7 to
// 31. The order here, in PROFILE_COLUMNS and the number of placeholders must change together: a
// swap of two text columns would be stored without an error.
int bind_profile(SQLite::Statement& statement, int index, const Profile& profile) {
    // A list of pointers, so that the loop does not copy the strings into the initializer list.
    for (const std::string* text : std::initializer_list<const std::string*>{
             &profile.username, &profile.first_name, &profile.last_name, &profile.address,
             &profile.street, &profile.house_number, &profile.postal_code, &profile.city,
             &profile.company_name, &profile.vat_id}) {
        statement.bind(++index, *text);
    }
    // The flag interrupts the texts because it is bound as an integer 0 or 1, which
    // read_user_record reads back as "not zero".
    statement.bind(++index, profile.small_business ? 1 : 0);
    for (const std::string* text : std::initializer_list<const std::string*>{
             &profile.tax_number, &profile.country_code, &profile.email, &profile.phone,
             &profile.iban, &profile.bic, &profile.bank_name}) {
        statement.bind(++index, *text);
    }
    statement.bind(++index, profile.payment_terms_days);
    for (const std::string* text : std::initializer_list<const std::string*>{
             &profile.register_court, &profile.register_number, &profile.managing_directors,
             &profile.legal_form, &profile.profit_method,
             &profile.e_invoice_default}) {
        statement.bind(++index, *text);
    }
    return index;
}

// Stores the tax members of the profile of `user_id`.
void write_tax_settings(SQLite::Database& db, const std::string& user_id,
                        const TaxSettings& settings) {
    // Parameters 1 to 5 follow TAX_SETTINGS_COLUMNS and 6 is the user. These columns are not part
    // of PROFILE_COLUMNS, so insert_new_user does not set them and a new row starts with the
    // table's defaults. update_user calls this inside its transaction, which makes both updates
    // one change.
    SQLite::Statement update(db,
                             "UPDATE users SET (" TAX_SETTINGS_COLUMNS
                             ") = (?, ?, ?, ?, ?) WHERE id = ?");
    update.bind(1, std::string(vat_return_interval_name(settings.vat_return_period)));
    update.bind(2, settings.vat_permanent_extension ? 1 : 0);
    update.bind(3, std::string(vat_basis_name(settings.vat_basis)));
    if (settings.datev_consultant_number) {
        update.bind(4, *settings.datev_consultant_number);
    } else {
        // bind with an index alone binds NULL. A missing number is thus stored as null, which
        // read_user_record turns back into an empty optional; the client number below works the
        // same way.
        update.bind(4);
    }
    if (settings.datev_client_number) {
        update.bind(5, *settings.datev_client_number);
    } else {
        update.bind(5);
    }
    update.bind(6, user_id);
    update.exec();
}

// The first row of `sql` with its one parameter bound to `value`.
std::optional<json::object> query_one(SQLite::Database& db, const std::string& sql,
                                      std::string_view value) {
    // The statement must have a parameter 1, or the bind throws. The row is returned as an object
    // of its own, so the statement can end with this function.
    SQLite::Statement statement(db, sql);
    statement.bind(1, std::string(value));
    return first_row(statement);
}

// Reads through the connection it is given. The writing operations call it before their commit, so
// it shows the new values that other connections cannot see yet, and a failure here still undoes
// the write.
json::object storedsafe_user(SQLite::Database& db, const std::string& user_id) {
    SQLite::Statement query(db, select_user_by_id_sql());
    query.bind(1, user_id);
    if (!query.executeStep()) throw AuthenticationError(PROFILE_NOT_FOUND);
    return user_record_json(read_user_record(query, 0));
}

// The stored profile members with hash and salt, for the profile update.
std::optional<json::object> stored_profile_row(SQLite::Database& db, const std::string& user_id) {
    // The result carries password hash and salt, so it serves the checks of update_user and must
    // not be returned to a caller; answers are built from storedsafe_user. The column names double
    // as the keys merged_profile looks up. The address column is left out because it is composed
    // anew.
    static constexpr const char* SQL =
        "SELECT password_hash, password_salt, username, first_name, last_name, street, "
        "house_number, postal_code, city, company_name, vat_id, small_business, tax_number, "
        "country_code, email, phone, iban, bic, bank_name, payment_terms_days, register_court, "
        "register_number, managing_directors, legal_form, profit_method, e_invoice_default, "
        TAX_SETTINGS_COLUMNS " FROM users WHERE id = ?";
    return query_one(db, SQL, user_id);
}

// The checks of a profile update on the stored row merged with the request.
Profile checked_profile_update(const json::object& stored_row, const json::object& request) {
    // The whole merged profile is checked, not just the members sent. A stored row that lacks a
    // required member, say the street, therefore refuses each update until the request supplies
    // it.
    const json::object merged = merged_profile(stored_row, request);
    Profile profile;
    profile.username = checked_username(merged);
    read_profile_fields(merged, profile);
    return profile;
}

// Checks `values` (request already merged over any company data), hashes the password and
// inserts the user with `role` in one transaction on `db`.
json::object insert_new_user(SQLite::Database& db, const json::object& values, UserRole role,
                             TimePoint now) {
    // The checks run before the costly hash, and the hash before the transaction, so wrong input
    // costs little and the write lock is held just for the insert and the read-back. The order of
    // the checks also fixes which error is reported first.
    Profile profile;
    profile.username = checked_username(values);
    const std::string password = read_text(values, "password");
    check_password_length(password, NEW_PASSWORD_TOO_SHORT);
    read_profile_fields(values, profile);

    const std::string id = new_uuid4();
    const std::string timestamp = utc_timestamp(now);
    const PasswordHash password_hash = new_password_hash(password);

    // Six own columns followed by the 25 of the profile, so 31 parameters. Built once and reused.
    static const std::string INSERT_SQL =
        std::string(
            "INSERT INTO users (id, role, created_at, updated_at, password_hash, "
            "password_salt, ") +
        PROFILE_COLUMNS + ") VALUES (?, ?, ?, ?, ?, ?, " + PROFILE_PLACEHOLDERS + ")";
    // IMMEDIATE takes the write lock at the start instead of at the first write. If anything below
    // throws, the destructor rolls the insert back.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement insert(db, INSERT_SQL);
    insert.bind(1, id);
    insert.bind(2, role_text(role));
    insert.bind(3, timestamp);
    // created_at and updated_at get the same timestamp, taken once, so a new user has equal values
    // in both.
    insert.bind(4, timestamp);
    insert.bind(5, password_hash.hash_hex);
    insert.bind(6, password_hash.salt_hex);
    // Parameter 6 was the last one bound, so the profile starts at 7.
    bind_profile(insert, 6, profile);
    exec_profile_write(insert);
    json::object user = storedsafe_user(db, id);
    transaction.commit();
    return user;
}

}  // namespace

std::string select_users_from_sql(std::string_view extra_columns, std::string_view from) {
    std::string sql = "SELECT ";
    // The two pieces are joined without a separator: a non-empty `extra_columns` has to end with a
    // comma and a blank, as "password_hash, password_salt, " in the login query does.
    sql.append(extra_columns).append(SAFE_USER_COLUMNS).append(" FROM ").append(from);
    return sql;
}

std::string select_users_sql(std::string_view extra_columns, std::string_view tail) {
    return select_users_from_sql(extra_columns, "users " + std::string(tail));
}

// SQLite keeps a type per value, not per column, so a text column may hold a number. A postal code
// stored as the integer 12345 comes back as "12345".
std::string stored_column_text(const SQLite::Column& column) {
    // The byte count is taken after getText, the order SQLite asks for, because fetching the text
    // may convert the value. Using the count keeps a text with an embedded zero byte whole.
    if (column.isText()) return {column.getText(), static_cast<std::size_t>(column.getBytes())};
    if (column.isInteger()) return std::to_string(column.getInt64());
    if (column.isFloat()) return shortest_double_text(column.getDouble());
    return {};
}

// Each query must select SAFE_USER_COLUMNS unbroken from `first_column` on. The record copies what
// it reads, so it stays valid after the statement steps on or its connection is closed. Values of
// an unexpected type fall back to a default per member instead of throwing.
UserRecord read_user_record(SQLite::Statement& statement, int first_column) {
    using enum SafeUserColumn;
    const auto column = [&](SafeUserColumn position) {
        return statement.getColumn(first_column + static_cast<int>(position));
    };
    const auto text = [&](SafeUserColumn position) { return stored_column_text(column(position)); };
    // Text only: a number or null in these columns reads as "".
    const auto plain_text = [&](SafeUserColumn position) {
        const SQLite::Column value = column(position);
        return value.isText() ? stored_column_text(value) : std::string();
    };
    // Accepts integers alone; null, text and floating-point values give an empty optional, and
    // each use below picks its own fallback.
    const auto number = [&](SafeUserColumn position) -> std::optional<std::int64_t> {
        const SQLite::Column value = column(position);
        if (!value.isInteger()) return std::nullopt;
        return value.getInt64();
    };

    UserRecord user;
    user.id = text(ID);
    user.username = text(USERNAME);
    user.first_name = text(FIRST_NAME);
    user.last_name = text(LAST_NAME);
    // The trim removes the blank that joining leaves when one name is empty: "Anna" and "" give
    // "Anna", and two empty names give "".
    user.display_name = trim_unicode(user.first_name + " " + user.last_name);
    user.address = text(ADDRESS);
    user.street = text(STREET);
    user.house_number = text(HOUSE_NUMBER);
    user.postal_code = text(POSTAL_CODE);
    user.city = text(CITY);
    user.company_name = text(COMPANY_NAME);
    user.vat_id = text(VAT_ID);
    // Availability depends on the stored bytes, not on the names, so an empty blob counts as no
    // logo. Type and file name are then left empty even if their columns still hold a text.
    user.logo_available = number(LOGO_SIZE).value_or(0) > 0;
    if (user.logo_available) {
        user.logo_mime_type = text(LOGO_MIME_TYPE);
        user.logo_filename = text(LOGO_FILENAME);
    }
    // The flag is decoded by the type found: an integer is true unless 0, a floating-point number
    // or text goes through the rules of boolean_flag for request values, and null or bytes keep
    // the default false.
    const SQLite::Column small_business = column(SMALL_BUSINESS);
    if (small_business.isInteger()) {
        user.small_business = small_business.getInt64() != 0;
    } else if (small_business.isFloat()) {
        user.small_business = boolean_flag(json::value(small_business.getDouble()));
    } else if (small_business.isText()) {
        user.small_business = boolean_flag(json::value(stored_column_text(small_business)));
    }
    user.role = text(ROLE);
    user.created_at = text(CREATED_AT);
    user.updated_at = text(UPDATED_AT);
    user.tax_number = text(TAX_NUMBER);
    user.country_code = text(COUNTRY_CODE);
    user.email = text(EMAIL);
    user.phone = text(PHONE);
    user.iban = text(IBAN);
    user.bic = text(BIC);
    user.bank_name = text(BANK_NAME);
    user.payment_terms_days = number(PAYMENT_TERMS_DAYS).value_or(DEFAULT_PAYMENT_TERMS_DAYS);
    user.register_court = text(REGISTER_COURT);
    user.register_number = text(REGISTER_NUMBER);
    user.managing_directors = text(MANAGING_DIRECTORS);
    user.legal_form = text(LEGAL_FORM);
    user.profit_method = text(PROFIT_METHOD);
    // A stored method that cannot be parsed, including "", is shown as the default, so readers of
    // the record get a name that parse_profit_method accepts.
    if (!parse_profit_method(user.profit_method)) {
        user.profit_method = profit_method_name(DEFAULT_PROFIT_METHOD);
    }
    // Null or a number reads as "none"; a text is passed on as stored.
    user.e_invoice_default = column(E_INVOICE_DEFAULT).isText() ? text(E_INVOICE_DEFAULT) : "none";
    // The tax members are read strictly: a period or basis that is not text becomes "", and an
    // extension that is not an integer counts as off. stored_tax_settings builds the typed
    // settings from these values.
    user.tax = stored_tax_settings(plain_text(VAT_RETURN_PERIOD),
                                   number(VAT_PERMANENT_EXTENSION).value_or(0) != 0,
                                   plain_text(VAT_BASIS), number(DATEV_CONSULTANT_NUMBER),
                                   number(DATEV_CLIENT_NUMBER));
    return user;
}

// Takes the company's share of a user row as a base for another user's profile. E-mail, phone and
// the e-invoice preset are not among the members copied, so a new user brings their own or has
// none.
json::object company_defaults_from_row(const json::object& row) {
    json::object company;
    for (auto key : COMPANY_TEXT_MEMBERS) company[key] = read_text(row, key);
    company["small_business"] = boolean_flag(row, "small_business");
    // Copied with the type it has in the row, and left out when the row has no such member;
    // read_profile_fields checks it again with the rest.
    if (const auto* terms = row.if_contains("payment_terms_days")) {
        company["payment_terms_days"] = *terms;
    }
    return company;
}

bool UsersStore::has_users() const {
    Connection db = database_.connect();
    // EXISTS stops at the first user found and returns exactly one row, 0 or 1, which is why the
    // result of executeStep needs no test.
    SQLite::Statement query(db, "SELECT EXISTS (SELECT 1 FROM users)");
    query.executeStep();
    return query.getColumn(0).getInt() != 0;
}

// The first person to register becomes the owner and must supply the company data. Later ones get
// the role "user" and take that data from the primary user. The password confirmation is compared
// first, before the lock is taken or the database opened.
json::object UsersStore::register_user(const json::object& request) {
    if (read_text(request, "password") != read_text(request, "password_confirmation")) {
        throw AccountingError(PASSWORDS_DIFFER);
    }
    // The lock makes "who is first" and the insert one step: every user is created under it, and
    // no operation deletes users, so the primary user read here is still the primary at insert.
    std::lock_guard lock(database_.registration_lock());
    Connection db = database_.connect();
    // An owner comes first; without one the oldest user is chosen, and the id settles equal
    // timestamps so that the choice is the same each time.
    static const std::string PRIMARY_USER_SQL = select_users_sql(
        "", "ORDER BY CASE WHEN role = 'owner' THEN 0 ELSE 1 END, created_at, id LIMIT 1");
    // The lambda ends the read statement before insert_new_user opens its write transaction on the
    // same connection.
    const std::optional<json::object> primary = [&] {
        SQLite::Statement query(db, PRIMARY_USER_SQL);
        return first_row(query);
    }();
    if (!primary) return insert_new_user(db, request, UserRole::Owner, database_.clock().now());

    json::object own_members = request;
    // Removed before the merge, because there the request wins over the company data. An "iban"
    // sent by a later user is dropped here, so the one of the primary user is stored.
    for (auto key : COMPANY_REQUEST_MEMBERS) own_members.erase(key);
    return insert_new_user(db, merged_over(company_defaults_from_row(*primary), own_members),
                           UserRole::User, database_.clock().now());
}

// Unlike register_user, this removes no company members from the request: whatever it contains
// takes precedence over `company_data`.
json::object UsersStore::create_additional_user(const json::object& request,
                                                const json::object& company_data) {
    return create_user(request, company_data, UserRole::User);
}

json::object UsersStore::create_user(const json::object& request,
                                     const std::optional<json::object>& company_data,
                                     UserRole role) {
    // The same lock as in register_user, so no user can appear between its search for a primary
    // user and its insert. The password is hashed while it is held, so creations wait for each
    // other, but the database's write lock is not taken until after the hash.
    std::lock_guard lock(database_.registration_lock());
    Connection db = database_.connect();
    // Without company data the request has to carry each required member itself. The role is
    // stored as the caller gives it; whether other users exist is not looked at.
    const json::object values = company_data ? merged_over(*company_data, request) : request;
    return insert_new_user(db, values, role, database_.clock().now());
}

// Registers the attempt with the throttle, looks the user up, then compares the password. A
// throttled name is turned away before any query or hash. Success returns the safe record and
// opens no session.
json::object UsersStore::authenticate_user(std::string_view username, std::string_view password) {
    // NOCASE folds ASCII letters alone, which is why the throttle key below is lowered with
    // to_lower_ascii: "Anna" and "ANNA" find the same user and share one count, while "Ö" and "ö"
    // stay different in both.
    static const std::string LOGIN_SQL =
        select_users_sql("password_hash, password_salt, ", "WHERE username = ? COLLATE NOCASE");
    const std::string name = trim_unicode(username);
    // Counted under the name as the lookup compares it, for known and unknown names alike.
    const std::string throttled_name = to_lower_ascii(name);
    LoginThrottle& throttle = database_.login_throttle();
    // The attempt counts as failed from here on, until a matching password clears the name.
    if (!throttle.begin_attempt(throttled_name)) throw AuthenticationError(TOO_MANY_FAILED_LOGINS);
    // Owns copies of all it needs, so that connection and statement are gone before the slow
    // digest starts.
    struct LoginRow {
        std::string password_hash;
        std::string password_salt;
        UserRecord user;
    };
    const std::optional<LoginRow> row = [&]() -> std::optional<LoginRow> {
        Connection db = database_.connect();
        SQLite::Statement query(db, LOGIN_SQL);
        query.bind(1, name);
        if (!query.executeStep()) return std::nullopt;
        // The two extra columns take positions 0 and 1, so the user columns start at 2.
        return LoginRow{stored_column_text(query.getColumn(0)),
                        stored_column_text(query.getColumn(1)), read_user_record(query, 2)};
    }();
    if (!row) {
        // One digest as for a real user, so that the answer time does not reveal user names.
        (void)_password_digest(password, std::string(SALT_BYTES, '\0'));
        throw AuthenticationError(WRONG_LOGIN);
    }
    if (!password_matches(password, row->password_hash, row->password_salt)) {
        throw AuthenticationError(WRONG_LOGIN);
    }
    // Reached only after a match. Each earlier exit leaves the attempt counted, for an unknown
    // name as for a wrong password.
    throttle.clear(throttled_name);
    return user_record_json(row->user);
}

// Changes the members present in the request and keeps the others. Checks and hashing are done
// first on an unlocked read; the row is then read and checked again under the write lock. Profile,
// tax members, log entry and ended sessions are committed together, or not at all if something
// throws.
json::object UsersStore::update_user(const std::string& user_id, const json::object& request,
                                     std::string_view current_token) {
    Connection db = database_.connect();
    // First pass without a lock: every check in its order, and the hashing.
    const std::optional<json::object> stored = stored_profile_row(db, user_id);
    if (!stored) throw AuthenticationError(PROFILE_NOT_FOUND);
    // Called for its exceptions; the result is dropped because the profile is built again from the
    // locked row. Wrong input thus fails before the password is hashed.
    checked_profile_update(*stored, request);
    (void)read_tax_settings(request, tax_settings_of_user(*stored));
    const std::string new_password = read_text(request, "password");
    std::optional<PasswordHash> new_hash;
    // An empty password means it stays as it is, and current_password is then not asked for.
    if (!new_password.empty()) {
        check_password_length(new_password, CHANGED_PASSWORD_TOO_SHORT);
        // The current password is checked against the unlocked read, which is why the hash is
        // compared once more after the lock is taken.
        if (!password_matches(read_text(request, "current_password"),
                              read_text(*stored, "password_hash"),
                              read_text(*stored, "password_salt"))) {
            throw AccountingError(CURRENT_PASSWORD_WRONG);
        }
        new_hash = new_password_hash(new_password);
    }

    // Second pass under the write lock on the row as it is now, so that a concurrent change of
    // other members is not overwritten with the values read above.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::optional<json::object> current = stored_profile_row(db, user_id);
    if (!current) throw AuthenticationError(PROFILE_NOT_FOUND);
    // Without this, a request that proved knowledge of the old password could overwrite one set by
    // another request in the meantime. Comparing the hash is enough, since a new salt makes it
    // differ even for the same password.
    if (new_hash && read_text(*current, "password_hash") != read_text(*stored, "password_hash")) {
        throw AccountingError(CURRENT_PASSWORD_WRONG);
    }
    // Merges the request into the row as it is now. If another request has just changed the phone
    // number and this one sends a city, the new phone number is kept.
    const Profile profile = checked_profile_update(*current, request);
    ChangeLogWriter log(db, database_.clock(), user_id);
    // Has to run before the update and inside the transaction: it is the "before" side of the log
    // entry and must show the state that this change replaces.
    const FieldValues before = log.snapshot(SELECT_LOGGED_PROFILE, user_id);

    // Profile values take parameters 1 to 25, then come updated_at (26), hash (27), salt (28) and
    // the user id (29). COALESCE lets one statement serve both cases: a null for hash and salt
    // keeps the stored ones.
    static const std::string UPDATE_SQL =
        std::string("UPDATE users SET (") + PROFILE_COLUMNS +
        ", updated_at, password_hash, password_salt) = (" + PROFILE_PLACEHOLDERS +
        ", ?, COALESCE(?, password_hash), COALESCE(?, password_salt)) WHERE id = ?";
    SQLite::Statement update(db, UPDATE_SQL);
    int index = bind_profile(update, 0, profile);
    update.bind(++index, utc_timestamp(database_.clock().now()));
    if (new_hash) {
        update.bind(++index, new_hash->hash_hex);
        update.bind(++index, new_hash->salt_hex);
    } else {
        // Index alone binds NULL, so the COALESCE falls back to the stored hash and salt.
        update.bind(++index);
        update.bind(++index);
    }
    update.bind(++index, user_id);
    exec_profile_write(update);
    // Has to precede the second snapshot, because the logged columns include the tax members.
    // Members missing from the request keep the value of the locked row.
    write_tax_settings(db, user_id, read_tax_settings(request, tax_settings_of_user(*current)));
    log.record(ChangeLogEntity::PROFILE, user_id, before,
               log.snapshot(SELECT_LOGGED_PROFILE, user_id));
    if (new_hash) {
        // Whoever knew the old password loses access; the session that changed it stays.
        SQLite::Statement end_sessions(
            db, "DELETE FROM auth_sessions WHERE user_id = ? AND token_hash <> ?");
        end_sessions.bind(1, user_id);
        // The table holds hashes of tokens, so the caller's token is hashed before the comparison.
        // The sessions end in the same transaction as the password change.
        end_sessions.bind(2, session_token_hash(current_token));
        end_sessions.exec();
    }
    // Read after the writes above, so the answer shows the stored values, including the composed
    // address and the new updated_at.
    json::object user = storedsafe_user(db, user_id);
    transaction.commit();
    return user;
}

// All checks of the file run before a connection is opened, from cheap to costly: size, declared
// type with leading bytes, then the image dimensions. Image, type, file name and log entry are
// written in one transaction.
json::object UsersStore::update_user_logo(const std::string& user_id, std::string_view filename,
                                          std::string_view mime_type, const std::string& content) {
    if (content.empty() || content.size() > MAX_LOGO_BYTES)
        throw AccountingError(LOGO_SIZE_INVALID);
    // " IMAGE/PNG " is accepted and stored as "image/png"; this normalised form is what
    // get_user_logo returns later.
    const std::string media_type = to_lower_unicode(trim_unicode(mime_type));
    const std::string_view bytes = content;
    // Declared type and leading bytes must agree, so a JPEG sent as image/png is refused although
    // both formats are allowed.
    const bool png = media_type == PNG_TYPE && bytes.starts_with(PNG_SIGNATURE);
    const bool jpeg = media_type == JPEG_TYPE && bytes.starts_with(JPEG_SIGNATURE);
    if (!png && !jpeg) throw AccountingError(LOGO_TYPE_INVALID);
    const std::optional<ImageSize> size = read_image_size(content);
    if (!size) throw AccountingError(LOGO_UNREADABLE);
    // A side of exactly 1 or MAX_LOGO_SIDE still passes. Width and height are limited separately,
    // whatever the file size.
    if (size->width < 1 || size->height < 1 || size->width > MAX_LOGO_SIDE ||
        size->height > MAX_LOGO_SIDE) {
        throw AccountingError(LOGO_DIMENSIONS_INVALID);
    }
    const json::object filename_member{{LOGO_FILENAME.key, filename}};
    const std::string stored_filename = required(filename_member, LOGO_FILENAME);

    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    ChangeLogWriter log(db, database_.clock(), user_id);
    const FieldValues before = log.snapshot(SELECT_LOGGED_PROFILE, user_id);
    SQLite::Statement update(db,
                             "UPDATE users SET logo_filename = ?, logo_mime_type = ?, "
                             "logo_content = ?, updated_at = ? WHERE id = ?");
    update.bind(1, stored_filename);
    update.bind(2, media_type);
    // Binding pointer and length stores the content as a blob. The cast to int cannot overflow, as
    // the size was limited to MAX_LOGO_BYTES above.
    update.bind(3, content.data(), static_cast<int>(content.size()));
    update.bind(4, utc_timestamp(database_.clock().now()));
    update.bind(5, user_id);
    // exec returns the number of rows changed, so 0 means there is no user with this id. The
    // exception leaves before the commit and the transaction is rolled back.
    if (update.exec() == 0) throw AuthenticationError(PROFILE_NOT_FOUND);
    log.record(ChangeLogEntity::PROFILE, user_id, before,
               log.snapshot(SELECT_LOGGED_PROFILE, user_id));
    json::object user = storedsafe_user(db, user_id);
    transaction.commit();
    return user;
}

// An unknown user and a user without a logo get the same error, since the condition on
// logo_content filters out both.
LogoRecord UsersStore::get_user_logo(const std::string& user_id) {
    Connection db = database_.connect();
    SQLite::Statement query(db,
                            "SELECT logo_filename, logo_mime_type, logo_content FROM users "
                            "WHERE id = ? AND logo_content IS NOT NULL");
    query.bind(1, user_id);
    if (!query.executeStep()) throw InvoiceNotFoundError(NO_LOGO);
    // getString copies the values out, because the memory behind a column belongs to the statement
    // and ends with it.
    LogoRecord logo{query.getColumn(0).getString(), query.getColumn(1).getString(), {}};
    const SQLite::Column content = query.getColumn(2);
    // SQLite returns a null pointer for a blob of length zero, so the content is left empty in
    // that case instead of being assigned from it.
    if (content.getBytes() > 0) {
        logo.content.assign(static_cast<const char*>(content.getBlob()),
                            static_cast<std::size_t>(content.getBytes()));
    }
    return logo;
}

json::object UsersStore::remove_user_logo(const std::string& user_id) {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    ChangeLogWriter log(db, database_.clock(), user_id);
    const FieldValues before = log.snapshot(SELECT_LOGGED_PROFILE, user_id);
    // Setting the content to null is what makes the logo count as absent, both for get_user_logo
    // and for logo_available. The names become "" as in a record without a logo.
    SQLite::Statement update(db,
                             "UPDATE users SET logo_filename = '', logo_mime_type = '', "
                             "logo_content = NULL, updated_at = ? WHERE id = ?");
    update.bind(1, utc_timestamp(database_.clock().now()));
    update.bind(2, user_id);
    // SQLite counts the matched row even when its values stay the same. Removing a logo that is
    // not there therefore succeeds and still renews updated_at; the error is for an unknown id.
    if (update.exec() == 0) throw AuthenticationError(PROFILE_NOT_FOUND);
    log.record(ChangeLogEntity::PROFILE, user_id, before,
               log.snapshot(SELECT_LOGGED_PROFILE, user_id));
    json::object user = storedsafe_user(db, user_id);
    transaction.commit();
    return user;
}

json::array UsersStore::list_users() {
    // BINARY compares the UTF-8 bytes, so upper case comes before lower case and "Ärmel" after
    // "Zander". The id at the end keeps the order of users with equal names stable.
    static const std::string LIST_SQL =
        select_users_sql("", "ORDER BY last_name COLLATE BINARY, first_name COLLATE BINARY, id");
    Connection db = database_.connect();
    SQLite::Statement query(db, LIST_SQL);
    // Stays an empty array when there are no users. Each row goes through read_user_record, so the
    // list shows the same safe members as a single profile.
    json::array users;
    while (query.executeStep()) users.push_back(user_record_json(read_user_record(query, 0)));
    return users;
}

}  // namespace kontavia
