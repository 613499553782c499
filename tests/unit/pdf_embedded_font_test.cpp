// The Liberation Sans programs that archival PDFs embed: cut in memory to the WinAnsi glyphs,
// read back here table by table as a PDF reader's font engine would, with the widths the layout
// measures with; and shared by every document instead of being built per document.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "fixtures/pdf/sample_business_documents.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/pdf/embedded_font.h"
#include "kontavia/pdf/fonts.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/pdf_archive.h"
#include "kontavia/pdf/winansi.h"

namespace kontavia::pdf {
namespace {

// The caller must know the uncompressed length beforehand, because uncompress writes into a buffer
// of exactly that size. A longer stream fails with Z_BUF_ERROR and a shorter one leaves length
// below size, so the two expectations together pin program_length to the exact figure.
std::string inflate(const std::string& deflated, std::size_t size) {
    std::string out(size, '\0');
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(deflated.data()),
                         static_cast<uLong>(deflated.size())),
              Z_OK);
    EXPECT_EQ(length, size);
    return out;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error here.
std::string installed_font(bool bold) {
    std::ifstream in(liberation_sans_path(bold), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// TrueType numbers are big-endian: the bytes 01 02 give 258. The casts keep bytes from 0x80 on
// from being sign-extended, and at() throws on an offset beyond the data instead of reading stray
// memory.
std::uint32_t u16(const std::string& data, std::size_t at) {
    return (static_cast<unsigned char>(data.at(at)) << 8) | static_cast<unsigned char>(data.at(at + 1));
}
std::uint32_t u32(const std::string& data, std::size_t at) {
    return (u16(data, at) << 16) | u16(data, at + 2);
}

// Adds the data as big-endian 32-bit words, modulo 2^32, with the last word filled up with zeros.
// The five bytes 00 00 00 01 80 give 1 + 0x80000000 = 0x80000001.
std::uint32_t checksum(const std::string& data, std::size_t at, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (i + k < length ? static_cast<unsigned char>(data.at(at + i + k)) : 0u);
        }
        sum += word;
    }
    return sum;
}

// A TrueType program read the way a font engine reads it, checking every table checksum.
struct ReadFont {
    std::map<std::string, std::string> tables;
    std::uint32_t glyph_count = 0;

    // Splits the file by its table directory: a header of 12 bytes, then one record of 16 bytes
    // per table with tag, checksum, offset and length. The checks are EXPECT because gtest's
    // ASSERT macros return from the function and can't be used in a constructor.
    explicit ReadFont(const std::string& file) {
        EXPECT_EQ(u32(file, 0), 0x00010000u);
        const std::uint32_t count = u16(file, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t record = 12 + 16 * i;
            const std::string tag = file.substr(record, 4);
            const std::uint32_t offset = u32(file, record + 8);
            const std::uint32_t length = u32(file, record + 12);
            EXPECT_EQ(offset % 4, 0u) << tag;
            EXPECT_LE(offset + length, file.size()) << tag;
            // The head table contains the adjustment for the whole file, which is filled in after
            // the table checksums are taken, so its own recorded sum doesn't match its final
            // bytes.
            if (tag != "head") {
                EXPECT_EQ(checksum(file, offset, length), u32(file, record + 4)) << tag;
            }
            tables[tag] = file.substr(offset, length);
        }
        EXPECT_EQ(checksum(file, 0, file.size()), 0xB1B0AFBAu);  // head's checksum adjustment
        glyph_count = u16(tables.at("maxp"), 4);
    }

    // The glyph of `code_point` by the (3,1) cmap, segment by segment.
    std::uint32_t glyph(char32_t code_point) const {
        const std::string& cmap = tables.at("cmap");
        // The first encoding record starts at byte 4 with platform and encoding, and its subtable
        // offset follows at byte 8. Only this first record is read, so the (3,1) table has to come
        // first.
        const std::size_t sub = u32(cmap, 8);
        EXPECT_EQ(u16(cmap, 4), 3u);
        EXPECT_EQ(u16(cmap, 6), 1u);
        EXPECT_EQ(u16(cmap, sub), 4u);
        // The table stores twice the number of segments.
        const std::size_t segments = u16(cmap, sub + 6) / 2;
        for (std::size_t i = 0; i < segments; ++i) {
            // The four arrays lie one after another, with two bytes of padding after the end
            // codes. With 2 segments the ends start at 14, the starts at 20, the deltas at 24 and
            // the range offsets at 28.
            const std::uint32_t end = u16(cmap, sub + 14 + 2 * i);
            const std::uint32_t start = u16(cmap, sub + 16 + 2 * segments + 2 * i);
            if (code_point < start || code_point > end) continue;
            EXPECT_EQ(u16(cmap, sub + 16 + 6 * segments + 2 * i), 0u);  // idDelta only
            // The delta is added modulo 65536, which lets it lower a code: 0x41 + 0xFFC2 = 0x10003
            // becomes glyph 3.
            return (code_point + u16(cmap, sub + 16 + 4 * segments + 2 * i)) & 0xFFFF;
        }
        // Glyph 0 is the missing glyph, so callers treat 0 as not found.
        return 0;
    }

    // The hmtx table has full entries of 4 bytes for the first glyphs only; later glyphs share the
    // advance of the last entry, hence the min.
    std::uint32_t advance(std::uint32_t glyph) const {
        const std::uint32_t metrics = u16(tables.at("hhea"), 34);
        return u16(tables.at("hmtx"), 4 * std::min(glyph, metrics - 1));
    }

    // The glyph's outline data by the long loca offsets.
    std::string outline(std::uint32_t glyph) const {
        const std::string& loca = tables.at("loca");
        // The glyph ends where the next one starts, so loca needs one offset more than there are
        // glyphs. Equal offsets give an empty outline, as for the blank.
        const std::uint32_t start = u32(loca, 4 * glyph);
        const std::uint32_t end = u32(loca, 4 * glyph + 4);
        EXPECT_LE(start, end);
        return tables.at("glyf").substr(start, end - start);
    }
};

struct Face {
    FontFace face;
    bool bold;
    const char* name;
};
constexpr Face FACES[] = {{FontFace::HELVETICA, false, "LiberationSans"},
                          {FontFace::HELVETICA_BOLD, true, "LiberationSans-Bold"}};

TEST(PdfEmbeddedFont, HoldsEveryWinAnsiGlyphWithTheWidthsTheLayoutMeasures) {
    for (const Face& face : FACES) {
        SCOPED_TRACE(face.name);
        const EmbeddedFont& font = embedded_font(face.face);
        const ReadFont program(inflate(font.deflated_program, font.program_length));
        const double units_per_em = u16(program.tables.at("head"), 18);
        EXPECT_EQ(u16(program.tables.at("head"), 50), 1u);  // long loca offsets
        EXPECT_EQ(program.tables.at("loca").size(), 4 * (program.glyph_count + 1));
        // Four bytes for each glyph mean that no glyph relies on sharing the last advance.
        EXPECT_EQ(program.tables.at("hmtx").size(), 4 * program.glyph_count);
        // Hinting goes; outlines, names and metrics stay.
        for (const char* dropped : {"fpgm", "prep", "cvt ", "kern", "GPOS", "GSUB", "hdmx"}) {
            EXPECT_EQ(program.tables.count(dropped), 0u) << dropped;
        }
        for (const char* kept : {"OS/2", "name", "post"}) EXPECT_EQ(program.tables.count(kept), 1u);

        std::set<std::uint32_t> glyphs;
        for (int byte = FIRST_EMBEDDED_BYTE; byte <= LAST_EMBEDDED_BYTE; ++byte) {
            SCOPED_TRACE(byte);
            const char32_t code_point = winansi_code_point(static_cast<unsigned char>(byte));
            // The array is indexed by the byte itself, not by its distance from
            // FIRST_EMBEDDED_BYTE.
            const int width = font.widths[static_cast<std::size_t>(byte)];
            // A byte without a character has width 0 and no glyph to look up.
            if (code_point == 0) {
                EXPECT_EQ(width, 0);
                continue;
            }
            const std::uint32_t glyph = program.glyph(code_point);
            ASSERT_GT(glyph, 0u);
            ASSERT_LT(glyph, program.glyph_count);
            glyphs.insert(glyph);
            // The widths of the font dictionary: those of the program and of the layout.
            EXPECT_EQ(width, std::lround(program.advance(glyph) * 1000 / units_per_em));
            // Measured at size 1000, the layout's width comes out in thousandths of an em, the
            // unit of the font dictionary.
            EXPECT_EQ(width, font_metrics(face.face).char_width(static_cast<unsigned char>(byte), 1000));
        }
        // Every glyph a character or a part of a composite one, the parts numbered in range.
        EXPECT_GT(glyphs.size(), 200u);
        // The set counts a glyph once even if two bytes share it. The margin of 20 leaves room for
        // the missing glyph and the parts of composites.
        EXPECT_LE(program.glyph_count, glyphs.size() + 20);
        for (std::uint32_t glyph = 0; glyph < program.glyph_count; ++glyph) {
            const std::string outline = program.outline(glyph);
            // Too short for the 10-byte glyph header of contour count and bounding box, so there
            // is nothing to draw.
            if (outline.size() < 10) continue;
            // A negative contour count marks a composite glyph.
            if (static_cast<std::int16_t>(u16(outline, 0)) >= 0) {
                const std::size_t contours = u16(outline, 0);
                // The length of the instructions follows the contour end points of 2 bytes each:
                // with 3 contours it is at 10 + 6 = 16.
                EXPECT_EQ(u16(outline, 10 + 2 * contours), 0u) << "instructions in glyph " << glyph;
                continue;
            }
            // Walks the parts of a composite glyph. Flag 0x20 says that another part follows; it
            // is set at the start so that the first part is read.
            for (std::size_t at = 10, flags = 0x20; (flags & 0x20) != 0;) {
                flags = u16(outline, at);
                EXPECT_LT(u16(outline, at + 2), program.glyph_count);
                // A part has 4 bytes of flags and glyph number, 2 or 4 of placement and up to 8 of
                // scaling. Flags 0x21 mean wide placement and no scaling, so the next part is 8
                // bytes on.
                at += 4 + ((flags & 1) != 0 ? 4 : 2) +
                      ((flags & 8) != 0 ? 2 : (flags & 0x40) != 0 ? 4 : (flags & 0x80) != 0 ? 8 : 0);
                // Flag 0x100 on the last part would announce instructions after it.
                if ((flags & 0x20) == 0) {
                    EXPECT_EQ(flags & 0x100, 0u);
                }
            }
        }
        // The subset tag: six capitals, the same for the same font.
        ASSERT_EQ(font.name.size(), 7 + std::string(face.name).size());
        EXPECT_EQ(font.name.substr(7), face.name);
        EXPECT_EQ(font.name[6], '+');
        for (char c : font.name.substr(0, 6)) EXPECT_TRUE(c >= 'A' && c <= 'Z') << font.name;
        // Cuts the installed file afresh: a tag that depended on anything but the font and its
        // metrics would differ here.
        EXPECT_EQ(cut_winansi_font(installed_font(face.bold), face.name, font_metrics(face.face)).name, font.name);
        // Descriptor values of the font, in thousandths of an em.
        EXPECT_GT(font.ascent, 800);
        EXPECT_LT(font.descent, -150);
        EXPECT_GT(font.cap_height, 600);
        EXPECT_LT(font.bounding_box[0], 0);
        EXPECT_GT(font.bounding_box[2], 1000);
    }
    EXPECT_GT(embedded_font(FontFace::HELVETICA_BOLD).stem_v,
              embedded_font(FontFace::HELVETICA).stem_v);
}

TEST(PdfEmbeddedFont, RefusesFilesThatAreNoTrueTypeFont) {
    const std::string font = installed_font(false);
    // The header and a single directory record, whose table is no longer there.
    std::string directory_beyond_end = font.substr(0, 12 + 16);
    std::string open_type = font;
    // The signature of OpenType fonts with CFF outlines, which have no glyf table to cut.
    open_type.replace(0, 4, "OTTO");
    const std::string cases[] = {"", "not a font at all", open_type, font.substr(0, 12),
                                 directory_beyond_end, font.substr(0, font.size() / 2)};
    for (const std::string& file : cases) {
        SCOPED_TRACE(file.size());
        EXPECT_THROW((void)cut_winansi_font(file, "LiberationSans", font_metrics(FontFace::HELVETICA)), PdfError);
    }
}

TEST(PdfEmbeddedFont, EveryArchivalDocumentEmbedsTheSameSmallPrograms) {
    FacturXAttachment attachment;
    attachment.xml = "<x/>";
    attachment.timestamp = "2025-03-05T10:00:00Z";
    // A different company name makes the second document differ in content, while its fonts must
    // stay the same.
    BusinessDocumentData other = testing::sample_invoice();
    other.company_name = "Zweite Firma „Ä€“ GmbH";
    const std::string first = generate_factur_x_document(testing::sample_invoice(), attachment);
    const std::string second = generate_factur_x_document(other, attachment);
    for (const Face& face : FACES) {
        const EmbeddedFont& font = embedded_font(face.face);
        for (const std::string* document : {&first, &second}) {
            EXPECT_NE(document->find("/BaseFont /" + font.name), std::string::npos) << font.name;
            // Finds the compressed program byte for byte, so it must enter the document as it is,
            // without being compressed again.
            EXPECT_NE(document->find(font.deflated_program), std::string::npos) << font.name;
        }
        // The WinAnsi glyphs of a face without their hinting: far below the installed file.
        EXPECT_LT(font.deflated_program.size(), 20'000u) << font.name;
    }
    // Pages, fonts, profile, metadata and XML of a one-page invoice.
    EXPECT_LT(first.size(), 60'000u);
}

}  // namespace
}  // namespace kontavia::pdf
