// Test support for the PDF tests: reads generated PDF bytes back with poppler, as a reader of the
// document would see them (page texts, word positions and sizes, fonts, document information,
// rendered pixels), and writes small PNG and JPEG images for logo tests. Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kontavia::pdf::testing {

// One word as poppler extracts it; positions in points from the page's upper-left corner.
struct PdfWord {
    std::string text;
    double x = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double font_size = 0;
    std::string font_name;
};

struct PdfFont {
    std::string name;
    bool embedded = false;
};

struct PdfPage {
    double width = 0;
    double height = 0;
    std::string text;  // physical layout: lines from the top, left to right
    std::vector<PdfWord> words;
};

struct ReadPdf {
    std::vector<PdfPage> pages;
    std::vector<PdfFont> fonts;
    std::string title;
    std::string author;

    // The first word on `page` (0-based) that equals `text`, or null.
    const PdfWord* find_word(std::size_t page, const std::string& text) const;
};

// Parses `bytes`; fails the current test (and returns an empty result) when poppler cannot.
ReadPdf read_pdf(const std::string& bytes);

// Success when every needle occurs in `text`, each after the previous one.
::testing::AssertionResult appear_in_order(const std::string& text,
                                           const std::vector<std::string>& needles);

// Number of non-overlapping occurrences of `needle` in `text`.
std::size_t occurrences(const std::string& text, const std::string& needle);

// A page of a PDF rendered at 72 dpi (one pixel per point).
class RenderedPage {
  public:
    RenderedPage(const std::string& bytes, int page);
    // The colour at (`x`, `y`) points from the upper-left corner as 0xRRGGBB; 0 outside.
    unsigned pixel(double x, double y) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> argb_;
};

// The colour of one pixel of page `page` of `bytes`, as RenderedPage::pixel.
unsigned rendered_pixel(const std::string& bytes, int page, double x, double y);

// A PNG of `width` × `height` pixels, all of colour 0xRRGGBB with opacity `alpha`.
std::string make_png(int width, int height, unsigned rgb, unsigned char alpha);
// A JPEG of `width` × `height` pixels, all of colour 0xRRGGBB.
std::string make_jpeg(int width, int height, unsigned rgb);

}  // namespace kontavia::pdf::testing
