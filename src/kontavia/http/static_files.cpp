/*
 * Turns a URL path into a response holding a file's whole content, or into an HTML error page. The
 * path is made relative, joined to the root and canonicalised; only then is it compared with the
 * root, and only a regular file below it is opened. The media type comes from the resolved name.
 */
#include "kontavia/http/static_files.h"

#include "kontavia/core/unicode.h"
#include "kontavia/http/transport/http_message.h"

#include <fstream>
#include <iterator>
#include <map>

namespace kontavia {

std::string_view media_type_for(const std::filesystem::path& file) {
    static const std::map<std::string, std::string_view> TYPES = {
        {".html", "text/html"},       {".htm", "text/html"},         {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},          {".json", "application/json"},
        {".svg", "image/svg+xml"},    {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},      {".gif", "image/gif"},         {".webp", "image/webp"},
        {".ico", "image/vnd.microsoft.icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},         {".otf", "font/otf"},          {".txt", "text/plain"},
        {".pdf", "application/pdf"},  {".csv", "text/csv"},          {".xml", "text/xml"},
        {".map", "application/json"}, {".wasm", "application/wasm"},
    };
    // Lower-casing lets "LOGO.PNG" find ".png". Only the last extension counts, so "a.tar.gz" is
    // looked up as ".gz" and gets the default.
    const auto it = TYPES.find(to_lower_ascii(file.extension().string()));
    return it == TYPES.end() ? std::string_view("application/octet-stream") : it->second;
}

ApiResponse serve_static(const std::filesystem::path& static_directory, std::string_view path) {
    std::string relative;
    if (path == "/") {
        relative = "index.html";
    } else {
        // Joining an absolute path would replace the root altogether, so the leading slashes go:
        // "//css/a.css" becomes "css/a.css".
        std::size_t start = 0;
        while (start < path.size() && path[start] == '/') ++start;
        relative = std::string(path.substr(start));
    }
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(static_directory / relative, error);
    if (error) return error_page(404);
    // Compares whole components: with root /srv/static, the path /srv/static-old/x differs at
    // "static-old" and gets 403, although the strings share a prefix. This needs the resolved
    // path, in which ".." and links are already followed.
    const auto [root_end, inside_end] =
        std::mismatch(static_directory.begin(), static_directory.end(), resolved.begin(), resolved.end());
    if (root_end != static_directory.end()) return error_page(403);
    if (!std::filesystem::is_regular_file(resolved, error)) return error_page(404);

    std::ifstream file(resolved, std::ios::binary);
    if (!file) return error_page(404);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ApiResponse response;
    response.content_type = std::string(media_type_for(resolved)) + "; charset=utf-8";
    response.body = std::move(content);
    response.headers = {{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
    return response;
}

}  // namespace kontavia
