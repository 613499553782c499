// LoginThrottle: slows down password guessing. After MAX_FAILED_LOGINS failed logins for one user
// name within FAILED_LOGIN_WINDOW, further attempts for that name are refused for LOGIN_LOCKOUT,
// before any password digest is computed; a successful login clears the name's failures. Each
// failure after the lockout, while the earlier ones are still within the window, locks the name
// again, so a guesser gets one try per lockout.
//
// Names are counted as given (the caller normalises them), whether a user of that name exists or
// not, so that the answers never tell known names from unknown ones. The state is memory only and
// bounded to MAX_THROTTLED_NAMES names. A name that is locked or has failures within the window
// is never forgotten, so that invented names cannot flush a locked account out of the table; a
// new name takes the place of one whose failures have all left the window. When every place
// holds a name that still counts, attempts for names not in the table are refused as locked for
// LOGIN_LOCKOUT (the known names go on as before). Time comes from the injected clock.
//
// Safe for concurrent use (one mutex around the table).
//
//   LoginThrottle throttle(clock);
//   if (!throttle.begin_attempt("max")) throw AuthenticationError(...);
//   ... wrong password: nothing more;   right one: throttle.clear("max");
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kontavia/core/clock.h"

namespace kontavia {

inline constexpr std::size_t MAX_FAILED_LOGINS = 10;
inline constexpr std::chrono::minutes FAILED_LOGIN_WINDOW{15};
inline constexpr std::chrono::minutes LOGIN_LOCKOUT{1};
inline constexpr std::size_t MAX_THROTTLED_NAMES = 10000;

class LoginThrottle {
  public:
    // `clock` must outlive the throttle.
    explicit LoginThrottle(const Clock& clock, std::size_t max_names = MAX_THROTTLED_NAMES);
    LoginThrottle(const LoginThrottle&) = delete;
    LoginThrottle& operator=(const LoginThrottle&) = delete;

    // True while attempts for `name` are refused (also for a name not in the table while the
    // table is full).
    bool locked(const std::string& name) const;
    // Starts a login attempt for `name`: false while the name is locked; otherwise the attempt is
    // counted as a failure at once and true is returned, so that attempts running at the same
    // time cannot all pass before the first of them fails. A successful login then clears the
    // name.
    bool begin_attempt(const std::string& name);
    // Counts one failed login for `name`; the failure that reaches MAX_FAILED_LOGINS within the
    // window starts the lockout.
    void record_failure(const std::string& name);
    // Forgets the failures of `name` (after a successful login).
    void clear(const std::string& name);

  private:
    struct Failures {
        std::string name;
        // The times of the latest failures, oldest first; at most MAX_FAILED_LOGINS.
        std::array<TimePoint, MAX_FAILED_LOGINS> times{};
        std::size_t count = 0;
        TimePoint locked_until{};
    };
    using Order = std::list<Failures>;  // least recently failed first

    // The entry of `name`, added when absent and a place is free (or can be freed from a name
    // whose failures have all left the window); nullptr when the table is full, which then
    // refuses unseen names until LOGIN_LOCKOUT from `now`. Mutex held.
    Failures* entry_for(const std::string& name, TimePoint now);
    // True while names not in the table are refused. Mutex held.
    bool refusing_unseen(TimePoint now) const;
    // Counts a failure for `entry` and moves it behind every other. Mutex held.
    void count_failure(Failures& entry, TimePoint now);

    const Clock& clock_;
    const std::size_t max_names_;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<std::string, Order::iterator> by_name_;
    // Until when names not in the table are refused, after the table was found full.
    TimePoint full_until_{};
};

}  // namespace kontavia
