// Serving the browser front-end from the static folder: "/" is index.html, every other path is
// taken relative to the folder; the resolved file must lie inside the folder (403 otherwise) and
// be a regular file (404 otherwise). Thread-safe: reads only.
#pragma once

#include "kontavia/http/api.h"

#include <filesystem>
#include <string_view>

namespace kontavia {

// The media type for a file name's extension ("application/octet-stream" when unknown).
std::string_view media_type_for(const std::filesystem::path& file);

// Answers a GET of `path` (not below /api/) from `static_directory` (absolute, links resolved).
ApiResponse serve_static(const std::filesystem::path& static_directory, std::string_view path);

}  // namespace kontavia
