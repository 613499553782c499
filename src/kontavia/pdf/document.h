// The PDF layout engine's entry point: lays a list of flowables (flowables.h) into the text area of
// A4 pages — the page minus its margins, minus an inner padding of 6 pt on every side — from the
// top downwards, continuing on new pages; paragraphs break between lines, tables between rows.
// Each page gets the template's decoration when it is started; once all pages are laid out, each
// gets the final pass that knows the page count ("page/total" stamps). Returns the PDF bytes.
// Fonts are the standard Helvetica and Helvetica-Bold, not embedded, unless the template asks
// for PDF/A (then Liberation Sans with the same metrics, embedded). Keeps no shared state: safe
// for concurrent use on separate documents. Throws PdfError only when the PDF writer fails.
//
//   DocumentTemplate document;
//   document.page = PageSetup{PageOrientation::PORTRAIT, Padding{mm(18), mm(20), mm(20), mm(20)}};
//   document.title = "RECHNUNG 05-03-2025-0001";
//   document.decorate_page = [](PageCanvas& canvas, int page) { ... };
//   std::string pdf = render_pdf(document, story);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kontavia/pdf/canvas.h"
#include "kontavia/pdf/flowables.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/pdf_archive.h"

namespace kontavia::pdf {

inline constexpr double A4_SHORT_SIDE = mm(210);
inline constexpr double A4_LONG_SIDE = mm(297);
inline constexpr double TEXT_AREA_PADDING = 6;

enum class PageOrientation { PORTRAIT, LANDSCAPE };

struct PageSetup {
    PageOrientation orientation = PageOrientation::PORTRAIT;
    Padding margins;

    double width() const {
        return orientation == PageOrientation::PORTRAIT ? A4_SHORT_SIDE : A4_LONG_SIDE;
    }
    double height() const {
        return orientation == PageOrientation::PORTRAIT ? A4_LONG_SIDE : A4_SHORT_SIDE;
    }
    // The area flowing content is set in.
    Rect text_area() const;
};

struct DocumentTemplate {
    PageSetup page;
    std::string title;
    std::string author;
    // Deflates the page contents too (images always are). Worth it for long documents such as
    // list exports, whose uncompressed text would be ten times larger; a short document is
    // written faster without it.
    bool compress_page_contents = false;
    // Called for every page when it is started, before its content is set.
    std::function<void(PageCanvas& canvas, int page_number)> decorate_page;
    // Called for every page after the layout of the whole document, in page order.
    std::function<void(PageCanvas& canvas, int page_number, int page_count)> finish_page;
    // Files embedded unchanged in the document (the XML of an e-invoice, for example).
    std::vector<EmbeddedFile> attachments;
    // Set: the document is written as PDF/A-3b with Liberation Sans embedded (pdf_archive.h);
    // the layout stays exactly the same. `archive_identity` seeds the file identifier.
    std::optional<PdfArchive> archive;
    std::string archive_identity;
};

std::string render_pdf(const DocumentTemplate& document, const std::vector<Flowable>& story);

}  // namespace kontavia::pdf
