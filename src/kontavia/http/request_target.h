// Splitting a request target into path and query, form-decoding the query, and cutting path
// segments. Pure functions; thread-safe.
//
//   split_target("/api/afa-assets?q=B%C3%BCro+stuhl#x") -> {"/api/afa-assets", {{"q", "Büro stuhl"}}}
//   path_segments("/api/invoice-documents/abc/")       -> {"api", "invoice-documents", "abc"}
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

struct RequestTarget {
    // Up to the first "?" (a "#" fragment cut off too), exactly as received.
    std::string path;
    // Form-decoded: "+" is a blank, percent escapes are UTF-8; empty values are absent; of a
    // repeated name the first value counts.
    std::map<std::string, std::string> query;
};

RequestTarget split_target(std::string_view target);

// Decodes one form-encoded component ("+" -> blank, "%XX" -> byte). Invalid escapes stay as
// written; byte sequences that are not UTF-8 become U+FFFD.
std::string form_decode(std::string_view text);

// The path stripped of all leading and trailing "/" and split at every "/" (empty segments kept).
std::vector<std::string> path_segments(std::string_view path);

}  // namespace kontavia
