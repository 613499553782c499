// The pixel size of a PNG or JPEG image, read from its header without decoding the pixel data
// (stb_image's stbi_info_from_memory, compiled privately into this unit; the sides of a PNG too
// large for it come straight from the IHDR chunk). Pure and thread-safe.
//
//   auto size = read_image_size(png_bytes);   // {width, height}, nullopt when not recognised
#pragma once

#include <optional>
#include <string_view>

namespace kontavia {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Width and height from the header of a PNG or JPEG file; nullopt when the bytes are neither or
// the header cannot be read. A PNG too large for the decoder still reports its sides (each at
// most INT_MAX).
std::optional<ImageSize> read_image_size(std::string_view bytes);

}  // namespace kontavia
