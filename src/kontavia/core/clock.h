// The source of "now" and "today". Production code uses SystemClock; tests inject a FixedClock
// so that timestamps, session expiry and default years are predictable. Every operation that needs
// the time asks the repository's clock, never the system directly.
//
//   auto clock = std::make_shared<FixedClock>(parse_utc_timestamp("2025-01-31T09:15:00+00:00"));
//   utc_timestamp(clock->now());  // "2025-01-31T09:15:00+00:00"
//
// Clocks are safe for concurrent use (FixedClock::set included).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace kontavia {

using TimePoint = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    // The current instant.
    virtual TimePoint now() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(TimePoint instant) : instant_(instant.time_since_epoch().count()) {}
    TimePoint now() const override { return TimePoint(TimePoint::duration(instant_.load())); }
    void set(TimePoint instant) { instant_.store(instant.time_since_epoch().count()); }
    void advance(std::chrono::seconds delta) { set(now() + delta); }

private:
    std::atomic<TimePoint::rep> instant_;
};

// "YYYY-MM-DDTHH:MM:SS+00:00" in UTC, seconds precision.
std::string utc_timestamp(TimePoint instant);

// Parses "YYYY-MM-DDTHH:MM:SS" followed by "+00:00" or "Z" (UTC). Throws std::invalid_argument.
TimePoint parse_utc_timestamp(std::string_view text);

// The local calendar date of `instant` as "YYYY-MM-DD" (the machine's time zone).
std::string local_date(TimePoint instant);

// "YYYY-MM-DDTHH:MM:SS+HH:MM": `instant` in the machine's time zone to the second, with its offset
// from UTC ("2025-03-05T14:07:09+01:00").
std::string local_timestamp(TimePoint instant);

// The local calendar year of `instant`.
int local_year(TimePoint instant);

}  // namespace kontavia
