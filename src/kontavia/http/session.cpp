/*
 * Finds the logged-in user of a request from its Cookie header and writes the cookies that start
 * and end a session. A strict parser splits the header into pairs, the session token is picked
 * from them, and UsersStore turns the token into a user record. The remaining functions build on
 * that lookup and differ in two ways: whether a missing user is an empty result or an
 * AuthenticationError, and whether the user comes as a typed record or as JSON. No state is kept
 * here between requests.
 */
#include "kontavia/http/session.h"

#include <utility>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/storage/users_store.h"

namespace kontavia {
namespace {

constexpr int SECONDS_PER_HOUR = 3600;
constexpr const char* LOGIN_REQUIRED = "Bitte zuerst anmelden.";
// Ends with "Max-Age=", so the number of seconds must be appended directly after it and
// COOKIE_SCOPE only then. HttpOnly keeps page scripts from reading the token.
constexpr std::string_view COOKIE_ATTRIBUTES = "; HttpOnly; Max-Age=";
constexpr std::string_view COOKIE_SCOPE = "; Path=/; SameSite=Lax";

using CookiePairs = std::vector<std::pair<std::string, std::string>>;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The cast matters where char is signed: the byte 0xC3 of a UTF-8 letter would be -61 and count as
// a control character.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A Cookie header as its name=value pairs in order, nullopt when it is malformed. Pairs are
// separated by ";" with optional blanks around; a value is either unquoted (no quote, backslash
// or control character; surrounding blanks dropped) or double-quoted with backslash escapes.
// Empty segments are skipped; a segment without "=" or with an empty name is malformed.
class CookieHeaderParser {
  public:
    // Keeps only a view, so the header text must outlive the parser. An instance is good for one
    // parse, since the position is never reset.
    explicit CookieHeaderParser(std::string_view header) : text_(header) {}

    // One malformed segment discards the whole header, including pairs already read. For example,
    // `a=1; b="x;y"` gives a with 1 and b with x;y, as a semicolon inside quotes does not
    // separate.
    std::optional<CookiePairs> parse() {
        CookiePairs pairs;
        while (true) {
            skip_blanks();
            if (at_end()) return pairs;
            if (peek() == ';') {
                ++position_;
                continue;
            }
            auto name = read_name();
            if (!name) return std::nullopt;
            skip_blanks();
            if (at_end() || peek() != '=') return std::nullopt;
            ++position_;
            skip_blanks();
            auto value = !at_end() && peek() == '"' ? read_quoted() : read_unquoted();
            if (!value) return std::nullopt;
            skip_blanks();
            // Refuses text after a closing quote, as in `a="x"y`. The semicolon itself is left for
            // the next round, which skips it like an empty segment.
            if (!at_end() && peek() != ';') return std::nullopt;
            pairs.emplace_back(std::move(*name), std::move(*value));
        }
    }

  private:
    bool at_end() const { return position_ >= text_.size(); }
    char peek() const { return text_[position_]; }
    void skip_blanks() {
        while (!at_end() && is_blank(peek())) ++position_;
    }

    std::optional<std::string> read_name() {
        const std::size_t start = position_;
        while (!at_end()) {
            const char c = peek();
            if (c == '=' || c == ';' || is_blank(c)) break;
            if (c == '"' || is_control(c)) return std::nullopt;
            ++position_;
        }
        // Nothing was read before the "=", so the name is empty and the header malformed.
        if (position_ == start) return std::nullopt;
        return std::string(text_.substr(start, position_ - start));
    }

    std::optional<std::string> read_quoted() {
        ++position_;  // opening quote
        std::string value;
        while (!at_end()) {
            const char c = peek();
            ++position_;
            if (c == '"') return value;
            // The character after a backslash is taken literally, so an escaped quote does not end
            // the value: `"a\"b"` reads as a"b.
            if (c == '\\') {
                if (at_end()) return std::nullopt;
                value.push_back(peek());
                ++position_;
                continue;
            }
            if (is_control(c)) return std::nullopt;
            value.push_back(c);
        }
        return std::nullopt;  // no closing quote
    }

    std::optional<std::string> read_unquoted() {
        const std::size_t start = position_;
        std::size_t end = start;
        while (!at_end() && peek() != ';') {
            const char c = peek();
            if (c == '"' || c == '\\' || is_control(c)) return std::nullopt;
            ++position_;
            // The end moves only past non-blank characters. For `1 2 ;` it stops after the 2, so
            // the inner space stays and the trailing one is dropped.
            if (!is_blank(c)) end = position_;
        }
        return std::string(text_.substr(start, end - start));
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<std::string> session_token_from_cookie(std::string_view cookie_header) {
    const auto pairs = CookieHeaderParser(cookie_header).parse();
    if (!pairs) return std::nullopt;
    std::optional<std::string> token;
    for (const auto& [name, value] : *pairs) {
        // No break here: when the name occurs more than once, the last value wins.
        if (name == SESSION_COOKIE_NAME) token = value;
    }
    return token;
}

// A missing session cookie and a malformed header both end as empty text, so callers cannot tell
// them apart.
std::string _session_token(const ApiRequest& request) {
    return session_token_from_cookie(request.cookie_header).value_or("");
}

std::optional<UserRecord> _session_user(AccountingRepository& repository,
                                        const ApiRequest& request) {
    return UsersStore(repository).session_user(_session_token(request));
}

// For callers that cannot go on without a user; the optional is tested first, so the record can be
// moved out without a copy.
UserRecord _require_session_user(AccountingRepository& repository, const ApiRequest& request) {
    auto user = _session_user(repository, request);
    if (!user) throw AuthenticationError(LOGIN_REQUIRED);
    return std::move(*user);
}

std::optional<boost::json::object> _current_user(AccountingRepository& repository,
                                                 const ApiRequest& request) {
    auto user = _session_user(repository, request);
    if (!user) return std::nullopt;
    return user_record_json(*user);
}

boost::json::object _require_user(AccountingRepository& repository, const ApiRequest& request) {
    return user_record_json(_require_session_user(repository, request));
}

std::string _session_cookie(std::string_view token) {
    std::string cookie(SESSION_COOKIE_NAME);
    cookie.append("=").append(token).append(COOKIE_ATTRIBUTES);
    // Max-Age counts seconds, while the session length is kept in hours.
    cookie.append(std::to_string(SESSION_HOURS * SECONDS_PER_HOUR));
    cookie.append(COOKIE_SCOPE);
    return cookie;
}

std::string _clear_session_cookie() {
    std::string cookie(SESSION_COOKIE_NAME);
    // Max-Age=0 makes the browser drop the cookie at once. Name and path must match those of
    // _session_cookie, or the browser would keep the old one.
    cookie.append("=\"\"").append(COOKIE_ATTRIBUTES).append("0").append(COOKIE_SCOPE);
    return cookie;
}

}  // namespace kontavia
