// The request and response values that route handlers see. Handlers are plain functions from an
// ApiRequest to an ApiResponse (the response type of the transport): they never touch sockets or
// threads. The dispatcher fills the request (body already read and checked, query decoded, path
// id cut out, session user resolved where the route needs one) and writes the response.
#pragma once

#include "kontavia/http/transport/http_message.h"
#include "kontavia/storage/records.h"
#include "kontavia/storage/user_record.h"

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kontavia {

class AccountingRepository;
class RouteTable;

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
    std::optional<UserRecord> user;

    // The query value of `name`, nullopt when absent or empty.
    std::optional<std::string> query_value(std::string_view name) const;
};

// The response operations. Each builds the complete header list in the fixed order.
ApiResponse send_json(const boost::json::value& payload, int status = 200,
                      std::vector<std::pair<std::string, std::string>> extra_headers = {});
// The same answer for a payload that is already JSON text in the house style (a long list
// written from the rows); the text becomes the body without another copy.
ApiResponse send_json_text(std::string json_text, int status = 200,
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
    // The table the request was dispatched by (for /api/config, which lists its features).
    const RouteTable& routes;
};

}  // namespace kontavia
