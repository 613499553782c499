// The console log of the HTTP server: one line "[dd/Mon/yyyy hh:mm:ss] message" per response and
// per error page, with control characters escaped, written only when the process has a console
// to write to. Each line goes to the standard output in one unbuffered write, without a shared
// stream or a lock. Safe for concurrent use: the system writes a line of up to PIPE_BUF (4096)
// bytes in one piece, so such lines of concurrent connections never interleave; longer lines
// (request lines near the head limit) are written one at a time among themselves.
//
//   RequestLog log(true);
//   log.log_message("\"GET /api/config HTTP/1.1\" 200 -");
#pragma once

#include <string>
#include <string_view>

namespace kontavia {

class RequestLog {
  public:
    explicit RequestLog(bool enabled) : enabled_(enabled) {}
    // Writes the stamped line (nothing when disabled).
    void log_message(std::string_view message) const;
    // Writes `text` as it is, followed by a line break (nothing when disabled).
    void print_line(std::string_view text) const;
    bool enabled() const { return enabled_; }

  private:
    bool enabled_;
};

// The message with code points 0–31 and 127–159 written as "\xNN".
std::string escape_control_characters(std::string_view message);

}  // namespace kontavia
