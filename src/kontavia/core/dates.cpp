/*
 * Checks, formats and calculates with calendar dates held as ISO text. Text enters through
 * parse_iso_date, which yields a CalendarDate only for a real day; the arithmetic then goes
 * through day_of to a std::chrono day count and back to text. Invalid input gives nullopt, except
 * in format_german_date, which hands the text back.
 */
#include "kontavia/core/dates.h"

#include <chrono>
#include <cstdio>

namespace kontavia {

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table unchecked.
int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) return 29;
    return DAYS[month - 1];
}

std::optional<CalendarDate> parse_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Accepts digits alone, so signs and blanks inside a field are refused.
    auto digits = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    CalendarDate date{};
    if (!digits(0, 4, date.year) || !digits(5, 2, date.month) || !digits(8, 2, date.day)) {
        return std::nullopt;
    }
    // The month range is tested before days_in_month is called, which keeps its table index in
    // bounds.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > days_in_month(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

std::string format_iso_date(const CalendarDate& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

std::string format_german_date(std::string_view iso_date) {
    const auto date = parse_iso_date(iso_date);
    if (!date) return std::string(iso_date);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", date->day, date->month, date->year);
    return buffer;
}

namespace {

std::optional<std::chrono::sys_days> day_of(std::string_view iso_date) {
    const auto date = parse_iso_date(iso_date);
    if (!date) return std::nullopt;
    using namespace std::chrono;
    return sys_days(year_month_day{year{date->year}, month{static_cast<unsigned>(date->month)},
                                   day{static_cast<unsigned>(date->day)}});
}

}  // namespace

// Month ends and leap days fall out of the day count: "2024-02-28" plus 2 days is "2024-03-01".
std::optional<std::string> add_days_to_iso_date(std::string_view iso_date, int days) {
    const auto start = day_of(iso_date);
    if (!start) return std::nullopt;
    const std::chrono::year_month_day end{*start + std::chrono::days{days}};
    return format_iso_date({static_cast<int>(end.year()), static_cast<int>(unsigned(end.month())),
                            static_cast<int>(unsigned(end.day()))});
}

// Counts the steps between the days, not both ends: equal dates give 0, "2024-02-28" to
// "2024-03-01" gives 2.
std::optional<int> days_between(std::string_view from, std::string_view to) {
    const auto start = day_of(from);
    const auto end = day_of(to);
    if (!start || !end) return std::nullopt;
    return static_cast<int>((*end - *start).count());
}

}  // namespace kontavia
