// Calendar dates in the house form "YYYY-MM-DD" (exactly ten characters, a real date).
// Pure and thread-safe.
//
//   parse_iso_date("2025-02-28")  -> {2025, 2, 28}
//   parse_iso_date("2025-02-30")  -> nullopt
//   format_german_date("2025-03-05") -> "05.03.2025"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

struct CalendarDate {
    int year;
    int month;
    int day;
    auto operator<=>(const CalendarDate&) const = default;
};

// The date when `text` is exactly "YYYY-MM-DD" with ASCII digits and names a real calendar day
// (year 1 to 9999), otherwise nullopt.
std::optional<CalendarDate> parse_iso_date(std::string_view text);

bool is_leap_year(int year);
int days_in_month(int year, int month);

// "YYYY-MM-DD" of `date`.
std::string format_iso_date(const CalendarDate& date);

// "DD.MM.YYYY" of an ISO date text; a text that is no date is returned unchanged.
std::string format_german_date(std::string_view iso_date);

// The ISO date `days` days after the valid ISO date `iso_date` (before it when negative);
// nullopt when `iso_date` is no date.
std::optional<std::string> add_days_to_iso_date(std::string_view iso_date, int days);

// The days from `from` to `to` (negative when `to` lies before); nullopt unless both are dates.
std::optional<int> days_between(std::string_view from, std::string_view to);

}  // namespace kontavia
