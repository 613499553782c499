/*
 * Compares session_token_from_cookie with a table of Cookie headers, and the two Set-Cookie values
 * and the one-line address with their exact text.
 */
#include "kontavia/http/session.h"
#include "kontavia/storage/user_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kontavia {
namespace {

struct CookieCase {
    const char* header;
    // nullopt means no usable cookie; "" means that the cookie is there with an empty value.
    std::optional<std::string> token;
};

TEST(UsersSessionCookie, TakesTheSessionValueFromTheCookieHeader) {
    // The name is case-sensitive, blanks around name and value are dropped, and the last of
    // several values wins. Inside quotes a semicolon belongs to the value and a backslash escapes
    // the next character.
    const CookieCase cases[] = {
        {"", std::nullopt},
        {"kontavia_session=abc-_9", "abc-_9"},
        {"theme=dark; kontavia_session=abc; lang=de", "abc"},
        {"  kontavia_session = abc ;", "abc"},
        {"kontavia_session=first; kontavia_session=second", "second"},
        {"kontavia_session=\"quoted\\\"value\\\\\"", "quoted\"value\\"},
        {"kontavia_session=\"a;b\"; other=1", "a;b"},
        {"kontavia_session=", ""},
        {"Kontavia_Session=abc", std::nullopt},
        {"other=1;; ;kontavia_session=x", "x"},
        // Malformed headers give no token at all, even where the name appears.
        {"kontavia_session=abc; broken", std::nullopt},
        {"kontavia_session=\"unterminated", std::nullopt},
        {"kontavia_session=\"a\"b", std::nullopt},
        {"=abc; kontavia_session=abc", std::nullopt},
        {"kontavia_session=ab\"c", std::nullopt},
        {"kontavia_session=abc\x01", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_token_from_cookie(c.header), c.token) << c.header;
    }
}

TEST(UsersSessionCookie, SetCookieValues) {
    // 86400 seconds are 24 hours, the lifetime of a stored session.
    EXPECT_EQ(_session_cookie("Tok-en_1"),
              "kontavia_session=Tok-en_1; HttpOnly; Max-Age=86400; Path=/; SameSite=Lax");
    // Max-Age=0 makes the browser drop the cookie; name and path must match those it was set with.
    EXPECT_EQ(_clear_session_cookie(),
              "kontavia_session=\"\"; HttpOnly; Max-Age=0; Path=/; SameSite=Lax");
}

TEST(UsersAddress, ComposesTheOneLineAddress) {
    EXPECT_EQ(compose_address("Hauptstraße", "5", "12345", "Berlin"),
              "Hauptstraße 5, 12345 Berlin");
    EXPECT_EQ(compose_address("Straße des 17. Juni", "12a/b", "10623", "Berlin"),
              "Straße des 17. Juni 12a/b, 10623 Berlin");
}

}  // namespace
}  // namespace kontavia
