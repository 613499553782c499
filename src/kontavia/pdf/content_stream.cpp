#include "kontavia/pdf/content_stream.h"

#include <cstdint>

namespace kontavia::pdf {
namespace {

constexpr float LARGEST_NUMBER = 32767.0F;
constexpr int DECIMALS = 5;
constexpr float DECIMAL_SCALE = 100000.0F;
// Added before truncating, so that 0.299999 is written 0.3 (libharu's rounding).
constexpr double ROUNDING = 0.000005;

bool needs_escape(unsigned char byte) {
    constexpr std::string_view DELIMITERS = "\\%#/()<>[]{}";
    return byte < 0x20 || byte > 0x7E || DELIMITERS.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

void append_pdf_number(std::string& out, float value) {
    if (value > LARGEST_NUMBER) value = LARGEST_NUMBER;
    if (value < -LARGEST_NUMBER) value = -LARGEST_NUMBER;
    const bool negative = value < 0;
    if (negative) value = -value;
    // The same steps and types as libharu's conversion, so that the digits agree with the
    // operators libharu writes itself.
    const auto whole = static_cast<std::int32_t>(value + ROUNDING);
    const auto rest = static_cast<float>(value - static_cast<float>(whole) + ROUNDING);
    auto fraction = static_cast<std::int32_t>(rest * DECIMAL_SCALE);

    int decimals = DECIMALS;
    while (decimals > 0 && fraction % 10 == 0) {  // trailing zeros are dropped
        fraction /= 10;
        --decimals;
    }
    const bool minus = negative && (whole != 0 || decimals > 0);
    const std::size_t whole_digits = whole >= 10000 ? 5
                                     : whole >= 1000 ? 4
                                     : whole >= 100  ? 3
                                     : whole >= 10   ? 2
                                                     : 1;
    const std::size_t length = (minus ? 1 : 0) + whole_digits +
                               (decimals > 0 ? static_cast<std::size_t>(decimals) + 1 : 0);
    // The digits go straight into the output from the right: building them in a buffer of their
    // own and copying it stalled on reading back bytes just written one by one.
    const std::size_t start = out.size();
    out.resize(start + length);
    char* cursor = out.data() + start + length;
    for (int i = 0; i < decimals; ++i) {
        *--cursor = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0) *--cursor = '.';
    std::int32_t rest_of_whole = whole;
    do {
        *--cursor = static_cast<char>('0' + rest_of_whole % 10);
        rest_of_whole /= 10;
    } while (rest_of_whole > 0);
    if (minus) *--cursor = '-';
}

void append_pdf_string(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() + 2);
    out.push_back('(');
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!needs_escape(byte)) {
            out.push_back(c);
            continue;
        }
        out.push_back('\\');
        out.push_back(static_cast<char>('0' + (byte >> 6)));
        out.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
        out.push_back(static_cast<char>('0' + (byte & 7)));
    }
    out.push_back(')');
}

}  // namespace kontavia::pdf
