// ConnectionRegistry: the connections a listener serves, each on a thread of its own, known by
// their socket and by what they are doing. It lets the listener
//   - make room at the connection cap: the connection that has waited longest for request bytes
//     (an idle keep-alive connection, a head or a body still arriving) is shut down, so that
//     clients that send slowly on purpose cannot keep newcomers out; a connection whose request
//     is being answered is never chosen;
//   - end every connection and wait for its thread before the server stops, so that no
//     connection thread outlives the process's clean-up.
//
// The listener's thread adds, evicts, reaps and stops; each connection thread reports through
// its own Slot (waiting, done) and gives its socket back before closing it, so that the listener
// never shuts down a descriptor that has been closed and reused.
//
//   ConnectionRegistry registry;
//   ConnectionRegistry::Slot& slot = registry.add(descriptor);
//   registry.start(slot, std::thread([&slot] { ... slot.waiting(true) ... slot.finished(); }));
//   registry.evict_slowest();       // at the cap
//   registry.stop_all();            // when the server stops: shuts down and joins every thread
//
// Safe for concurrent use (one mutex around the table).
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <thread>

namespace kontavia {

class ConnectionRegistry {
  public:
    using SteadyClock = std::chrono::steady_clock;

    // One connection. Its thread calls the three reporting functions; everything else is the
    // registry's.
    class Slot {
      public:
        // The connection starts (true) or stops (false) waiting for request bytes.
        void waiting(bool waiting);
        // The connection closes its socket next: after this the registry never touches it.
        void release_descriptor();
        // The connection's thread is about to return.
        void finished();

      private:
        friend class ConnectionRegistry;
        Slot(ConnectionRegistry& registry, int descriptor)
            : registry_(registry), descriptor_(descriptor) {}

        ConnectionRegistry& registry_;
        int descriptor_;
        bool waiting_ = false;
        SteadyClock::time_point waiting_since_{};
        bool evicted_ = false;
        bool done_ = false;
        std::thread thread_;
    };

    ConnectionRegistry() = default;
    // Stops every connection (stop_all) if the owner did not.
    ~ConnectionRegistry();
    ConnectionRegistry(const ConnectionRegistry&) = delete;
    ConnectionRegistry& operator=(const ConnectionRegistry&) = delete;

    // A slot for the accepted socket; the slot stays valid until its thread was joined.
    Slot& add(int descriptor);
    // Hands the slot its thread (the thread may already be running).
    void start(Slot& slot, std::thread thread);
    // Forgets a slot whose thread could not be started.
    void remove(Slot& slot);
    // Connections that count against the cap: not finished and not evicted.
    std::size_t open_count();
    // Shuts down the socket of the connection that has waited longest for request bytes; false
    // when no connection is waiting (every one is being answered).
    bool evict_slowest();
    // Joins the threads of finished connections.
    void reap();
    // Shuts down every socket and joins every thread.
    void stop_all();

  private:
    std::mutex mutex_;
    std::list<Slot> slots_;
};

}  // namespace kontavia
