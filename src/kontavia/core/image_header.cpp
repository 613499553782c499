#include "kontavia/core/image_header.h"

#include <climits>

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

std::optional<ImageSize> read_image_size(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    ImageSize size;
    int components = 0;
    const int recognised = stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                 static_cast<int>(bytes.size()), &size.width,
                                                 &size.height, &components);
    if (recognised == 0) return std::nullopt;
    return size;
}

}  // namespace kontavia
