/*
 * Turns the text of a request head into a RequestHead, answers questions about its headers, and
 * builds the text of responses. parse_request_head refuses a malformed head as a whole but does
 * not judge Content-Length values; has_faulty_framing and parse_content_length do that separately,
 * so a handler can answer such a request itself. On the way out, error_page fills an ApiResponse
 * and serialize_head writes its status line and headers. Apart from the date kept per thread, the
 * functions share no state.
 */
#include "kontavia/http/transport/http_message.h"

#include "kontavia/core/unicode.h"
#include "kontavia/shell/version.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace kontavia {
namespace {

// Bytes above 0x7F and NUL fail all the tests, so a method or header name containing them is
// refused.
bool is_token_char(char c) {
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Only spaces and tabs go; a CR or LF at either end stays, so that parse_request_head still finds
// it. The result points into the caller's text.
std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view explanation(int status) {
    switch (status) {
        case 400: return "Die Anfrage konnte nicht gelesen werden.";
        case 403: return "Der Zugriff auf diese Adresse ist nicht erlaubt.";
        case 404: return "Unter dieser Adresse wurde nichts gefunden.";
        case 431: return "Der Kopf der Anfrage ist zu groß.";
        case 501: return "Diese Anfragemethode wird nicht unterstützt.";
        case 503: return "Der Server ist gerade ausgelastet. Bitte gleich noch einmal versuchen.";
        default: return "Die Anfrage konnte nicht bearbeitet werden.";
    }
}

}  // namespace

// Returns a copy of the first match. Later headers of the same name are not seen here, so
// announces_body and has_faulty_framing walk the list themselves for Content-Length.
std::optional<std::string> RequestHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equals_ignoring_ascii_case(key, name)) return value;
    }
    return std::nullopt;
}

bool RequestHead::keep_alive() const {
    const std::string connection = to_lower_ascii(header("Connection").value_or(""));
    // "close" wins when both words are present; with neither, HTTP/1.1 stays open and HTTP/1.0
    // ends.
    if (connection.find("close") != std::string::npos) return false;
    if (version == "HTTP/1.0") return connection.find("keep-alive") != std::string::npos;
    return true;
}

bool RequestHead::announces_body() const {
    if (header("Transfer-Encoding")) return true;
    // A later Content-Length counts too: 0 followed by 5 announces a body. The text is compared,
    // not a number, so a malformed value such as "abc" also announces one.
    return std::any_of(headers.begin(), headers.end(), [](const auto& entry) {
        if (!equals_ignoring_ascii_case(entry.first, "content-length")) return false;
        const std::string_view value = trim_blanks(entry.second);
        return !(value == "0" || value.empty());
    });
}

bool RequestHead::has_faulty_framing() const {
    std::optional<std::string_view> first_length;
    for (const auto& [name, value] : headers) {
        if (!equals_ignoring_ascii_case(name, "content-length")) continue;
        const std::string_view length = trim_blanks(value);
        if (!parse_content_length(length)) return true;
        if (!first_length) {
            first_length = length;
            continue;
        }
        // Repeats must be the same text: 5 and 5 pass, 5 and 6 do not. Text is enough because
        // parse_content_length admits one spelling per number, and it still tells apart huge
        // lengths that are capped to the same value.
        if (length != *first_length) return true;
    }
    // A length together with a transfer coding is faulty: readers following one or the other could
    // end the body at different places.
    return first_length.has_value() && header("Transfer-Encoding").has_value();
}

std::optional<RequestHead> parse_request_head(std::string_view head) {
    if (head.size() > MAX_REQUEST_HEAD_BYTES) return std::nullopt;
    RequestHead result;
    std::size_t line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    if (request_line.size() > MAX_REQUEST_LINE_BYTES) return std::nullopt;
    const std::size_t first_space = request_line.find(' ');
    // Splitting at the outermost spaces leaves an extra space inside the target, where the check
    // below refuses it: "GET /a b HTTP/1.1" gives "/a b". In "GET /" both positions are equal, so
    // the version is lacking and the head is refused.
    const std::size_t last_space = request_line.rfind(' ');
    if (first_space == std::string_view::npos || last_space == first_space) return std::nullopt;
    result.method = std::string(request_line.substr(0, first_space));
    result.target = std::string(request_line.substr(first_space + 1, last_space - first_space - 1));
    result.version = std::string(request_line.substr(last_space + 1));
    result.request_line = std::string(request_line);
    if (result.method.empty() || result.target.empty()) return std::nullopt;
    for (char c : result.method) {
        if (!is_token_char(c)) return std::nullopt;
    }
    // As unsigned char, bytes from 0x80 up pass; where char is signed they would be negative and
    // count as control characters.
    for (unsigned char c : result.target) {
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    }
    if (result.version != "HTTP/1.1" && result.version != "HTTP/1.0") return std::nullopt;

    // line_end is the break before the line to be read next. It becomes npos with the last line,
    // which has no break of its own.
    while (line_end != std::string_view::npos) {
        const std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, line_end == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : line_end - start);
        if (line.empty()) continue;
        if (line.size() > MAX_REQUEST_LINE_BYTES) return std::nullopt;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        const std::string_view name = line.substr(0, colon);
        // A blank is not a token character, so "Host : x" is refused, as is a continuation line
        // that starts with a blank.
        for (char c : name) {
            if (!is_token_char(c)) return std::nullopt;
        }
        const std::string_view value = trim_blanks(line.substr(colon + 1));
        // NUL, CR and LF never belong to a field value: a reader that splits lines on a bare LF
        // or CR would see another header there than we do.
        if (value.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
            return std::nullopt;
        }
        result.headers.emplace_back(std::string(name), std::string(value));
        // Checked after adding, so exactly MAX_HEADER_COUNT headers still pass.
        if (result.headers.size() > MAX_HEADER_COUNT) return std::nullopt;
    }
    // Two Host headers name two sites at once; which of them the request meant cannot be known.
    const auto host_headers =
        std::count_if(result.headers.begin(), result.headers.end(), [](const auto& entry) {
            return equals_ignoring_ascii_case(entry.first, "host");
        });
    if (host_headers > 1) return std::nullopt;
    return result;
}

std::optional<long long> parse_content_length(std::string_view text) {
    text = trim_blanks(text);
    if (text.empty()) return std::nullopt;
    // "+36" and "00036" are read as 36 by some readers and refused by others; only the one plain
    // form leaves no doubt about where the body ends.
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    constexpr long long LARGEST = std::numeric_limits<long long>::max();
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Caps at LARGEST instead of overflowing, and stays there for further digits.
        // 9223372036854775807 is still exact: before its last digit value is 922337203685477580,
        // equal to (LARGEST - 7) / 10. With a last digit of 8 the bound drops to
        // 922337203685477579 and the cap applies. A capped value still exceeds any smaller size
        // limit.
        value = value > (LARGEST - digit) / 10 ? LARGEST : value * 10 + digit;
    }
    return value;
}

std::string_view reason_phrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 413: return "Request Entity Too Large";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        default: return "Unknown";
    }
}

ApiResponse error_page(int status) {
    ApiResponse response;
    response.status = status;
    response.content_type = "text/html;charset=utf-8";
    const std::string code = std::to_string(status);
    response.body = "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<title>Fehler " + code + "</title>\n</head>\n<body>\n<h1>Fehler " + code +
                    " – " + std::string(reason_phrase(status)) + "</h1>\n<p>" +
                    std::string(explanation(status)) + "</p>\n</body>\n</html>\n";
    // Makes serialize_head add "Connection: close" and the connection loop end after this
    // response.
    response.close_connection = true;
    response.is_error_page = true;
    return response;
}

std::string serialize_head(const ApiResponse& response, std::string_view date_header) {
    std::string out;
    out.reserve(512);
    out += "HTTP/1.1 " + std::to_string(response.status) + " " +
           std::string(reason_phrase(response.status)) + "\r\n";
    out += "Server: Kontavia/" + std::string(APP_VERSION) + "\r\n";
    out += "Date: " + std::string(date_header) + "\r\n";
    out += "Content-Type: " + response.content_type + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (response.close_connection) out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

std::string serialize_response(const ApiResponse& response, std::string_view date_header) {
    return serialize_head(response, date_header) + response.body;
}

const std::string& http_date_now() {
    // Worked out once per second and thread: every response carries it.
    thread_local std::time_t dated_second = -1;
    thread_local std::string date;
    const std::time_t now = std::time(nullptr);
    if (now != dated_second) {
        std::tm parts{};
        gmtime_r(&now, &parts);
        char buffer[64];
        std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        date = buffer;
        dated_second = now;
    }
    // Refers to this thread's own string, which a later call on the same thread may overwrite;
    // copy it to keep it longer.
    return date;
}

}  // namespace kontavia
