/*
 * Keeps the failures in a list ordered by latest failure and finds them through a map from name to
 * list position. Attempts and failures go through entry_for, which finds or makes the entry, and
 * then count_failure, which records the time and may lock the name. List and map change together
 * under the one mutex, so each name in one is in the other.
 */
#include "kontavia/storage/login_throttle.h"

#include <algorithm>

namespace kontavia {

// At least one place is kept, since entry_for reads the front of the list once the limit is
// reached.
LoginThrottle::LoginThrottle(const Clock& clock, std::size_t max_names)
    : clock_(clock), max_names_(std::max<std::size_t>(max_names, 1)) {}

bool LoginThrottle::locked(const std::string& name) const {
    const TimePoint now = clock_.now();
    const std::lock_guard lock(mutex_);
    const auto found = by_name_.find(name);
    if (found == by_name_.end()) return refusing_unseen(now);
    return now < found->second->locked_until;
}

bool LoginThrottle::begin_attempt(const std::string& name) {
    const TimePoint now = clock_.now();
    const std::lock_guard lock(mutex_);
    Failures* entry = entry_for(name, now);
    if (entry == nullptr || now < entry->locked_until) return false;
    // The attempt that fills the count still returns true; the lockout it starts refuses the next
    // one. A caller must not also record this attempt with record_failure, or it counts twice.
    count_failure(*entry, now);
    return true;
}

void LoginThrottle::record_failure(const std::string& name) {
    const TimePoint now = clock_.now();
    const std::lock_guard lock(mutex_);
    if (Failures* entry = entry_for(name, now)) count_failure(*entry, now);
}

bool LoginThrottle::refusing_unseen(TimePoint now) const { return now < full_until_; }

LoginThrottle::Failures* LoginThrottle::entry_for(const std::string& name, TimePoint now) {
    const auto found = by_name_.find(name);
    if (found != by_name_.end()) return &*found->second;
    // Checked before the size, so a place freed by clear stays closed to new names until
    // full_until_ passes.
    if (refusing_unseen(now)) return nullptr;
    if (order_.size() >= max_names_) {
        // The front failed least recently: when even its latest failure is still within the
        // window (a lockout is shorter than the window), every name in the table still counts.
        const Failures& oldest = order_.front();
        const bool still_counts = oldest.count > 0 &&
                                  now - oldest.times[oldest.count - 1] < FAILED_LOGIN_WINDOW;
        if (still_counts || now < oldest.locked_until) {
            full_until_ = now + LOGIN_LOCKOUT;
            return nullptr;
        }
        // The map entry goes first, because the name used as key lives in the list node that
        // pop_front destroys.
        by_name_.erase(oldest.name);
        order_.pop_front();
    }
    order_.push_back(Failures{name});
    by_name_.emplace(name, std::prev(order_.end()));
    return &order_.back();
}

void LoginThrottle::count_failure(Failures& failures, TimePoint now) {
    // The most recently failed name moves to the back, away from being forgotten.
    const auto position = by_name_.at(failures.name);
    // Splicing moves the node without invalidating its iterator, so the map needs no update.
    order_.splice(order_.end(), order_, position);
    // Failures older than the window no longer count.
    const auto recent =
        std::find_if(failures.times.begin(), failures.times.begin() + failures.count,
                     [&](TimePoint at) { return now - at < FAILED_LOGIN_WINDOW; });
    const auto expired = static_cast<std::size_t>(recent - failures.times.begin());
    std::move(recent, failures.times.begin() + failures.count, failures.times.begin());
    failures.count -= expired;
    // Ten failures at minutes 0 to 9 lock until 10; one at minute 12 drops the oldest, makes ten
    // again and locks until 13.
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

}  // namespace kontavia
