/*
 * Turns log messages into stamped, escaped lines on standard output. log_message() builds the line
 * and hands it to print_line(), which writes under one mutex shared by all RequestLog objects of
 * the process.
 */
#include "kontavia/http/transport/request_log.h"

#include "kontavia/core/unicode.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>

namespace kontavia {
namespace {

std::mutex& console_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::string escape_control_characters(std::string_view message) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(message.size());
    for (char32_t c : decode_utf8(message)) {
        // Two hex digits are enough, as the highest escaped code point is 159: escape (27) becomes
        // "\x1b" and 159 becomes "\x9f". A line break in a message therefore cannot start a
        // forged-looking second line.
        if (c <= 31 || (c >= 127 && c <= 159)) {
            out += "\\x";
            out.push_back(HEX[(c >> 4) & 0x0F]);
            out.push_back(HEX[c & 0x0F]);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

void RequestLog::log_message(std::string_view message) const {
    if (!enabled_) return;
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // The reentrant form, because localtime() shares one buffer between threads.
    localtime_r(&now, &parts);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%02d/%s/%04d %02d:%02d:%02d] ", parts.tm_mday,
                  MONTHS[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    print_line(stamp + escape_control_characters(message));
}

void RequestLog::print_line(std::string_view text) const {
    if (!enabled_) return;
    // Built before locking, so the lock covers the output alone.
    const std::string line = std::string(text) + "\n";
    std::lock_guard<std::mutex> lock(console_mutex());
    std::cout << line << std::flush;
}

}  // namespace kontavia
