#include "kontavia/http/transport/own_site.h"

#include <algorithm>

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::string_view HTTP_SCHEME = "http://";
constexpr std::string_view DEFAULT_HTTP_PORT = "80";

// "name" or "name:port" split at the port colon; an IPv6 name keeps its brackets. nullopt when
// the text is no such authority (an unclosed bracket, text after the bracket).
struct Authority {
    std::string_view name;
    std::optional<std::string_view> port;
};

std::optional<Authority> split_authority(std::string_view text) {
    std::size_t name_end = 0;
    if (text.starts_with('[')) {
        name_end = text.find(']');
        if (name_end == std::string_view::npos) return std::nullopt;
        ++name_end;
        if (name_end < text.size() && text[name_end] != ':') return std::nullopt;
    } else {
        name_end = std::min(text.find(':'), text.size());
    }
    Authority authority{text.substr(0, name_end), std::nullopt};
    if (name_end < text.size()) authority.port = text.substr(name_end + 1);
    return authority;
}

}  // namespace

OwnSite::OwnSite(std::string_view bound_host, int port, bool loopback)
    : names_{"127.0.0.1", "localhost", "[::1]"},
      port_(std::to_string(port)),
      check_host_(loopback) {
    const std::string bound = to_lower_ascii(bound_host);
    if (!bound.empty() && std::find(names_.begin(), names_.end(), bound) == names_.end()) {
        names_.push_back(bound);
    }
}

bool OwnSite::is_own_name(std::string_view name) const {
    return std::find(names_.begin(), names_.end(), to_lower_ascii(name)) != names_.end();
}

bool OwnSite::is_own_port(std::string_view port) const { return port == port_; }

bool OwnSite::accepts_host(const std::optional<std::string>& host) const {
    if (!check_host_ || !host) return true;
    const auto authority = split_authority(*host);
    return authority && is_own_name(authority->name) &&
           (!authority->port || is_own_port(*authority->port));
}

bool OwnSite::accepts_origin(const std::optional<std::string>& origin,
                             const std::optional<std::string>& host) const {
    if (names_.empty() || !origin) return true;
    const std::string lowered = to_lower_ascii(*origin);
    if (!lowered.starts_with(HTTP_SCHEME)) return false;
    const auto authority = split_authority(std::string_view(lowered).substr(HTTP_SCHEME.size()));
    if (!authority || authority->name.empty()) return false;
    // A browser leaves out the port of its Origin when it is the scheme's default.
    const std::string_view origin_port = authority->port.value_or(DEFAULT_HTTP_PORT);
    if (is_own_name(authority->name) && is_own_port(origin_port)) return true;
    if (check_host_ || !host) return false;
    // In an office network: the page comes from the very name and port the request went to.
    const std::string lowered_host = to_lower_ascii(*host);
    const auto requested = split_authority(lowered_host);
    return requested && requested->name == authority->name &&
           requested->port.value_or(DEFAULT_HTTP_PORT) == origin_port;
}

}  // namespace kontavia
