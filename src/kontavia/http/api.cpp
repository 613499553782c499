/*
 * Builds the response values that route handlers return and looks up query values for them.
 * send_json() serialises its payload and leaves the rest to send_json_text(), while the PDF,
 * download and image functions each fill in content type, body and headers themselves. File names
 * pass through safe_filename() before they enter a Content-Disposition header.
 */
#include "kontavia/http/api.h"

#include "kontavia/core/json.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

std::optional<std::string> ApiRequest::query_value(std::string_view name) const {
    auto it = query.find(std::string(name));
    if (it == query.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

// Decodes first, so a character of several bytes becomes one underscore: "März 1.pdf" gives
// "M_rz_1.pdf". Quotes and line breaks are replaced too and cannot end the header value early. The
// surrounding quotes are part of the result, so callers must not add their own.
std::string safe_filename(std::string_view filename) {
    std::string out = "\"";
    for (char32_t c : decode_utf8(filename)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        out.push_back(keep ? static_cast<char>(c) : '_');
    }
    out.push_back('"');
    return out;
}

ApiResponse send_json(const boost::json::value& payload, int status,
                      std::vector<std::pair<std::string, std::string>> extra_headers) {
    return send_json_text(write_json(payload), status, std::move(extra_headers));
}

ApiResponse send_json_text(std::string json_text, int status,
                           std::vector<std::pair<std::string, std::string>> extra_headers) {
    ApiResponse response;
    response.status = status;
    response.content_type = "application/json; charset=utf-8";
    response.body = std::move(json_text);
    response.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    // Appended after the fixed headers without replacing them; an extra "Cache-Control" would
    // stand beside the first one.
    for (auto& header : extra_headers) response.headers.push_back(std::move(header));
    return response;
}

ApiResponse send_pdf(const StoredPdf& pdf) {
    ApiResponse response;
    response.content_type = "application/pdf";
    // Copied, because the record is only borrowed; send_download() owns its content and moves it
    // instead.
    response.body = pdf.content;
    response.headers = {{"Content-Disposition", "inline; filename=" + safe_filename(pdf.filename)},
                        {"Cache-Control", "private, no-store"},
                        {"X-Content-Type-Options", "nosniff"}};
    return response;
}

ApiResponse send_download(std::string content, std::string_view content_type,
                          std::string_view filename) {
    ApiResponse response;
    response.content_type = std::string(content_type);
    response.body = std::move(content);
    response.headers = {{"Content-Disposition", "attachment; filename=" + safe_filename(filename)},
                        {"Cache-Control", "private, no-store"},
                        {"X-Content-Type-Options", "nosniff"}};
    return response;
}

ApiResponse send_image(const LogoRecord& logo) {
    ApiResponse response;
    response.content_type = logo.mime_type;
    response.body = logo.content;
    response.headers = {{"Content-Disposition", "inline"},
                        {"Cache-Control", "private, no-store"},
                        {"X-Content-Type-Options", "nosniff"}};
    return response;
}

}  // namespace kontavia
