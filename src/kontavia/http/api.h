// The request and response values that route handlers see. Handlers are plain functions from an
// ApiRequest to an ApiResponse: they never touch sockets or threads. The dispatcher fills the
// request (body already read and checked, query decoded, path id cut out, session user resolved
// where the route needs one) and writes the response.
#pragma once

#include "kontavia/storage/records.h"

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kontavia {

class AccountingRepository;

struct ApiRequest {
    std::string method;
    // The request target up to the first "?" or "#", exactly as received (no percent-decoding).
    std::string path;
    // Form-decoded query values; an empty value counts as absent, of a repeated name the first
    // value counts.
    std::map<std::string, std::string> query;
    // The JSON object body of POST and PUT requests (empty for GET and DELETE).
    boost::json::object body;
    // The raw Cookie header ("" when absent).
    std::string cookie_header;
    // The id segment of routes with an <id>.
    std::string path_id;
    // The safe user record of the session, for routes that need a user.
    std::optional<boost::json::object> user;

    // The query value of `name`, nullopt when absent or empty.
    std::optional<std::string> query_value(std::string_view name) const;
};

struct ApiResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    // Headers after Content-Type and Content-Length, in order.
    std::vector<std::pair<std::string, std::string>> headers;
    // Ends the connection after this response.
    bool close_connection = false;
};

// The response operations. Each builds the complete header list in the fixed order.
ApiResponse send_json(const boost::json::value& payload, int status = 200,
                      std::vector<std::pair<std::string, std::string>> extra_headers = {});
ApiResponse send_pdf(const StoredPdf& pdf);
ApiResponse send_download(std::string content, std::string_view content_type,
                          std::string_view filename);
ApiResponse send_image(const LogoRecord& logo);

// The Content-Disposition file name: ASCII letters, digits, ".", "_" and "-" stay, every other
// code point becomes "_"; the result is placed between double quotes.
std::string safe_filename(std::string_view filename);

// The context a route handler works in.
struct RouteContext {
    AccountingRepository& repository;
    const ApiRequest& request;
};

}  // namespace kontavia
