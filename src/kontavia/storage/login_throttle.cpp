/*
 * Counts failed logins per name in memory and refuses attempts while a name is locked. The entries
 * sit in a list ordered by last failure, and a map points from each name to its list node, so both
 * must change together under the mutex. begin_attempt and record_failure share record_failure_at,
 * which trims old failures, adds the new one and sets the lockout.
 */
#include "kontavia/storage/login_throttle.h"

#include <algorithm>

namespace kontavia {

// At least one name is kept; with a limit of 0, record_failure_at would drop the entry it had just
// added and then use it.
LoginThrottle::LoginThrottle(const Clock& clock, std::size_t max_names)
    : clock_(clock), max_names_(std::max<std::size_t>(max_names, 1)) {}

bool LoginThrottle::locked(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = by_name_.find(name);
    return found != by_name_.end() && clock_.now() < found->second->locked_until;
}

bool LoginThrottle::begin_attempt(const std::string& name) {
    const TimePoint now = clock_.now();
    const std::lock_guard lock(mutex_);
    const auto found = by_name_.find(name);
    // A refused attempt is not counted, so trying during a lockout does not prolong it.
    if (found != by_name_.end() && now < found->second->locked_until) return false;
    record_failure_at(name, now);
    return true;
}

void LoginThrottle::record_failure(const std::string& name) {
    const TimePoint now = clock_.now();
    const std::lock_guard lock(mutex_);
    record_failure_at(name, now);
}

void LoginThrottle::record_failure_at(const std::string& name, TimePoint now) {
    auto found = by_name_.find(name);
    if (found == by_name_.end()) {
        order_.push_back(Failures{name});
        found = by_name_.emplace(name, std::prev(order_.end())).first;
        forget_oldest_beyond_limit();
    } else {
        // The most recently failed name moves to the back, away from being forgotten.
        order_.splice(order_.end(), order_, found->second);
    }
    Failures& failures = *found->second;
    // Failures older than the window no longer count.
    const auto recent =
        std::find_if(failures.times.begin(), failures.times.begin() + failures.count,
                     [&](TimePoint at) { return now - at < FAILED_LOGIN_WINDOW; });
    const auto expired = static_cast<std::size_t>(recent - failures.times.begin());
    std::move(recent, failures.times.begin() + failures.count, failures.times.begin());
    failures.count -= expired;
    // Ten failures still within the window: the oldest is dropped, leaving nine, and the new one
    // makes ten again, which renews the lockout.
    if (failures.count == MAX_FAILED_LOGINS) {
        std::move(failures.times.begin() + 1, failures.times.end(), failures.times.begin());
        --failures.count;
    }
    failures.times[failures.count++] = now;
    if (failures.count == MAX_FAILED_LOGINS) failures.locked_until = now + LOGIN_LOCKOUT;
}

void LoginThrottle::clear(const std::string& name) {
    const std::lock_guard lock(mutex_);
    const auto found = by_name_.find(name);
    if (found == by_name_.end()) return;
    order_.erase(found->second);
    by_name_.erase(found);
}

void LoginThrottle::forget_oldest_beyond_limit() {
    while (order_.size() > max_names_) {
        // The map entry goes first, because the name used as key lives in the list node.
        by_name_.erase(order_.front().name);
        order_.pop_front();
    }
}

}  // namespace kontavia
