// Clock times and worked minutes of a time entry.

#include <gtest/gtest.h>

#include <string>

#include "kontavia/core/errors.h"
#include "kontavia/personnel/time_entry_rules.h"

namespace kontavia {
namespace {

// One message covers both times, so it does not tell which of the two was wrong.
constexpr const char* BAD_TIME = "Arbeitsbeginn oder Arbeitsende ist ungültig.";
constexpr const char* END_NOT_AFTER_START = "Das Arbeitsende muss nach dem Arbeitsbeginn liegen.";
constexpr const char* BAD_BREAK = "Die Pausenzeit ist ungültig.";
constexpr const char* BREAK_TOO_LONG = "Die Pausenzeit muss kürzer als die Anwesenheitszeit sein.";

// A time that does not fit yields an empty optional, not an exception; turning that into a message
// is left to worked_time, whose refusals are tested further down.
TEST(PersonnelTimeRules, ClockTimesAreTwoDigitHoursAndMinutesWithinTheDay) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    // 08:30 is 8 × 60 + 30 = 510, and 23:59 gives 1439, the highest value. "-1:00" has five
    // characters with the colon in the right place, so only the check for digits can refuse it.
    const Case cases[] = {
        {"00:00", 0},
        {"08:30", 510},
        {"23:59", 1439},
        {"7:30", std::nullopt},
        {"24:00", std::nullopt},
        {"08:60", std::nullopt},
        {"0800", std::nullopt},
        {"08.00", std::nullopt},
        {"08:00:00", std::nullopt},
        {"\xef\xbc\x90\xef\xbc\x98:00", std::nullopt},  // full-width digits
        {"-1:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(minutes_of_day(c.text), c.minutes);
    }
}

TEST(PersonnelTimeRules, WorkedMinutesAreAttendanceMinusBreak) {
    struct Case {
        const char* start;
        const char* end;
        const char* break_text;
        int break_minutes;
        int duration;
    };
    // The break text may be empty, carry a plus sign or have leading zeros: "007" is read as 7 and
    // leaves 53 of 60 minutes. The last row has no break and reaches the longest possible
    // attendance, 1439 minutes.
    const Case cases[] = {
        {"08:00", "16:30", "30", 30, 480}, {"08:00", "09:00", "59", 59, 1},
        {"08:00", "09:00", "", 0, 60},     {"08:00", "09:00", "+15", 15, 45},
        {"08:00", "09:00", "007", 7, 53},  {"00:00", "23:59", "0", 0, 1439},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " / " + c.break_text);
        const WorkedTime worked = worked_time(c.start, c.end, c.break_text);
        EXPECT_EQ(worked.break_minutes, c.break_minutes);
        EXPECT_EQ(worked.duration_minutes, c.duration);
    }
}

TEST(PersonnelTimeRules, RefusalsComeInTheOrderTimesEndBreak) {
    struct Case {
        const char* start;
        const char* end;
        const char* break_text;
        const char* message;
    };
    // The first three rows with "abc" or a bad time show that the break is looked at last. Signed
    // numbers count as whole numbers, so "-5" is refused for its range and not for its form. The
    // same holds for the values with 23 digits: they fit no 64-bit integer, yet must neither wrap
    // around into a valid break nor be called unreadable.
    const Case cases[] = {
        {"7:30", "16:00", "abc", BAD_TIME},
        {"08:00", "24:00", "0", BAD_TIME},
        {"08:00", "08:00", "abc", END_NOT_AFTER_START},
        {"22:00", "02:00", "0", END_NOT_AFTER_START},
        {"08:00", "09:00", "30.5", BAD_BREAK},
        {"08:00", "09:00", "1e1", BAD_BREAK},
        {"08:00", "09:00", "- 5", BAD_BREAK},
        {"08:00", "09:00", "+", BAD_BREAK},
        {"08:00", "09:00", "true", BAD_BREAK},
        {"08:00", "09:00", "60", BREAK_TOO_LONG},
        {"08:00", "09:00", "-5", BREAK_TOO_LONG},
        {"08:00", "09:00", "99999999999999999999999", BREAK_TOO_LONG},
        {"08:00", "09:00", "-99999999999999999999999", BREAK_TOO_LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "-" + c.end + " / " + c.break_text);
        try {
            worked_time(c.start, c.end, c.break_text);
            // Reached only when the call returned normally. ADD_FAILURE does not leave the
            // function, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const AccountingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace kontavia
