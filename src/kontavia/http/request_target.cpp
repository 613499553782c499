/*
 * Cuts a raw request target into a path and a decoded query, and cuts paths into segments for
 * route matching. split_target drops the fragment, leaves the path undecoded and passes each query
 * name and value through form_decode, which uses hex_value for percent escapes. path_segments
 * serves request paths and route patterns alike.
 */
#include "kontavia/http/request_target.h"

#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

// Returns -1 for a character that is no hex digit, on which form_decode keeps the "%" as plain
// text.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string form_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() &&
                   hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            // Both digits were checked above: "%C3" gives 12 * 16 + 3 = 195, one byte of a longer
            // character.
            bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    // Checked only once all bytes are there, because one character can span several escapes.
    if (is_valid_utf8(bytes)) return bytes;
    std::string repaired;
    for (char32_t c : decode_utf8(bytes)) append_utf8(repaired, c);
    return repaired;
}

RequestTarget split_target(std::string_view target) {
    RequestTarget result;
    // Cut before the search for "?", so that a "?" inside the fragment starts no query.
    const std::size_t fragment = target.find('#');
    if (fragment != std::string_view::npos) target = target.substr(0, fragment);
    const std::size_t question = target.find('?');
    result.path = std::string(target.substr(0, question));
    if (question == std::string_view::npos) return result;
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) continue;
        // Decoding follows the splitting, so "%26" or "%3D" inside a value stays data.
        std::string name = form_decode(pair.substr(0, equals));
        std::string value = form_decode(pair.substr(equals + 1));
        // Skipped before emplace, which keeps the first entry of a name: "q=&q=a" therefore yields
        // "a".
        if (value.empty()) continue;
        result.query.emplace(std::move(name), std::move(value));
    }
    return result;
}

std::vector<std::string> path_segments(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // An empty path still yields one empty segment.
        segments.emplace_back(path.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

}  // namespace kontavia
