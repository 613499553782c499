/*
 * Old one-line addresses are cut into parts at commas and line breaks, and two regular expressions
 * then sort these parts into four fields. Text that doesn't fit a pattern is kept whole, in the
 * street or the city, so an unusual address still yields a result. The database pass first
 * collects the split addresses of all candidate users and then writes them back. Choosing an owner
 * is a separate single statement that needs nothing from the split.
 */
#include "kontavia/storage/schema/users.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

// These limits are applied after the split, so a very long street can't push out the house number
// behind it.
constexpr std::size_t MAX_STREET_LENGTH = 200;
constexpr std::size_t MAX_HOUSE_NUMBER_LENGTH = 20;
constexpr std::size_t MAX_POSTAL_CODE_LENGTH = 20;
constexpr std::size_t MAX_CITY_LENGTH = 100;

// Street and house number: the shortest text ending in a non-digit, white space, and a number
// (digits, then letters, digits, "_", "-" or "/") that runs to the end.
constexpr const char* STREET_PATTERN = R"(^(.+?\D)\s+(\d+[\w\-/]*)$)";
// Postal code (4 to 10 digits) and city.
constexpr const char* LOCATION_PATTERN = R"(^(\d{4,10})\s+(.+)$)";

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parse_error, status));
    // The patterns are constants in this file, so a failure here is a programming error and not a
    // matter of input.
    if (U_FAILURE(status)) throw std::logic_error("invalid address pattern");
    return compiled;
}

// The two groups of `pattern` when it matches the whole `text`.
bool match_two_groups(const icu::RegexPattern& pattern, const std::string& text, std::string& first,
                      std::string& second) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this string without copying it, so the string must outlive the
    // matcher.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    // On a mismatch the function returns before touching `first` and `second`, which keep what an
    // earlier call left there.
    if (U_FAILURE(status) || !matcher->matches(status) || U_FAILURE(status)) return false;
    first.clear();
    second.clear();
    matcher->group(1, status).toUTF8String(first);
    matcher->group(2, status).toUTF8String(second);
    return U_SUCCESS(status);
}

// `text` with every run of white space collapsed into one blank, trimmed.
std::string collapse_white_space(std::string_view text) {
    std::string out;
    bool in_space = false;
    for (char32_t c : decode_utf8(text)) {
        if (is_unicode_space(c)) {
            in_space = true;
            continue;
        }
        // The blank is written only once another character follows, which drops trailing white
        // space; the check for an empty `out` drops leading white space.
        if (in_space && !out.empty()) out.push_back(' ');
        in_space = false;
        append_utf8(out, c);
    }
    return out;
}

// The non-blank parts of `address` between runs of commas, carriage returns and line feeds.
std::vector<std::string> address_parts(std::string_view address) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // With `<=`, a separator at the very end leads to one more pass over an empty piece, which is
    // then discarded.
    while (begin <= address.size()) {
        const std::size_t end = address.find_first_of(",\r\n", begin);
        const auto piece = address.substr(begin, end == std::string_view::npos ? end : end - begin);
        std::string part = collapse_white_space(piece);
        if (!part.empty()) parts.push_back(std::move(part));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return parts;
}

}  // namespace

LegacyAddress split_legacy_address(std::string_view address) {
    // Both patterns are compiled once, on the first call, and shared afterwards; each match
    // creates its own matcher.
    static const auto street_pattern = compile(STREET_PATTERN);
    static const auto location_pattern = compile(LOCATION_PATTERN);

    const auto parts = address_parts(address);
    const std::string street_part = parts.empty() ? std::string() : parts.front();
    std::string location_part;
    // Joining the rest lets "Hauptstraße 5, 12345, Berlin" give "12345 Berlin", which the location
    // pattern can split.
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (i > 1) location_part.push_back(' ');
        location_part += parts[i];
    }

    LegacyAddress result;
    std::string first;
    std::string second;
    // "Straße des 17. Juni 135" gives "Straße des 17. Juni" and "135", because the number must
    // reach the end; "Hauptstraße 5 a" doesn't match and stays whole in the street.
    if (match_two_groups(*street_pattern, street_part, first, second)) {
        result.street = trim_unicode(first);
        result.house_number = trim_unicode(second);
    } else {
        result.street = street_part;
    }
    if (match_two_groups(*location_pattern, location_part, first, second)) {
        result.postal_code = trim_unicode(first);
        result.city = trim_unicode(second);
    } else {
        // "D-12345 Berlin" lands here complete, as does the empty text of an address with a single
        // part.
        result.city = location_part;
    }

    result.street = first_code_points(result.street, MAX_STREET_LENGTH);
    result.house_number = first_code_points(result.house_number, MAX_HOUSE_NUMBER_LENGTH);
    result.postal_code = first_code_points(result.postal_code, MAX_POSTAL_CODE_LENGTH);
    result.city = first_code_points(result.city, MAX_CITY_LENGTH);
    return result;
}

void split_user_addresses(SQLite::Database& db) {
    struct Pending {
        std::string id;
        LegacyAddress address;
    };
    // Updates wait until the query has finished, so that no row changes under the running SELECT.
    std::vector<Pending> pending;
    // A user with one filled field is no longer selected, so repeated runs keep earlier results
    // and manual entries.
    SQLite::Statement candidates(db,
                                 "SELECT id, address FROM users WHERE street = '' AND "
                                 "house_number = '' AND postal_code = '' AND city = ''");
    while (candidates.executeStep()) {
        const std::string address = candidates.getColumn(1).getString();
        if (trim_unicode(address).empty()) continue;
        pending.push_back({candidates.getColumn(0).getString(), split_legacy_address(address)});
    }

    SQLite::Statement update(db,
                             "UPDATE users SET street = ?, house_number = ?, postal_code = ?, "
                             "city = ? WHERE id = ?");
    for (const auto& user : pending) {
        // SQLite refuses new bindings on a statement that has been stepped, hence the reset before
        // each user.
        update.reset();
        update.bind(1, user.address.street);
        update.bind(2, user.address.house_number);
        update.bind(3, user.address.postal_code);
        update.bind(4, user.address.city);
        update.bind(5, user.id);
        update.exec();
    }
}

void apply_owner_rule(SQLite::Database& db) {
    // In an empty table the inner SELECT yields NULL, which equals no id, so nothing is updated.
    db.exec(
        "UPDATE users SET role = 'owner' "
        "WHERE NOT EXISTS (SELECT 1 FROM users WHERE role = 'owner') "
        "AND id = (SELECT id FROM users ORDER BY created_at, id LIMIT 1)");
}

}  // namespace kontavia
