// OwnSite: the addresses under which a browser reaches this server as itself, derived from the
// bound host and port. It guards against foreign web pages that reach the local server through
// the user's browser:
//   - DNS rebinding: a foreign host name that resolves to the loopback address. While the server
//     is bound to a loopback address, a request whose Host header names anything but 127.0.0.1,
//     localhost, [::1] or the bound host (without a port or with the server's port) is refused.
//     A request without Host is allowed; bound to any other address, Host is not checked.
//   - Cross-site requests: a POST, PUT or DELETE whose Origin header is present and is not
//     "http://" + one of those names + ":" + the server's port. Clients that send no Origin
//     (scripts, command-line tools) are unaffected. Bound to any other address (an office
//     network), the page may also come from the name under which the other machine reached the
//     server: an Origin "http://" + the request's own Host (same name, same port) is accepted.
//     A page that reaches the server through a rebound name has that name's cookies only, never
//     the session of the real one, so it meets the session test like any stranger.
// Names are compared without regard to ASCII case. An immutable value; thread-safe.
//
//   OwnSite site("127.0.0.1", 8000, true);
//   site.accepts_host("localhost:8000");          // true
//   site.accepts_origin("http://evil.example");   // false
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

class OwnSite {
  public:
    // No checks at all: every Host and every Origin is accepted (a server bound to no address).
    OwnSite() = default;
    // `bound_host` as given to the bind ("127.0.0.1", "localhost", "0.0.0.0"); `loopback` is true
    // when it resolved to a loopback address.
    OwnSite(std::string_view bound_host, int port, bool loopback);

    // True when a request with this Host header (nullopt: none) may be answered.
    bool accepts_host(const std::optional<std::string>& host) const;
    // True when a request that changes data may come from this Origin (nullopt: none sent);
    // `host`: the request's Host header (nullopt: none sent).
    bool accepts_origin(const std::optional<std::string>& origin,
                        const std::optional<std::string>& host = std::nullopt) const;
    // True when the server is bound to a loopback address (only this machine reaches it).
    bool loopback_only() const { return check_host_; }

  private:
    bool is_own_name(std::string_view name) const;
    bool is_own_port(std::string_view port) const;

    std::vector<std::string> names_;  // lower case; empty: no checks
    std::string port_;
    bool check_host_ = false;
};

}  // namespace kontavia
