#include "kontavia/core/image_header.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// The decoder is compiled into this unit only, with internal linkage, so it cannot clash with
// another unit that includes stb_image. Only the PNG and JPEG readers are built.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// The library's own code is not held to this project's warning set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace kontavia {
namespace {

// A PNG opens with its signature and the IHDR chunk: length 13, type, width, height (big-endian).
constexpr std::string_view PNG_IHDR_START{"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16};
constexpr std::size_t PNG_WIDTH_OFFSET = 16;
constexpr std::size_t PNG_HEIGHT_OFFSET = 20;

// stb_image refuses a PNG header as unreadable when the image would be too large for it to
// decode: a side above 2^24 pixels, or more than 2^30 bytes at up to four bytes per pixel.
constexpr std::uint64_t STB_MAX_SIDE = std::uint64_t{1} << 24;
constexpr std::uint64_t STB_MAX_PIXEL_BYTES = std::uint64_t{1} << 30;
constexpr std::uint64_t MAX_BYTES_PER_PIXEL = 4;

std::uint32_t big_endian_32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

int clamped_side(std::uint32_t side) {
    return static_cast<int>(std::min<std::uint32_t>(side, INT_MAX));
}

// The sides of a refused PNG whose header declares an image beyond what stb_image decodes, so
// that such a file is reported with its (too large) size rather than as unreadable.
std::optional<ImageSize> oversized_png_size(std::string_view bytes) {
    if (bytes.size() < PNG_HEIGHT_OFFSET + 4 || !bytes.starts_with(PNG_IHDR_START)) {
        return std::nullopt;
    }
    const std::uint32_t width = big_endian_32(bytes, PNG_WIDTH_OFFSET);
    const std::uint32_t height = big_endian_32(bytes, PNG_HEIGHT_OFFSET);
    if (width == 0 || height == 0) return std::nullopt;
    const bool too_large =
        width > STB_MAX_SIDE || height > STB_MAX_SIDE ||
        std::uint64_t{width} * height * MAX_BYTES_PER_PIXEL > STB_MAX_PIXEL_BYTES;
    if (!too_large) return std::nullopt;
    return ImageSize{clamped_side(width), clamped_side(height)};
}

}  // namespace

std::optional<ImageSize> read_image_size(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    ImageSize size;
    int components = 0;
    const int recognised = stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                 static_cast<int>(bytes.size()), &size.width,
                                                 &size.height, &components);
    if (recognised == 0) return oversized_png_size(bytes);
    return size;
}

}  // namespace kontavia
