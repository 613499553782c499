/*
 * Turns clock times and a break given as text into minutes and refuses what does not fit within
 * one day. worked_time reads both times through minutes_of_day and the break through
 * parse_whole_number, then takes the start and the break off the end. The parsers report failure
 * as nullopt, and worked_time turns that into an AccountingError.
 */
#include "kontavia/personnel/time_entry_rules.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "kontavia/core/errors.h"

namespace kontavia {
namespace {

constexpr int MINUTES_PER_HOUR = 60;
constexpr int HOURS_PER_DAY = 24;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number with an optional sign; nullopt when the text is no such number. A number
// too large for 64 bits is returned as the extreme of its sign, which no break can reach anyway.
std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts no leading plus. A second sign
    // then fails the digit check.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
    }
    // The text is all digits here, so from_chars can fail only by overflow. "-5" arrives as
    // magnitude 5 and leaves as -5.
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    constexpr auto LIMIT = static_cast<std::uint64_t>(INT64_MAX);
    if (error == std::errc::result_out_of_range || magnitude > LIMIT) {
        return negative ? INT64_MIN : INT64_MAX;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

}  // namespace

std::optional<int> minutes_of_day(std::string_view text) {
    // The length is tested first, so the fixed indexes below stay inside the text.
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (std::size_t i : {0, 1, 3, 4}) {
        if (!is_ascii_digit(text[i])) return std::nullopt;
    }
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour >= HOURS_PER_DAY || minute >= MINUTES_PER_HOUR) return std::nullopt;
    return hour * MINUTES_PER_HOUR + minute;
}

WorkedTime worked_time(std::string_view start_time, std::string_view end_time,
                       std::string_view break_text) {
    const std::optional<int> start = minutes_of_day(start_time);
    const std::optional<int> end = minutes_of_day(end_time);
    if (!start || !end) throw AccountingError("Arbeitsbeginn oder Arbeitsende ist ungültig.");
    const int elapsed = *end - *start;
    // Equal times and an end past midnight are refused: "22:00" to "06:00" gives 360 - 1320 =
    // -960.
    if (elapsed <= 0) throw AccountingError("Das Arbeitsende muss nach dem Arbeitsbeginn liegen.");

    const std::optional<std::int64_t> break_minutes =
        parse_whole_number(break_text.empty() ? std::string_view("0") : break_text);
    if (!break_minutes) throw AccountingError("Die Pausenzeit ist ungültig.");
    if (*break_minutes < 0 || *break_minutes >= elapsed) {
        throw AccountingError("Die Pausenzeit muss kürzer als die Anwesenheitszeit sein.");
    }
    // The break is below elapsed, which is at most 1439, so narrowing to int loses nothing.
    const int minutes = static_cast<int>(*break_minutes);
    return {minutes, elapsed - minutes};
}

}  // namespace kontavia
