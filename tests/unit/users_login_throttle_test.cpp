// The login throttle on its own, with a clock the test moves: the sliding window of failures,
// the lockout and the relock after it, and the bound on the names it remembers.
#include <gtest/gtest.h>

#include <chrono>

#include "kontavia/storage/login_throttle.h"

namespace kontavia {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

struct Throttled {
    FixedClock clock{parse_utc_timestamp("2025-01-15T10:00:00+00:00")};
    LoginThrottle throttle{clock, 3};

    void fail(const std::string& name, int times, seconds pause = seconds(0)) {
        for (int i = 0; i < times; ++i) {
            throttle.record_failure(name);
            clock.advance(pause);
        }
    }
};

TEST(LoginThrottle, CountsFailuresWithinTheWindowOnly) {
    Throttled t;
    // Nine failures spread over the window, the tenth after the first has left it.
    t.fail("max", 9, seconds(100));
    t.clock.set(parse_utc_timestamp("2025-01-15T10:15:00+00:00"));
    t.fail("max", 1);
    EXPECT_FALSE(t.throttle.locked("max"));
    // The next one is the tenth within fifteen minutes.
    t.fail("max", 1);
    EXPECT_TRUE(t.throttle.locked("max"));
    EXPECT_FALSE(t.throttle.locked("moritz"));
}

TEST(LoginThrottle, LocksForAMinuteAndEachFurtherFailureLocksAgain) {
    Throttled t;
    t.fail("max", 10);
    EXPECT_TRUE(t.throttle.locked("max"));
    t.clock.advance(LOGIN_LOCKOUT - seconds(1));
    EXPECT_TRUE(t.throttle.locked("max"));
    t.clock.advance(seconds(1));
    EXPECT_FALSE(t.throttle.locked("max"));
    // The earlier failures still count: one more guess, one more minute.
    t.fail("max", 1);
    EXPECT_TRUE(t.throttle.locked("max"));
    t.throttle.clear("max");
    EXPECT_FALSE(t.throttle.locked("max"));
    t.fail("max", 9);
    EXPECT_FALSE(t.throttle.locked("max"));
}

// An attempt counts as failed when it starts: the eleventh started attempt is refused even
// though none of the ten before it has finished.
TEST(LoginThrottle, StartedAttemptsCountBeforeTheyFinish) {
    Throttled t;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(t.throttle.begin_attempt("max")) << i;
    EXPECT_FALSE(t.throttle.begin_attempt("max"));
    EXPECT_TRUE(t.throttle.begin_attempt("anna"));
    // A successful attempt clears what it counted.
    t.throttle.clear("anna");
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(t.throttle.begin_attempt("anna")) << i;
    EXPECT_FALSE(t.throttle.locked("anna"));
}

// Invented names never push a name that still counts out of the table: while every place holds
// one, unseen names are refused as locked for a minute, and a place frees up once a name's
// failures have all left the window.
TEST(LoginThrottle, NeverForgetsANameThatStillCounts) {
    Throttled t;  // remembers three names
    t.fail("a", 10);
    t.fail("b", 1);
    t.fail("c", 1);
    EXPECT_FALSE(t.throttle.begin_attempt("invented"));
    EXPECT_TRUE(t.throttle.locked("invented"));
    t.fail("d", 1);
    EXPECT_TRUE(t.throttle.locked("a"));
    // The names in the table go on as before.
    EXPECT_TRUE(t.throttle.begin_attempt("b"));
    t.throttle.clear("c");
    // A place that a successful login freed is taken once the minute of refusal is over.
    t.clock.advance(LOGIN_LOCKOUT - seconds(1));
    EXPECT_FALSE(t.throttle.begin_attempt("e"));
    t.clock.advance(seconds(1));
    EXPECT_TRUE(t.throttle.begin_attempt("e"));
    EXPECT_FALSE(t.throttle.begin_attempt("f"));

    // Once the failures of "a" have left the window, its place goes to a new name.
    t.clock.advance(FAILED_LOGIN_WINDOW);
    t.fail("b", 1);
    t.fail("e", 1);
    EXPECT_TRUE(t.throttle.begin_attempt("f"));
    EXPECT_FALSE(t.throttle.locked("a"));
}

}  // namespace
}  // namespace kontavia
