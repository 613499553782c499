/*
 * Converts raw bytes to Base64 text and back. Both public encoders share one helper and differ
 * only in the alphabet and padding they pass to it. The decoder looks symbols up in a reverse
 * table computed at compile time from the standard alphabet, so text containing "-" or "_" is
 * refused.
 */
#include "kontavia/core/base64.h"

#include <array>

namespace kontavia {
namespace {

constexpr char STANDARD_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char URL_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Bytes outside the alphabet map to -1. That includes "=", so a misplaced padding sign fails the
// ordinary symbol lookup.
constexpr std::array<int, 256> make_decode_table() {
    std::array<int, 256> table{};
    for (int& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(STANDARD_ALPHABET[i])] = i;
    return table;
}
constexpr std::array<int, 256> DECODE_TABLE = make_decode_table();

// Joins three bytes into 24 bits and cuts them into four 6-bit indexes: "Man" is 0x4D616E, giving
// 19, 22, 5, 46 and so "TWFu".
std::string encode_with(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the casts a negative char would be sign-extended and spill ones into the bits of
        // its neighbours.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte fills two symbols, the second with four zero low bits: "M" becomes "TQ",
    // or "TQ==" when padded.
    if (rest == 1) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        if (pad) out += "==";
    } else if (rest == 2) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        if (pad) out.push_back('=');
    }
    return out;
}

}  // namespace

std::optional<std::string> decode_base64_strict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // Counts two signs at most; a third, as in "A===", is read as a symbol and refused.
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    // Sized for the unpadded case and cut to the bytes actually written at the end. Empty text
    // skips the loop and gives an empty string.
    std::string out(text.size() / 4 * 3, '\0');
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // "=" may only stand in the padding places of the last group.
        const std::size_t symbols = last ? 4 - padding : 4;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padding places count as zero bits, so the real symbols still land in their usual
            // positions.
            int value = 0;
            if (k < symbols) {
                value = DECODE_TABLE[static_cast<unsigned char>(text[i + k])];
                if (value < 0) return std::nullopt;
            }
            v = (v << 6) | static_cast<unsigned>(value);
        }
        out[written++] = static_cast<char>((v >> 16) & 0xFF);
        if (symbols > 2) out[written++] = static_cast<char>((v >> 8) & 0xFF);
        if (symbols > 3) out[written++] = static_cast<char>(v & 0xFF);
    }
    out.resize(written);
    return out;
}

std::string encode_base64(std::string_view bytes) { return encode_with(bytes, STANDARD_ALPHABET, true); }

std::string encode_base64url_unpadded(std::string_view bytes) {
    return encode_with(bytes, URL_ALPHABET, false);
}

}  // namespace kontavia
