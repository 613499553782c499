// Desktop start helpers: the readiness probe, opening the default browser and the browser opener
// thread. Thread-safe; the opener runs detached and touches no program data.
#pragma once

#include <string>

namespace kontavia {

inline constexpr long READINESS_TIMEOUT_MS = 400;
inline constexpr int BROWSER_OPENER_ATTEMPTS = 80;
inline constexpr int BROWSER_OPENER_PAUSE_MS = 100;

// One GET of `address` with 0.4 s for connecting and for each read, redirects followed. True only
// when the final answer has status 200; every failure counts as "not available".
bool application_available(const std::string& address);

// Opens `address` in the user's default browser (xdg-open / open / the Windows shell), started
// with an argument vector, never through a shell. Returns false when nothing could be started.
bool open_in_browser(const std::string& address);

// Starts the detached opener thread: up to 80 probes 0.1 s apart; on the first success the browser
// is opened once and the thread ends; after the last failure it ends silently.
void start_browser_opener(const std::string& address);

}  // namespace kontavia
