/*
 * Checks StreamDeflater by a round trip: a list of pieces goes through deflate, and zlib's own
 * uncompress must give back their concatenation. One deflater object lives through the whole loop,
 * so state left over from one stream would spoil the next. The lists therefore mix short, long and
 * empty input.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "kontavia/pdf/flate.h"

namespace kontavia::pdf {
namespace {

std::string inflate(const std::string& deflated, std::size_t expected_size) {
    // The spare byte keeps the buffer non-empty for an expected size of 0 and lets one surplus
    // byte show up in the comparison.
    std::string out(expected_size + 1, '\0');
    uLongf length = static_cast<uLongf>(out.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(deflated.data()),
                                  static_cast<uLong>(deflated.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(length);
    return out;
}

// One compressor serves stream after stream; each result is a whole zlib stream of exactly the
// concatenated pieces, empty pieces and an empty stream included.
TEST(StreamDeflater, EachStreamInflatesToItsPiecesInOrder) {
    std::string page(20000, ' ');
    // 7 and 43 share no factor, so the text runs through 43 characters before it repeats.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>('0' + (i * 7) % 43);
    const std::vector<std::vector<std::string_view>> streams = {
        {"BT /F1 9 Tf 10 20 Td (Rechnung) Tj ET"},
        {std::string_view(page).substr(0, 4096), "", std::string_view(page).substr(4096)},
        {},
        {"", ""},
        {"q 1 0 0 RG ", "0 0 m 10 10 l S Q"},
    };
    StreamDeflater deflater;
    for (const auto& pieces : streams) {
        std::string whole;
        for (std::string_view piece : pieces) whole += piece;
        const std::string deflated = deflater.deflate(pieces);
        EXPECT_EQ(inflate(deflated, whole.size()), whole) << whole.size();
    }
}

}  // namespace
}  // namespace kontavia::pdf
