/*
 * Formats instants as ISO text in UTC or local time, and reads UTC text back into an instant. The
 * formatters break the instant into calendar fields and print those. The parser works at fixed
 * character positions, leaves the date part to parse_iso_date and reports every refusal as the
 * same std::invalid_argument.
 */
#include "kontavia/core/clock.h"

#include "kontavia/core/dates.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace kontavia {
namespace {

constexpr int LAST_HOUR = 23;
constexpr int LAST_MINUTE = 59;
constexpr int LAST_SECOND = 59;

// localtime_r fills a tm owned by the caller, so concurrent calls do not overwrite each other's
// result as they could with localtime's shared one.
std::tm local_tm(TimePoint instant) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(instant);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

std::string utc_timestamp(TimePoint instant) {
    // Flooring rounds towards the past, also before 1970: half a second before the epoch prints as
    // 23:59:59, not 00:00:00.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(instant));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S+00:00", &parts);
    return buffer;
}

TimePoint parse_utc_timestamp(std::string_view text) {
    // The length test must come first: it covers the fixed indexes here and those read by the
    // number lambda, up to position 18.
    if (text.size() < 19 || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        throw std::invalid_argument("Zeitstempel ungültig");
    }
    const auto date = parse_iso_date(text.substr(0, 10));
    if (!date) throw std::invalid_argument("Zeitstempel ungültig");
    auto number = [&](std::size_t pos) {
        if (text[pos] < '0' || text[pos] > '9' || text[pos + 1] < '0' || text[pos + 1] > '9') {
            throw std::invalid_argument("Zeitstempel ungültig");
        }
        return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
    };
    const int hour = number(11), minute = number(14), second = number(17);
    // A leap second written as 60 is refused.
    if (hour > LAST_HOUR || minute > LAST_MINUTE || second > LAST_SECOND) {
        throw std::invalid_argument("Zeitstempel ungültig");
    }
    // With exactly 19 characters the zone is empty and the time counts as UTC. Fractions of a
    // second and other offsets such as "+01:00" are refused.
    const std::string_view zone = text.substr(19);
    if (zone != "+00:00" && zone != "Z" && !zone.empty()) throw std::invalid_argument("Zeitstempel ungültig");
    const auto days = std::chrono::sys_days(std::chrono::year_month_day(
        std::chrono::year(date->year), std::chrono::month(static_cast<unsigned>(date->month)),
        std::chrono::day(static_cast<unsigned>(date->day))));
    // Adds the time of day to midnight UTC: "1970-01-02T01:00:00Z" is 86400 + 3600 = 90000 seconds
    // after the epoch.
    return TimePoint(days) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

std::string local_date(TimePoint instant) {
    const std::tm parts = local_tm(instant);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &parts);
    return buffer;
}

std::string local_timestamp(TimePoint instant) {
    const std::tm parts = local_tm(std::chrono::floor<std::chrono::seconds>(instant));
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &parts);
    // Time zone offsets lie within a day, so hours and minutes have two digits each.
    const long offset_minutes = parts.tm_gmtoff / 60;
    // The sign is taken off before splitting, otherwise hours and minutes would both come out
    // negative: -12600 seconds is -210 minutes, printed as "-03:30".
    const int magnitude = static_cast<int>((offset_minutes < 0 ? -offset_minutes : offset_minutes) %
                                           (24 * 60));
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+',
                  magnitude / 60, magnitude % 60);
    return std::string(buffer) + offset;
}

// tm_year counts from 1900, so 2025 is held as 125.
int local_year(TimePoint instant) { return local_tm(instant).tm_year + 1900; }

}  // namespace kontavia
