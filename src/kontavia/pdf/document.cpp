/*
 * Lays the story out block by block, then goes over the finished pages once more. PageFlow carries
 * the state between blocks: cursor_ is the y where free room begins and falls as content is set,
 * pending_space_ is the gap still owed after the last block, and page_has_content_ decides whether
 * gaps count and whether a new page can help. Page stamps need the final count, so they, the
 * metadata and the attachments follow the layout, and saving comes last.
 */
#include "kontavia/pdf/document.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kontavia/pdf/blocks.h"
#include "kontavia/pdf/hpdf_document.h"

namespace kontavia::pdf {
namespace {

// Sets the story page by page. One per rendered document.
class PageFlow {
  public:
    explicit PageFlow(const DocumentTemplate& document)
        : template_(document),
          area_(document.page.text_area()),
          pdf_(document.compress_page_contents, document.archive.has_value()) {}

    std::string run(const std::vector<Flowable>& story) {
        for (const Flowable& flowable : story) add(flowable);
        // An empty story still gives one decorated page, and pages_.back() below needs it.
        if (pages_.empty()) start_page();
        pages_.back().end_text();
        const int page_count = static_cast<int>(pages_.size());
        if (template_.finish_page) {
            for (int i = 0; i < page_count; ++i) {
                PageCanvas& canvas = pages_[static_cast<std::size_t>(i)];
                template_.finish_page(canvas, i + 1, page_count);
                canvas.end_text();
            }
        }
        pdf_.set_info(template_.title, template_.author);
        const std::string file_date =
            template_.archive ? pdf_date(template_.archive->timestamp) : std::string();
        for (const EmbeddedFile& file : template_.attachments) pdf_.attach_file(file, file_date);
        if (template_.archive) {
            pdf_.make_archival(*template_.archive, template_.title, template_.author,
                               template_.archive_identity);
        }
        return pdf_.save();
    }

  private:
    void start_page() {
        if (!pages_.empty()) pages_.back().end_text();
        const PageSetup& page = template_.page;
        HPDF_Page handle = pdf_.add_page(page.width(), page.height());
        pages_.emplace_back(pdf_, handle, page.width(), page.height());
        cursor_ = area_.top();
        page_has_content_ = false;
        pending_space_ = 0;
        if (template_.decorate_page) {
            template_.decorate_page(pages_.back(), static_cast<int>(pages_.size()));
        }
    }

    // The reference holds until the next start_page(), as a growing pages_ may move its canvases.
    PageCanvas& page() {
        if (pages_.empty()) start_page();
        return pages_.back();
    }

    void add(const Flowable& flowable) {
        if (std::holds_alternative<PageBreak>(flowable)) {
            // A break on a page without a block does nothing, so two breaks in a row leave no
            // blank page between them.
            if (pages_.empty() || page_has_content_) start_page();
            return;
        }
        if (const auto* spacer = std::get_if<Spacer>(&flowable)) {
            add_spacer(spacer->height);
            return;
        }
        if (BlockPtr block = layout_block(flowable, area_.width)) place(std::move(block));
    }

    // A gap that does not fit ends the page and is not carried over to the next one.
    void add_spacer(double height) {
        page();
        const double gap = page_has_content_ ? pending_space_ : 0;
        if (cursor_ - gap - height < area_.y - HEIGHT_TOLERANCE) {
            start_page();
            return;
        }
        // The gap owed by the last block is used up here: cursor 700, owed 10 and height 20 give
        // cursor 670.
        cursor_ -= gap + height;
        pending_space_ = 0;
    }

    void place(BlockPtr block) {
        while (block) {
            page();
            // Neighbouring gaps merge into the larger one: 12 owed and 8 before the block give 12,
            // not 20. On a page without content both are dropped.
            const double gap =
                page_has_content_ ? std::max(pending_space_, block->space_before()) : 0;
            const double available = cursor_ - gap - area_.y;
            if (block->height() <= available + HEIGHT_TOLERANCE) {
                draw(*block, gap);
                return;
            }
            BlockSplit parts = block->split(available, area_.height);
            if (parts.first) {
                draw(*parts.first, gap);
                start_page();
                block = parts.rest;
                continue;
            }
            // start_page() clears page_has_content_, so the retry cannot end up here again;
            // without this test a block that never fits would open pages forever.
            if (page_has_content_) {
                start_page();
                continue;
            }
            // Nothing of the block fits on an empty page and it cannot be split: set it cut at
            // the text area, so that nothing is drawn into the margins.
            PageCanvas& canvas = page();
            canvas.clipped(area_, [&] { draw(*block, gap); });
            return;
        }
    }

    void draw(const Block& block, double gap) {
        const double top = cursor_ - gap;
        const double x = area_.x + aligned_offset(area_.width, block.width(), block.position());
        block.draw(page(), x, top);
        cursor_ = top - block.height();
        // Kept back instead of taken from the cursor, so that it can merge with the next gap or
        // vanish at a page end.
        pending_space_ = block.space_after();
        page_has_content_ = true;
    }

    const DocumentTemplate& template_;
    const Rect area_;
    // Declared before pages_, so that the canvases built on it are destroyed first.
    HpdfDocument pdf_;
    std::vector<PageCanvas> pages_;
    double cursor_ = 0;
    bool page_has_content_ = false;
    double pending_space_ = 0;
};

}  // namespace

Rect PageSetup::text_area() const {
    const double left = margins.left + TEXT_AREA_PADDING;
    const double bottom = margins.bottom + TEXT_AREA_PADDING;
    // Example: width 595 with margins 50 left and 40 right gives x 56 and width 595 - 56 - 40 - 6
    // = 493.
    return Rect{left, bottom, width() - left - margins.right - TEXT_AREA_PADDING,
                height() - bottom - margins.top - TEXT_AREA_PADDING};
}

std::string render_pdf(const DocumentTemplate& document, const std::vector<Flowable>& story) {
    return PageFlow(document).run(story);
}

}  // namespace kontavia::pdf
