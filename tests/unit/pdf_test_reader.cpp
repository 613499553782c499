/*
 * Reads generated PDFs back with poppler and makes small test images with stb. read_pdf collects
 * metadata, fonts, page sizes, text and word boxes, which the string helpers and find_word then
 * search. RenderedPage draws a page into a pixel buffer for colour checks. Both paths open the
 * bytes anew and copy out what they need, so no poppler object outlives the call. Positions are in
 * points from the top left corner, and one point is one pixel in the rendering.
 */
#include "pdf_test_reader.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cstring>
#include <memory>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace kontavia::pdf::testing {
namespace {

// The byte array has no terminating zero, so the string is built from its range.
std::string utf8(const poppler::ustring& text) {
    const poppler::byte_array bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

// The document reads from the caller's buffer without a copy, so bytes must outlive it. The result
// is null when poppler cannot load the data, and callers check for that.
std::unique_ptr<poppler::document> open(const std::string& bytes) {
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
}

// Output callback for stb, which may deliver a file in several pieces. The context is the
// std::string that collects them in order.
void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// Fills an image with one colour, in the order red, green, blue. The casts keep the lowest byte:
// 0x155F49 >> 8 is 0x155F, which gives 0x5F for green. Alpha is used with four channels only.
std::vector<unsigned char> pixels(int width, int height, unsigned rgb, int channels,
                                  unsigned char alpha) {
    std::vector<unsigned char> data;
    for (int i = 0; i < width * height; ++i) {
        data.push_back(static_cast<unsigned char>(rgb >> 16));
        data.push_back(static_cast<unsigned char>(rgb >> 8));
        data.push_back(static_cast<unsigned char>(rgb));
        if (channels == 4) data.push_back(alpha);
    }
    return data;
}

}  // namespace

// Returns the first exact match, or null if there is none or the page does not exist. The pointer
// refers into this object and is valid only as long as its pages are unchanged.
const PdfWord* ReadPdf::find_word(std::size_t page, const std::string& text) const {
    if (page >= pages.size()) return nullptr;
    for (const PdfWord& word : pages[page].words) {
        if (word.text == text) return &word;
    }
    return nullptr;
}

ReadPdf read_pdf(const std::string& bytes) {
    ReadPdf result;
    const auto document = open(bytes);
    if (!document) {
        // Marks the test as failed but lets it run on with an empty result, so callers check the
        // page count before they index into pages.
        ADD_FAILURE() << "poppler cannot read the PDF";
        return result;
    }
    result.title = utf8(document->info_key("Title"));
    result.author = utf8(document->info_key("Author"));
    for (const poppler::font_info& font : document->fonts()) {
        result.fonts.push_back(PdfFont{font.name(), font.is_embedded()});
    }
    for (int i = 0; i < document->pages(); ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        PdfPage read;
        const poppler::rectf box = page->page_rect();
        read.width = box.width();
        read.height = box.height();
        read.text = utf8(page->text());
        // The font option is needed for the font size and name read below.
        for (const poppler::text_box& word :
             page->text_list(poppler::page::text_list_include_font)) {
            const poppler::rectf bounds = word.bbox();
            read.words.push_back(PdfWord{utf8(word.text()), bounds.x(), bounds.y(), bounds.width(),
                                         bounds.height(), word.get_font_size(),
                                         word.get_font_name()});
        }
        result.pages.push_back(std::move(read));
    }
    return result;
}

::testing::AssertionResult appear_in_order(const std::string& text,
                                           const std::vector<std::string>& needles) {
    std::size_t position = 0;
    for (const std::string& needle : needles) {
        const std::size_t found = text.find(needle, position);
        if (found == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "\"" << needle << "\" missing (or out of order) in:\n"
                   << text;
        }
        // Continues behind the match, so a repeated needle needs a second occurrence and matches
        // cannot overlap.
        position = found + needle.size();
    }
    return ::testing::AssertionSuccess();
}

// Counts matches that do not overlap: "aa" occurs once in "aaa". The needle must not be empty,
// because its length is what moves the search forward.
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

RenderedPage::RenderedPage(const std::string& bytes, int page_index) {
    const auto document = open(bytes);
    if (!document) return;
    const std::unique_ptr<poppler::page> page(document->create_page(page_index));
    if (!page) return;
    const poppler::page_renderer renderer;
    const poppler::image image = renderer.render_page(page.get());
    // The copy below takes each pixel as one 32-bit value, which holds for this format only.
    if (image.format() != poppler::image::format_argb32) return;
    width_ = image.width();
    height_ = image.height();
    argb_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Copied row by row because a row in the poppler image may be longer than its visible pixels.
    for (int row = 0; row < height_; ++row) {
        std::memcpy(&argb_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_)],
                    image.const_data() + row * image.bytes_per_row(),
                    static_cast<std::size_t>(width_) * sizeof(std::uint32_t));
    }
}

// Cuts the coordinates down to whole pixels and masks out alpha, leaving 0xRRGGBB. A point outside
// the image gives 0, the same value as black.
unsigned RenderedPage::pixel(double x, double y) const {
    const auto column = static_cast<int>(x);
    const auto row = static_cast<int>(y);
    if (column < 0 || row < 0 || column >= width_ || row >= height_) return 0;
    return argb_[static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(column)] &
           0xFFFFFF;
}

// Opens and renders the document on each call, which suits single samples.
unsigned rendered_pixel(const std::string& bytes, int page, double x, double y) {
    return RenderedPage(bytes, page).pixel(x, y);
}

std::string make_png(int width, int height, unsigned rgb, unsigned char alpha) {
    std::string bytes;
    const auto data = pixels(width, height, rgb, 4, alpha);
    // The rows are packed without gaps, so the stride is four bytes per pixel times the width.
    stbi_write_png_to_func(&append_to, &bytes, width, height, 4, data.data(), width * 4);
    return bytes;
}

std::string make_jpeg(int width, int height, unsigned rgb) {
    std::string bytes;
    constexpr int QUALITY = 90;
    // JPEG has no alpha, so three channels are written and the 0 passed for alpha is ignored.
    const auto data = pixels(width, height, rgb, 3, 0);
    stbi_write_jpg_to_func(&append_to, &bytes, width, height, 3, data.data(), QUALITY);
    return bytes;
}

}  // namespace kontavia::pdf::testing
