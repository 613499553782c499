// A PNG or JPEG image, decoded from its file bytes, ready to be placed into a PDF. Decoding tells
// whether the bytes are a usable image at all: decode() returns nullptr for anything else, so that
// callers can fall back (the offer logo falls back to an initials badge). Immutable after
// construction: safe for concurrent use.
//
//   auto logo = RasterImage::decode(bytes);
//   if (!logo) draw_badge(); else canvas.draw_image(*logo, box);
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::pdf {

class RasterImage {
  public:
    enum class Format { PNG, JPEG };

    // Images with more pixels than this are refused, so that a small file cannot unpack into
    // gigabytes of memory.
    static constexpr long long MAX_PIXELS = 40'000'000;

    // The image of `bytes` when they are a complete PNG or JPEG file, otherwise nullptr.
    static std::shared_ptr<const RasterImage> decode(std::string_view bytes);

    Format format() const { return format_; }
    int pixel_width() const { return width_; }
    int pixel_height() const { return height_; }
    // JPEG only: the original file bytes, placed into the PDF as they are; empty for PNG.
    const std::string& file_bytes() const { return file_bytes_; }
    // Interleaved 8-bit RGB pixels, row by row from the top.
    const std::vector<unsigned char>& rgb() const { return rgb_; }
    // One 8-bit opacity value per pixel; empty when the image is fully opaque.
    const std::vector<unsigned char>& alpha() const { return alpha_; }

  private:
    RasterImage() = default;

    Format format_ = Format::PNG;
    int width_ = 0;
    int height_ = 0;
    std::string file_bytes_;
    std::vector<unsigned char> rgb_;
    std::vector<unsigned char> alpha_;
};

}  // namespace kontavia::pdf
