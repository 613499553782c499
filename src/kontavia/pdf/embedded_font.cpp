/*
 * Cuts a TrueType file down to the characters of WinAnsi and derives the widths and descriptor
 * values a PDF needs with it. FontTables, UnicodeCmap and GlyphData read the old file through
 * views, so its bytes must outlive them, while GlyphSet hands out the new glyph numbers. The set
 * must be complete before the glyph tables are written, because composite glyphs refer to their
 * parts by number. assemble() then joins the tables and sets the checksums, and the finished bytes
 * give the subset tag. embedded_font() does this once per face and keeps the result.
 */
#include "kontavia/pdf/embedded_font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "kontavia/core/crypto.h"
#include "kontavia/pdf/flate.h"
#include "kontavia/pdf/hpdf_document.h"
#include "kontavia/pdf/pdf_archive.h"
#include "kontavia/pdf/winansi.h"

namespace kontavia::pdf {
namespace {

constexpr double PDF_UNITS_PER_EM = 1000.0;
constexpr std::uint32_t TRUETYPE_VERSION = 0x00010000;
constexpr std::uint32_t POST_VERSION_WITHOUT_NAMES = 0x00030000;
// The 32-bit sum over a whole font file comes to this value once the adjustment in "head" is set.
constexpr std::uint32_t CHECKSUM_MAGIC = 0xB1B0AFBA;
constexpr std::size_t TABLE_RECORD_SIZE = 16;
constexpr std::size_t FONT_HEADER_SIZE = 12;
constexpr std::size_t SUBSET_TAG_LENGTH = 6;
constexpr int LETTERS = 26;

// Offsets of the fields read or rewritten, per table.
constexpr std::size_t HEAD_SIZE = 54;
constexpr std::size_t HEAD_CHECKSUM_ADJUSTMENT = 8;
constexpr std::size_t HEAD_UNITS_PER_EM = 18;
// Start of four 16-bit fields in a row: xMin, yMin, xMax, yMax.
constexpr std::size_t HEAD_X_MIN = 36;
// 0 means that "loca" holds 16-bit halved offsets, anything else is read as 32-bit offsets.
constexpr std::size_t HEAD_INDEX_TO_LOC_FORMAT = 50;
constexpr std::size_t HHEA_SIZE = 36;
constexpr std::size_t HHEA_ASCENDER = 4;
constexpr std::size_t HHEA_DESCENDER = 6;
constexpr std::size_t HHEA_NUMBER_OF_METRICS = 34;
constexpr std::size_t MAXP_NUM_GLYPHS = 4;
constexpr std::size_t POST_HEADER_SIZE = 32;
constexpr std::size_t POST_ITALIC_ANGLE = 4;
constexpr std::size_t OS2_WEIGHT_CLASS = 4;
constexpr std::size_t OS2_X_HEIGHT = 86;
constexpr std::size_t OS2_CAP_HEIGHT = 88;
// The x-height and cap height came with version 2 of the table; a shorter table does not have
// them.
constexpr std::size_t OS2_VERSION_2_SIZE = 96;
constexpr std::size_t GLYPH_HEADER_SIZE = 10;

// Flags of a component of a composite glyph.
constexpr std::uint16_t ARGS_ARE_WORDS = 0x0001;
// A component carries at most one of the three scale forms: one value (2 bytes), two values (4
// bytes) or a 2x2 matrix (8 bytes).
constexpr std::uint16_t HAS_SCALE = 0x0008;
constexpr std::uint16_t MORE_COMPONENTS = 0x0020;
constexpr std::uint16_t HAS_X_AND_Y_SCALE = 0x0040;
constexpr std::uint16_t HAS_TWO_BY_TWO = 0x0080;
constexpr std::uint16_t HAS_INSTRUCTIONS = 0x0100;

constexpr std::uint16_t PLATFORM_WINDOWS = 3;
constexpr std::uint16_t ENCODING_UNICODE_BMP = 1;
constexpr std::uint16_t CMAP_SEGMENT_MAPPING = 4;
constexpr std::uint32_t LAST_CMAP_SEGMENT = 0xFFFF;

// Tables copied unchanged: OS/2 metrics, the names (with the copyright and licence notice) and
// the rasterizer hints. The glyphs go without their hinting instructions, and so do the hinting
// programs and values (cvt, fpgm, prep): they make up half of the font, PDF viewers mostly draw
// TrueType outlines unhinted, and every invoice file carries the font. Tables indexed by glyph
// number that are only optimisations (hdmx, LTSH, VDMX) and layout tables (kern, GPOS, GSUB) are
// left out too: PDF text is positioned by the writer.
constexpr const char* COPIED_TABLES[] = {"OS/2", "gasp", "name"};

// Liberation Sans of Debian's fonts-liberation2: the metric-compatible stand-in for Helvetica.
constexpr const char* LIBERATION_PACKAGE = "fonts-liberation2";
constexpr const char* REGULAR_NAME = "LiberationSans";
constexpr const char* BOLD_NAME = "LiberationSans-Bold";

[[noreturn]] void unreadable() {
    throw PdfError("Die Schriftdatei ist keine lesbare TrueType-Schrift.");
}

// Big-endian reads, bounds-checked: the font is outside input to this code.
std::uint16_t u16(std::string_view data, std::size_t at) {
    // Testing the position first keeps the subtraction from wrapping, and subtracting instead of
    // adding 2 keeps a huge position from wrapping. With 10 bytes, position 8 is the last that
    // passes.
    if (at > data.size() || data.size() - at < 2) unreadable();
    return static_cast<std::uint16_t>((static_cast<unsigned char>(data[at]) << 8) |
                                      static_cast<unsigned char>(data[at + 1]));
}
std::int16_t s16(std::string_view data, std::size_t at) {
    return static_cast<std::int16_t>(u16(data, at));
}
std::uint32_t u32(std::string_view data, std::size_t at) {
    return (static_cast<std::uint32_t>(u16(data, at)) << 16) | u16(data, at + 2);
}

// Writes the low 16 bits and drops the rest, so callers can pass wider sums and products without a
// cast.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}
// Overwrites in place and does not grow the string: the caller must make sure that both bytes
// exist.
void set16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}
void set32(std::string& out, std::size_t at, std::uint32_t value) {
    set16(out, at, value >> 16);
    set16(out, at + 2, value & 0xFFFF);
}

// The tables of a TrueType file by tag, as views into the file.
class FontTables {
  public:
    // A table record is 16 bytes: tag, checksum at 4, offset at 8, length at 12. The range test
    // comes before substr, which would silently shorten a table that runs past the end of the
    // file. Of two records with the same tag the first one counts.
    explicit FontTables(std::string_view file) {
        const std::uint16_t count = u16(file, 4);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = FONT_HEADER_SIZE + i * TABLE_RECORD_SIZE;
            const std::uint32_t offset = u32(file, record + 8);
            const std::uint32_t length = u32(file, record + 12);
            if (offset > file.size() || file.size() - offset < length) unreadable();
            tables_.emplace(std::string(file.substr(record, 4)), file.substr(offset, length));
        }
    }
    // An absent table comes back as an empty view, for tables the font can do without; get() is
    // for those it cannot.
    std::string_view find(const std::string& tag) const {
        const auto found = tables_.find(tag);
        return found == tables_.end() ? std::string_view() : found->second;
    }
    // An empty table counts as missing. Callers pass the size up to which they read or rewrite
    // fields at fixed offsets, which set16() and set32() rely on.
    std::string_view get(const std::string& tag, std::size_t minimum_size = 0) const {
        const std::string_view table = find(tag);
        if (table.empty() || table.size() < minimum_size) unreadable();
        return table;
    }

  private:
    std::map<std::string, std::string_view> tables_;
};

// The glyph of `code_point` by the (3,1) segment-mapping cmap subtable; 0 when it has none.
class UnicodeCmap {
  public:
    // Takes the first matching record whose subtable has the segment format and throws when there
    // is none. The view runs to the end of "cmap", not to the length the subtable states, so reads
    // are bounded by the table as a whole.
    explicit UnicodeCmap(std::string_view cmap) {
        const std::uint16_t count = u16(cmap, 2);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t record = 4 + i * 8;
            if (u16(cmap, record) != PLATFORM_WINDOWS ||
                u16(cmap, record + 2) != ENCODING_UNICODE_BMP) {
                continue;
            }
            const std::uint32_t offset = u32(cmap, record + 4);
            if (offset >= cmap.size() || u16(cmap, offset) != CMAP_SEGMENT_MAPPING) continue;
            table_ = cmap.substr(offset);
            // The field holds twice the number of segments.
            segments_ = u16(table_, 6) / 2u;
            return;
        }
        unreadable();
    }

    std::uint16_t glyph(char32_t code_point) const {
        const std::size_t ends = 14;
        // The four arrays follow each other, with a 2-byte pad after the end codes. With 3
        // segments: ends at 14, starts at 14 + 6 + 2 = 22, deltas at 28, range offsets at 34.
        const std::size_t starts = ends + 2 * segments_ + 2;
        const std::size_t deltas = starts + 2 * segments_;
        const std::size_t range_offsets = deltas + 2 * segments_;
        for (std::size_t segment = 0; segment < segments_; ++segment) {
            // Segments are sorted by end code, so the first one that ends at or after the
            // character is the sole candidate; if it starts later, the character lies in a gap.
            if (code_point > u16(table_, ends + 2 * segment)) continue;
            const std::uint16_t start = u16(table_, starts + 2 * segment);
            if (code_point < start) return 0;
            const std::uint16_t delta = u16(table_, deltas + 2 * segment);
            const std::size_t range_at = range_offsets + 2 * segment;
            const std::uint16_t range_offset = u16(table_, range_at);
            // The sum is taken modulo 65536, which is how a delta can be negative: 65 with delta
            // 65500 (that is, -36) gives glyph 29.
            if (range_offset == 0) return static_cast<std::uint16_t>(code_point + delta);
            // The range offset counts from its own position in the table, hence range_at in the
            // sum.
            const std::uint16_t glyph = u16(table_, range_at + range_offset + 2 * (code_point - start));
            // A 0 in the glyph array means "no glyph" and must stay 0; adding the delta would turn
            // it into some other glyph.
            return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
        }
        return 0;
    }

  private:
    std::string_view table_;
    std::size_t segments_ = 0;
};

// Sums big-endian 32-bit words modulo 2^32, a short last word filled up with zeros. The sum of a
// table is therefore the same with and without its alignment padding.
std::uint32_t checksum(std::string_view data) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            word <<= 8;
            if (at + i < data.size()) word |= static_cast<unsigned char>(data[at + i]);
        }
        sum += word;
    }
    return sum;
}

// A complete TrueType file of `tables` (tag -> data); sets the checksum adjustment of "head".
std::string assemble(std::map<std::string, std::string> tables) {
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    // Finds the largest power of two not above the table count for the search fields of the
    // header. With 11 tables: power 8, log2 3, then 8 * 16 = 128 and (11 - 8) * 16 = 48.
    while (power * 2u <= tables.size()) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    const auto count = static_cast<std::uint16_t>(tables.size());
    std::string out;
    put32(out, TRUETYPE_VERSION);
    put16(out, count);
    put16(out, power * 16u);
    put16(out, log2);
    put16(out, (count - power) * 16u);
    std::size_t offset = FONT_HEADER_SIZE + TABLE_RECORD_SIZE * count;
    std::string body;
    for (auto& [tag, data] : tables) {  // ordered by tag, as readers may search the records
        out += tag;
        put32(out, checksum(data));
        // Offsets count from the start of the file: with 11 tables the first one begins at 12 + 11
        // * 16 = 188.
        put32(out, static_cast<std::uint32_t>(offset + body.size()));
        put32(out, static_cast<std::uint32_t>(data.size()));
        body += data;
        // The next table must begin on a multiple of four; the length written above leaves the
        // padding out.
        body.append((4 - data.size() % 4) % 4, '\0');
    }
    out += body;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = FONT_HEADER_SIZE + i * TABLE_RECORD_SIZE;
        if (out.compare(record, 4, "head") == 0) {
            const std::uint32_t at = u32(out, record + 8);
            // The sum has to be taken while the adjustment field is still 0, as the caller leaves
            // it. It covers the whole file, so this must be the last change to the bytes; the
            // subtraction may wrap.
            set32(out, at + HEAD_CHECKSUM_ADJUSTMENT, CHECKSUM_MAGIC - checksum(out));
        }
    }
    return out;
}

// The glyphs of the subset in their new order, each an old glyph with the advance width it gets.
// A glyph that characters of different widths share appears once per width.
struct GlyphSet {
    struct Glyph {
        std::uint16_t old_number;
        std::uint16_t advance;
    };
    std::vector<Glyph> glyphs;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::uint16_t> numbers;

    // Returns the new number of the pair and appends it if it is not there yet. The number is the
    // size of the list before the append, so `numbers` and the positions in `glyphs` stay in step;
    // adding a known pair again changes nothing.
    std::uint16_t add(std::uint16_t old_number, std::uint16_t advance) {
        const auto [found, added] = numbers.emplace(std::pair{old_number, advance},
                                                    static_cast<std::uint16_t>(glyphs.size()));
        if (added) glyphs.push_back({old_number, advance});
        return found->second;
    }
};

// Access to single glyphs by way of "loca", whose entries n and n + 1 bound glyph n; two equal
// entries mean an empty glyph, such as a blank. The static methods work on the bytes of one glyph
// and also serve for modified copies.
class GlyphData {
  public:
    GlyphData(std::string_view glyf, std::string_view loca, bool long_offsets,
              std::uint16_t glyph_count)
        : glyf_(glyf), loca_(loca), long_offsets_(long_offsets), glyph_count_(glyph_count) {}

    std::string_view glyph(std::uint16_t number) const {
        if (number >= glyph_count_) unreadable();
        const std::size_t start = offset(number);
        // "loca" has one entry more than there are glyphs, so this works for the last glyph too; a
        // table that is too short ends in unreadable().
        const std::size_t end = offset(number + 1u);
        if (end < start || end > glyf_.size()) unreadable();
        return glyf_.substr(start, end - start);
    }

    // The byte positions of the component glyph numbers in composite glyph `data`.
    static std::vector<std::size_t> component_positions(std::string_view data) {
        return walk_components(data).glyph_positions;
    }

    // `data` without its hinting instructions: outlines and metrics stay as they are.
    static std::string without_instructions(std::string_view data) {
        if (data.size() < GLYPH_HEADER_SIZE) return std::string(data);  // an empty glyph
        const std::int16_t contours = s16(data, 0);
        if (contours >= 0) {
            // The header is followed by a 2-byte end point per contour, then the instruction
            // length. With 2 contours the length sits at 14; if it says 30, the outline goes on at
            // 14 + 2 + 30 = 46, and bytes 14 to 45 give way to a length of 0.
            const std::size_t length_at = GLYPH_HEADER_SIZE + 2u * static_cast<std::size_t>(contours);
            const std::size_t rest = length_at + 2 + u16(data, length_at);
            if (rest > data.size()) unreadable();
            std::string out(data.substr(0, length_at));
            put16(out, 0);
            out += data.substr(rest);
            return out;
        }
        const Components components = walk_components(data);
        // Instructions of a composite glyph come after its last component, so cutting there drops
        // them.
        std::string out(data.substr(0, components.end));
        // A recorded position is that of the glyph number, and the flags are the two bytes before
        // it. The flag must go with the instructions, or a reader would look for them past the
        // end. The list has at least one entry here, since the contour count is negative.
        const std::size_t last_flags = components.glyph_positions.back() - 2;
        set16(out, last_flags, u16(out, last_flags) & ~HAS_INSTRUCTIONS);
        return out;
    }

  private:
    struct Components {
        std::vector<std::size_t> glyph_positions;
        std::size_t end = 0;  // where the instructions of the composite begin
    };

    // Steps over the variable-length component records; simple and empty glyphs give no positions
    // and end 0. A record has 4 bytes of flags and glyph number, 2 or 4 of arguments and 0 to 8 of
    // scale: word arguments with one scale value make 4 + 4 + 2 = 10.
    static Components walk_components(std::string_view data) {
        Components components;
        if (data.size() < GLYPH_HEADER_SIZE || s16(data, 0) >= 0) return components;
        std::size_t at = GLYPH_HEADER_SIZE;
        // Preset so that the loop reads the first component; each record's own flags then decide
        // whether another follows.
        std::uint16_t flags = MORE_COMPONENTS;
        while ((flags & MORE_COMPONENTS) != 0) {
            flags = u16(data, at);
            components.glyph_positions.push_back(at + 2);
            at += 4;
            at += (flags & ARGS_ARE_WORDS) != 0 ? 4 : 2;
            if ((flags & HAS_SCALE) != 0) {
                at += 2;
            } else if ((flags & HAS_X_AND_Y_SCALE) != 0) {
                at += 4;
            } else if ((flags & HAS_TWO_BY_TWO) != 0) {
                at += 8;
            }
        }
        // Arguments and scales are skipped without being read, so a last record that is cut short
        // shows up here.
        if (at > data.size()) unreadable();
        components.end = at;
        return components;
    }

  private:
    std::size_t offset(std::size_t number) const {
        // The short form stores half the offset: an entry of 300 means byte 600.
        return long_offsets_ ? u32(loca_, number * 4) : 2u * u16(loca_, number * 2);
    }

    std::string_view glyf_;
    std::string_view loca_;
    bool long_offsets_;
    std::uint16_t glyph_count_;
};

// The (3,1) segment-mapping cmap of `mapping` (code point -> new glyph number, ascending).
std::string unicode_cmap(const std::vector<std::pair<char32_t, std::uint16_t>>& mapping) {
    struct Segment {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t delta;
    };
    std::vector<Segment> segments;
    for (const auto& [code_point, glyph] : mapping) {
        // The distance from character to glyph modulo 65536. Neighbouring characters with the same
        // distance share a segment: 65, 66, 67 on glyphs 5, 6, 7 all have 65476 (that is, -60).
        const std::uint32_t delta = (glyph - code_point) & 0xFFFF;
        if (!segments.empty() && segments.back().end + 1 == code_point &&
            segments.back().delta == delta) {
            segments.back().end = code_point;
        } else {
            segments.push_back({code_point, code_point, delta});
        }
    }
    // The format demands a last segment that ends at 0xFFFF; delta 1 takes it to 0x10000, which
    // wraps to glyph 0.
    segments.push_back({LAST_CMAP_SEGMENT, LAST_CMAP_SEGMENT, 1});

    const auto count = static_cast<std::uint16_t>(segments.size());
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    while (power * 2u <= count) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    std::string subtable;
    put16(subtable, CMAP_SEGMENT_MAPPING);
    put16(subtable, 0);  // length, set below
    put16(subtable, 0);  // language
    // Segment counts are stored doubled, as byte sizes. With 5 segments the four fields are 10, 8,
    // 2 and 2.
    put16(subtable, count * 2u);
    put16(subtable, power * 2u);
    put16(subtable, log2);
    put16(subtable, (count - power) * 2u);
    for (const Segment& segment : segments) put16(subtable, segment.end);
    put16(subtable, 0);  // reserved pad
    for (const Segment& segment : segments) put16(subtable, segment.start);
    for (const Segment& segment : segments) put16(subtable, segment.delta);
    for (std::size_t i = 0; i < segments.size(); ++i) put16(subtable, 0);  // no range offsets
    set16(subtable, 2, static_cast<std::uint32_t>(subtable.size()));

    std::string cmap;
    put16(cmap, 0);  // version
    put16(cmap, 1);  // one subtable
    put16(cmap, PLATFORM_WINDOWS);
    put16(cmap, ENCODING_UNICODE_BMP);
    put32(cmap, 12);  // offset of the subtable
    return cmap + subtable;
}

// Scales font units to the thousandths of an em used in PDF, rounded to the nearest: with 2048
// units per em, -434 gives -212.
int em_thousandths(double font_units, double units_per_em) {
    return static_cast<int>(std::lround(font_units * PDF_UNITS_PER_EM / units_per_em));
}

// A tag of six capital letters that follows the content, so the same program always gets the
// same name and different programs (another font version) different ones.
std::string subset_tag(std::string_view program) {
    const std::string digest = sha256_bytes(program);
    std::string tag;
    for (std::size_t i = 0; i < SUBSET_TAG_LENGTH; ++i) {
        // Each digest byte picks a letter by its remainder: 27 leaves 1, a "B".
        tag.push_back(static_cast<char>('A' + static_cast<unsigned char>(digest[i]) % LETTERS));
    }
    return tag;
}

std::string read_font_file(FontFace face) {
    const std::string& path = liberation_sans_path(face == FontFace::HELVETICA_BOLD);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves the stream failed without end-of-file, which is caught
    // here. An empty file gets through and is turned down by the size check in cut_winansi_font().
    if (!in.good() && !in.eof()) {
        throw PdfError("Die Schrift " + path + " ist nicht lesbar (Debian-Paket " +
                       LIBERATION_PACKAGE + ").");
    }
    return bytes;
}

}  // namespace

EmbeddedFont cut_winansi_font(std::string_view font_file, std::string_view postscript_name,
                              const FontMetrics& metrics) {
    // OpenType files with CFF outlines start with "OTTO" and stop here, as they have no "glyf"
    // table to cut.
    if (font_file.size() < FONT_HEADER_SIZE || u32(font_file, 0) != TRUETYPE_VERSION) {
        unreadable();
    }
    const FontTables tables(font_file);
    const std::string_view head = tables.get("head", HEAD_SIZE);
    const std::string_view hhea = tables.get("hhea", HHEA_SIZE);
    const std::string_view maxp = tables.get("maxp", MAXP_NUM_GLYPHS + 2);
    const std::string_view hmtx = tables.get("hmtx");
    const std::string_view post = tables.get("post", POST_HEADER_SIZE);
    const std::uint16_t glyph_count = u16(maxp, MAXP_NUM_GLYPHS);
    const std::uint16_t metric_count = u16(hhea, HHEA_NUMBER_OF_METRICS);
    const double units_per_em = u16(head, HEAD_UNITS_PER_EM);
    // `advance` below subtracts 1 from the metric count, and the scaling divides by the units per
    // em, so neither may be 0.
    if (metric_count == 0 || metric_count > glyph_count || units_per_em == 0) unreadable();
    const GlyphData glyphs(tables.get("glyf"), tables.get("loca"),
                           s16(head, HEAD_INDEX_TO_LOC_FORMAT) != 0, glyph_count);
    const UnicodeCmap cmap(tables.get("cmap"));

    const auto advance = [&](std::uint16_t glyph) {
        // The first metric_count glyphs have 4 bytes each, advance and side bearing; later ones
        // share the last advance and have a bearing of 2 bytes. With 100 metrics, glyph 105 takes
        // its advance from entry 99 at byte 396 and its bearing from 400 + 2 * 5 = 410.
        return u16(hmtx, 4u * std::min<std::size_t>(glyph, metric_count - 1u));
    };
    const auto side_bearing = [&](std::uint16_t glyph) {
        return glyph < metric_count ? u16(hmtx, 4u * glyph + 2)
                                    : u16(hmtx, 4u * metric_count + 2u * (glyph - metric_count));
    };

    // Every character gets the advance width the layout measures it with (Liberation Sans has
    // those of Helvetica but for a few signs such as "±", "µ" and "÷"), so that the widths of the
    // font dictionary, of the program and of the layout agree.
    const auto layout_advance = [&](int width) {
        // Example: a width of 556 at 2048 units per em gives 1138.69, rounded to 1139.
        return static_cast<std::uint16_t>(std::lround(width * units_per_em / PDF_UNITS_PER_EM));
    };

    // Glyph 0 (.notdef) stays first; then the glyphs of the characters in code point order, so
    // that runs of characters get runs of glyph numbers (few cmap segments); then the parts of
    // composite glyphs.
    EmbeddedFont font;
    GlyphSet set;
    set.add(0, advance(0));
    struct Character {
        char32_t code_point;
        std::uint16_t old_glyph;
        std::uint16_t advance;
    };
    std::vector<Character> characters;
    for (int byte = FIRST_EMBEDDED_BYTE; byte <= LAST_EMBEDDED_BYTE; ++byte) {
        const auto code = static_cast<unsigned char>(byte);
        const char32_t code_point = winansi_code_point(code);
        const std::uint16_t old_glyph = code_point == 0 ? 0 : cmap.glyph(code_point);
        const int width = static_cast<int>(std::lround(metrics.char_width(code, PDF_UNITS_PER_EM)));
        // Bytes without a character, without a glyph in this font or without a layout width are
        // left out, and their entry in font.widths is not set. The comparison with glyph_count
        // catches a cmap that points past the last glyph.
        if (old_glyph == 0 || old_glyph >= glyph_count || width <= 0) continue;
        characters.push_back({code_point, old_glyph, layout_advance(width)});
        font.widths[code] = width;
    }
    // Byte order is not code point order: the euro sign is byte 0x80 but U+20AC, behind U+00FF.
    // unicode_cmap() needs ascending code points.
    std::sort(characters.begin(), characters.end(),
              [](const Character& a, const Character& b) { return a.code_point < b.code_point; });
    std::vector<std::pair<char32_t, std::uint16_t>> mapping;
    for (const Character& character : characters) {
        mapping.emplace_back(character.code_point, set.add(character.old_glyph, character.advance));
    }
    // Runs by index because add() may move the vector's elements. Appended parts are visited in
    // turn, so parts that are themselves composite get theirs too, and it ends because known pairs
    // are not added again.
    for (std::size_t i = 0; i < set.glyphs.size(); ++i) {  // grows while parts are found
        const std::string_view data = glyphs.glyph(set.glyphs[i].old_number);
        for (std::size_t at : GlyphData::component_positions(data)) {
            const std::uint16_t part = u16(data, at);
            if (part >= glyph_count) unreadable();
            // Parts are entered with the font's own advance; the lookup that renumbers them below
            // uses the same pair and so finds each one.
            set.add(part, advance(part));
        }
    }

    std::string glyf;
    std::string loca;
    std::string horizontal_metrics;
    for (const GlyphSet::Glyph& glyph : set.glyphs) {
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        std::string data = GlyphData::without_instructions(glyphs.glyph(glyph.old_number));
        // Positions are taken from the shortened copy, which is the one that is changed; the old
        // file stays as it is.
        for (std::size_t at : GlyphData::component_positions(data)) {
            const std::uint16_t part = u16(data, at);
            set16(data, at, set.numbers.at({part, advance(part)}));
        }
        glyf += data;
        // Keeps each glyph on a multiple of four. The padding counts as part of the glyph, since
        // the next "loca" entry comes after it.
        glyf.append((4 - glyf.size() % 4) % 4, '\0');
        // Each glyph gets a full 4-byte entry, even where the old table shared the last advance;
        // "hhea" must therefore state new_count metrics.
        put16(horizontal_metrics, glyph.advance);
        put16(horizontal_metrics, side_bearing(glyph.old_number));
    }
    // The closing entry, which marks the end of the last glyph.
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    const auto new_count = static_cast<std::uint16_t>(set.glyphs.size());

    std::map<std::string, std::string> out;
    for (const char* tag : COPIED_TABLES) {
        const std::string_view table = tables.find(tag);
        // A font without one of these tables is accepted, and the subset then goes without it too.
        if (!table.empty()) out.emplace(tag, std::string(table));
    }
    std::string new_head(head.substr(0, HEAD_SIZE));
    // assemble() computes both the checksum of this table and that of the file on the assumption
    // that this field is 0.
    set32(new_head, HEAD_CHECKSUM_ADJUSTMENT, 0);
    set16(new_head, HEAD_INDEX_TO_LOC_FORMAT, 1);  // long offsets
    std::string new_hhea(hhea.substr(0, HHEA_SIZE));
    set16(new_hhea, HHEA_NUMBER_OF_METRICS, new_count);
    std::string new_maxp(maxp);
    set16(new_maxp, MAXP_NUM_GLYPHS, new_count);
    std::string new_post(post.substr(0, POST_HEADER_SIZE));
    set32(new_post, 0, POST_VERSION_WITHOUT_NAMES);  // no glyph names: PDF uses the cmap
    out["head"] = std::move(new_head);
    out["hhea"] = std::move(new_hhea);
    out["maxp"] = std::move(new_maxp);
    out["post"] = std::move(new_post);
    out["cmap"] = unicode_cmap(mapping);
    out["glyf"] = std::move(glyf);
    out["loca"] = std::move(loca);
    out["hmtx"] = std::move(horizontal_metrics);
    const std::string program = assemble(std::move(out));

    // Six letters and a plus sign before the name are the PDF convention for a font subset.
    font.name = subset_tag(program) + "+" + std::string(postscript_name);
    font.deflated_program = deflate_once(program);
    // The length before deflating, not that of the bytes stored above.
    font.program_length = program.size();
    for (std::size_t i = 0; i < font.bounding_box.size(); ++i) {
        font.bounding_box[i] = em_thousandths(s16(head, HEAD_X_MIN + 2 * i), units_per_em);
    }
    font.ascent = em_thousandths(s16(hhea, HHEA_ASCENDER), units_per_em);
    font.descent = em_thousandths(s16(hhea, HHEA_DESCENDER), units_per_em);
    // A signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by 65536 gives -12
    // degrees.
    font.italic_angle = static_cast<std::int32_t>(u32(post, POST_ITALIC_ANGLE)) / 65536.0;
    const std::string_view os2 = tables.find("OS/2");
    const double weight = os2.size() > OS2_WEIGHT_CLASS + 1 ? u16(os2, OS2_WEIGHT_CLASS) : 400;
    // A common estimate of the dominant vertical stem width from the weight class.
    constexpr double STEM_BASE = 50;
    constexpr double STEM_WEIGHT_SCALE = 65;
    // Weight 400 gives 50 + 37.9, rounded to 88; weight 700 gives 166.
    font.stem_v = static_cast<int>(std::lround(STEM_BASE + std::pow(weight / STEM_WEIGHT_SCALE, 2)));
    if (os2.size() >= OS2_VERSION_2_SIZE) {
        font.x_height = em_thousandths(s16(os2, OS2_X_HEIGHT), units_per_em);
        font.cap_height = em_thousandths(s16(os2, OS2_CAP_HEIGHT), units_per_em);
    } else {
        // Without the field the ascent stands in for the cap height, and x_height keeps its
        // initial value.
        font.cap_height = font.ascent;
    }
    return font;
}

// Each face is read and cut on its first use. C++ initialises a local static once even when
// threads arrive together, and tries again on the next call if it threw; the reference stays valid
// until the program ends.
const EmbeddedFont& embedded_font(FontFace face) {
    if (face == FontFace::HELVETICA_BOLD) {
        static const EmbeddedFont bold =
            cut_winansi_font(read_font_file(face), BOLD_NAME, font_metrics(face));
        return bold;
    }
    static const EmbeddedFont regular =
        cut_winansi_font(read_font_file(face), REGULAR_NAME, font_metrics(face));
    return regular;
}

}  // namespace kontavia::pdf
