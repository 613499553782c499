/*
 * Holds one process-wide mutex for the lifetime of each PopplerAccess and silences poppler's error
 * output before that mutex is first locked.
 */
#include "kontavia/documents/poppler_access.h"

#include <poppler/cpp/poppler-global.h>

#include <string>

namespace kontavia {
namespace {

void ignore_poppler_message(const std::string& /*message*/, void* /*closure*/) {}

std::mutex& poppler_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& silenced_poppler_mutex() {
    static std::once_flag once;
    // Threads arriving together wait here until the handler is set.
    std::call_once(once,
                   [] { poppler::set_debug_error_function(ignore_poppler_message, nullptr); });
    return poppler_mutex();
}

}  // namespace

PopplerAccess::PopplerAccess() : hold_(silenced_poppler_mutex()) {}

}  // namespace kontavia
