/*
 * Polls an HTTP address until it answers and then hands it to the desktop's opener program. The
 * loop runs on a detached thread, so the caller gets control back at once. Each round asks
 * application_available, and the first success calls open_in_browser and ends the thread. Probes
 * share no state, since each creates its own curl handle.
 */
#include "kontavia/shell/desktop.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

extern char** environ;

namespace kontavia {
namespace {

// Claiming the full length marks the body as consumed; a smaller count would make
// curl_easy_perform fail, and with no callback libcurl would print the page to standard output.
size_t discard_body(char*, size_t size, size_t count, void*) { return size * count; }

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

bool application_available(const std::string& address) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return false;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, READINESS_TIMEOUT_MS);
    // Each read may wait up to the time-out: abort when less than one byte per second arrives
    // for the time-out's length.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 1L);
    // Caps the whole probe, redirects included, at 400 * 4 = 1600 ms.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, READINESS_TIMEOUT_MS * 4);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard_body);
    if (curl_easy_perform(handle) != CURLE_OK) return false;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status == 200;
}

bool open_in_browser(const std::string& address) {
#if defined(__APPLE__)
    const char* opener = "open";
#else
    const char* opener = "xdg-open";
#endif
    std::vector<char*> arguments = {const_cast<char*>(opener), const_cast<char*>(address.c_str()),
                                    nullptr};
    pid_t child = 0;
    // Zero means that the child was created; the opener's own exit status is not examined.
    if (posix_spawnp(&child, opener, nullptr, nullptr, arguments.data(), environ) != 0) return false;
    // Reap the opener in the background so that it leaves no zombie.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

void start_browser_opener(const std::string& address) {
    std::thread([address] {
        try {
            // If each probe used its full 1.6 s, 80 rounds with their pauses would last about 136
            // s.
            for (int attempt = 0; attempt < BROWSER_OPENER_ATTEMPTS; ++attempt) {
                if (application_available(address)) {
                    open_in_browser(address);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(BROWSER_OPENER_PAUSE_MS));
            }
        } catch (...) {
            // A failure on the opener's thread ends that thread only.
        }
    }).detach();
}

}  // namespace kontavia
