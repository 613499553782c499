/*
 * Recognises PNG and JPEG by their leading bytes, checks the size stated in the header and then
 * has stb_image unpack the pixels. A JPEG keeps its file bytes beside the RGB pixels, while a PNG
 * is separated into colour and opacity arrays. Each failure on the way ends in nullptr.
 */
#include "kontavia/pdf/raster_image.h"

#include <climits>
#include <cstring>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kontavia::pdf {
namespace {

constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
constexpr std::string_view JPEG_SIGNATURE = "\xFF\xD8\xFF";
constexpr int RGB_CHANNELS = 3;
constexpr int RGBA_CHANNELS = 4;
constexpr unsigned char OPAQUE = 0xFF;

// Lets unique_ptr return the pixel buffer to stb_image, which allocated it, on whichever path
// decode() ends.
struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

std::shared_ptr<const RasterImage> RasterImage::decode(std::string_view bytes) {
    Format format;
    if (bytes.starts_with(PNG_SIGNATURE)) {
        format = Format::PNG;
    } else if (bytes.starts_with(JPEG_SIGNATURE)) {
        format = Format::JPEG;
    } else {
        return nullptr;
    }
    // stb_image takes the length as an int, so a larger buffer could not be described to it.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());

    int width = 0;
    int height = 0;
    int channels = 0;
    // Reads the dimensions without unpacking, so that the pixel limit applies before memory for
    // the pixels is requested.
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) return nullptr;
    // Multiplied as long long, because 50000 x 50000 already exceeds a 32-bit int.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > MAX_PIXELS) {
        return nullptr;
    }
    // Fixes the channel count whatever the file holds: a grey or palette PNG also arrives as four
    // bytes per pixel, as the loop below expects.
    const int wanted = format == Format::PNG ? RGBA_CHANNELS : RGB_CHANNELS;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, wanted));
    if (!pixels) return nullptr;

    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<RasterImage> image(new RasterImage());
    image->format_ = format;
    image->width_ = width;
    image->height_ = height;
    const std::size_t pixel_count = static_cast<std::size_t>(width) * height;
    if (format == Format::JPEG) {
        image->file_bytes_ = std::string(bytes);
        image->rgb_.assign(pixels.get(), pixels.get() + pixel_count * RGB_CHANNELS);
        return image;
    }
    image->rgb_.resize(pixel_count * RGB_CHANNELS);
    image->alpha_.resize(pixel_count);
    bool translucent = false;
    const unsigned char* source = pixels.get();
    for (std::size_t i = 0; i < pixel_count; ++i) {
        std::memcpy(&image->rgb_[i * RGB_CHANNELS], source + i * RGBA_CHANNELS, RGB_CHANNELS);
        const unsigned char opacity = source[i * RGBA_CHANNELS + RGB_CHANNELS];
        image->alpha_[i] = opacity;
        translucent = translucent || opacity != OPAQUE;
    }
    // An empty vector is the signal for a fully opaque image, so one pixel below 0xFF is enough to
    // keep the whole array.
    if (!translucent) image->alpha_.clear();
    return image;
}

}  // namespace kontavia::pdf
