// RAII ownership of one libharu document (HPDF_Doc) with an error handler that records libharu's
// errors instead of letting them pass unnoticed; throw_if_failed() turns a recorded error into a
// PdfError exception, so that a failure of the PDF writer never crashes the process. Fonts and
// images are loaded once per document and cached. Not thread-safe; one per generated document.
//
//   HpdfDocument document;
//   HPDF_Page page = document.add_page(A4_WIDTH, A4_HEIGHT);
//   ...
//   std::string bytes = document.save();
#pragma once

#include <hpdf.h>

#include <array>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kontavia/pdf/fonts.h"
#include "kontavia/pdf/raster_image.h"

namespace kontavia::pdf {

// A file carried inside a PDF. Name, media type and description are ASCII.
struct EmbeddedFile {
    std::string name;          // such as "factur-x.xml"
    std::string mime_type;     // such as "text/xml"
    std::string description;   // shown by PDF readers in their list of attachments
    std::string relationship;  // the /AFRelationship: "Data", "Alternative", "Source", ...
    std::string content;
};

struct PdfArchive;

// A failure of the PDF writer (an internal error, never caused by document content).
class PdfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HpdfDocument {
  public:
    // Pixel data is always compressed, page contents only with `compress_page_contents`. With
    // `embed_fonts` the two faces are Liberation Sans embedded (pdf_archive.h) instead of the
    // standard Helvetica.
    explicit HpdfDocument(bool compress_page_contents = false, bool embed_fonts = false);
    HpdfDocument(const HpdfDocument&) = delete;
    HpdfDocument& operator=(const HpdfDocument&) = delete;

    HPDF_Doc handle() const { return document_.get(); }

    // Throws PdfError naming `operation` when libharu has recorded an error.
    void throw_if_failed(std::string_view operation) const;

    HPDF_Page add_page(double width, double height);
    HPDF_Font font(FontFace face);
    // The PDF image object of `image`, created on first use. `image` must outlive the document.
    HPDF_Image image(const RasterImage& image);

    // Title and author, each cut to its first 1000 characters.
    void set_info(std::string_view title, std::string_view author);
    // Embeds `file` byte for byte (uncompressed) as an associated file of the document: listed
    // in the catalogue's EmbeddedFiles name tree and its /AF array, where PDF readers and
    // e-invoice software (ZUGFeRD, Factur-X) look for it.
    // A `modification_date` (PDF date, "D:20250305100000Z") is written as /Params /ModDate.
    void attach_file(const EmbeddedFile& file, std::string_view modification_date = {});
    // Makes the document PDF/A-3b (pdf_archive.h): version 1.7, XMP metadata of `archive` with
    // `title` and `author`, the same dates, creator and producer in the document information,
    // the sRGB output intent and a file identifier derived from `identity`. Call it once, after
    // set_info and before save; the fonts must have been embedded.
    void make_archival(const PdfArchive& archive, std::string_view title, std::string_view author,
                       std::string_view identity);
    std::string save();

  private:
    struct ErrorState {
        HPDF_STATUS error = HPDF_OK;
        HPDF_STATUS detail = HPDF_OK;
    };
    struct DocumentFree {
        void operator()(HPDF_Doc document) const { HPDF_Free(document); }
    };

    static void record_error(HPDF_STATUS error, HPDF_STATUS detail, void* user_data);
    HPDF_Image load_raw_image(const RasterImage& image);
    std::string save_directly();
    void compress_pages();

    std::unique_ptr<ErrorState> error_state_;  // stable address handed to libharu
    std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree> document_;
    bool embed_fonts_ = false;
    bool compress_page_contents_ = false;
    std::vector<HPDF_Page> pages_;  // with compressed page contents: the pages to compress
    std::size_t shared_bytes_ = 0;  // size of the shared font and profile data embedded
    std::deque<std::string> kept_bytes_;  // data of stream objects, read when saving
    std::array<HPDF_Font, 2> fonts_{};
    std::vector<std::pair<const RasterImage*, HPDF_Image>> images_;
};

}  // namespace kontavia::pdf
