/*
 * Keeps a mutex-guarded list of slots through which the listener's thread and the connection
 * threads share each socket number, waiting state and thread handle. A slot is added, then given
 * its thread, and dropped once that thread has ended or could not be started. Sockets are only
 * shut down here, not closed: the shutdown wakes the owning thread, which closes the socket
 * itself.
 */
#include "kontavia/http/transport/connection_registry.h"

#include <sys/socket.h>

#include <vector>

namespace kontavia {

void ConnectionRegistry::Slot::waiting(bool waiting) {
    const std::lock_guard lock(registry_.mutex_);
    waiting_ = waiting;
    // The time restarts with each wait, so evict_slowest compares current waits, not the ages of
    // connections.
    if (waiting) waiting_since_ = SteadyClock::now();
}

void ConnectionRegistry::Slot::release_descriptor() {
    const std::lock_guard lock(registry_.mutex_);
    // With -1, evict_slowest and stop_all skip this socket. Both call shutdown under the same
    // mutex, so neither can be halfway through it when this returns.
    descriptor_ = -1;
}

void ConnectionRegistry::Slot::finished() {
    const std::lock_guard lock(registry_.mutex_);
    done_ = true;
    waiting_ = false;
}

ConnectionRegistry::~ConnectionRegistry() { stop_all(); }

ConnectionRegistry::Slot& ConnectionRegistry::add(int descriptor) {
    const std::lock_guard lock(mutex_);
    // Slot's constructor is private to the registry, so emplace cannot reach it.
    slots_.push_back(Slot(*this, descriptor));
    // A list keeps its elements in place, so this reference holds while other slots come and go.
    return slots_.back();
}

void ConnectionRegistry::start(Slot& slot, std::thread thread) {
    const std::lock_guard lock(mutex_);
    slot.thread_ = std::move(thread);
}

void ConnectionRegistry::remove(Slot& slot) {
    const std::lock_guard lock(mutex_);
    slots_.remove_if([&](const Slot& entry) { return &entry == &slot; });
}

std::size_t ConnectionRegistry::open_count() {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Slot& slot : slots_) {
        if (!slot.done_ && !slot.evicted_) ++count;
    }
    return count;
}

bool ConnectionRegistry::evict_slowest() {
    const std::lock_guard lock(mutex_);
    Slot* slowest = nullptr;
    for (Slot& slot : slots_) {
        if (!slot.waiting_ || slot.evicted_ || slot.done_ || slot.descriptor_ < 0) continue;
        if (slowest == nullptr || slot.waiting_since_ < slowest->waiting_since_) slowest = &slot;
    }
    if (slowest == nullptr) return false;
    // The connection's thread sees the end of its stream and ends; its socket stays its own.
    ::shutdown(slowest->descriptor_, SHUT_RDWR);
    // Leaves open_count at once, though the thread may still be running, and keeps the slot from
    // being picked twice.
    slowest->evicted_ = true;
    return true;
}

void ConnectionRegistry::reap() {
    std::vector<std::thread> finished;
    {
        const std::lock_guard lock(mutex_);
        for (auto slot = slots_.begin(); slot != slots_.end();) {
            // A thread can report finished before start has stored its handle; such a slot stays
            // for a later reap.
            if (slot->done_ && slot->thread_.joinable()) {
                finished.push_back(std::move(slot->thread_));
                slot = slots_.erase(slot);
            } else {
                ++slot;
            }
        }
    }
    // A finished thread has at most its return left to do.
    for (auto& thread : finished) thread.join();
}

void ConnectionRegistry::stop_all() {
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(mutex_);
        for (Slot& slot : slots_) {
            if (slot.descriptor_ >= 0) ::shutdown(slot.descriptor_, SHUT_RDWR);
            slot.evicted_ = true;
            if (slot.thread_.joinable()) threads.push_back(std::move(slot.thread_));
        }
    }
    // Outside the lock: the threads report to their slots on their way out.
    for (auto& thread : threads) thread.join();
    const std::lock_guard lock(mutex_);
    slots_.clear();
}

}  // namespace kontavia
