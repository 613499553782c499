// Base64 after RFC 4648. Pure and thread-safe.
//
//   decode_base64_strict("TWFu")      -> "Man"
//   decode_base64_strict("TWF u")     -> nullopt (white space is not allowed)
//   encode_base64url_unpadded(bytes)  -> session tokens
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// Strict standard decoding: only the standard alphabet, length a multiple of four, correct "="
// padding, no white space or line breaks. Unused low bits of the last symbol are ignored, as
// common decoders do.
std::optional<std::string> decode_base64_strict(std::string_view text);

std::string encode_base64(std::string_view bytes);

// URL-safe alphabet ("-" and "_"), no padding.
std::string encode_base64url_unpadded(std::string_view bytes);

}  // namespace kontavia
