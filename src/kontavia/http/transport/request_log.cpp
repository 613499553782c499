#include "kontavia/http/transport/request_log.h"

#include "kontavia/core/unicode.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace kontavia {
namespace {

// Held only while a line longer than PIPE_BUF is written, which the system may split.
std::mutex& long_line_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Writes all of `bytes` to the standard output; a console that has gone away loses the line.
void write_out(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// "[dd/Mon/yyyy hh:mm:ss] " of the current second, worked out once per second and thread (the
// local time conversion takes a process-wide lock in the C library).
const std::string& current_stamp() {
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local std::time_t stamped_second = -1;
    thread_local std::string stamp;
    const std::time_t now = std::time(nullptr);
    if (now != stamped_second) {
        std::tm parts{};
        localtime_r(&now, &parts);
        char text[32];
        std::snprintf(text, sizeof text, "[%02d/%s/%04d %02d:%02d:%02d] ", parts.tm_mday,
                      MONTHS[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                      parts.tm_sec);
        stamp = text;
        stamped_second = now;
    }
    return stamp;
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
    print_line(current_stamp() + escape_control_characters(message));
}

void RequestLog::print_line(std::string_view text) const {
    if (!enabled_) return;
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    // One write per line, unbuffered: the line is on the console at once without a flush of a
    // shared stream, and the system writes a line of up to PIPE_BUF bytes in one piece.
    if (line.size() <= PIPE_BUF) {
        write_out(line);
        return;
    }
    std::lock_guard<std::mutex> lock(long_line_mutex());
    write_out(line);
}

}  // namespace kontavia
