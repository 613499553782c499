#include "kontavia/pdf/hpdf_document.h"

#include <hpdf_font.h>
#include <hpdf_namedict.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kontavia/core/crypto.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/embedded_font.h"
#include "kontavia/pdf/flate.h"
#include "kontavia/pdf/pdf_archive.h"

namespace kontavia::pdf {
namespace {

constexpr const char* FONT_ENCODING = "WinAnsiEncoding";
constexpr HPDF_UINT BITS_PER_COMPONENT = 8;
constexpr HPDF_INT32 NONSYMBOLIC_FONT = 32;  // font descriptor flag: Latin text characters
constexpr int WIDTHS_PER_LINE = 16;
// Room reserved for an archival file beyond its shared data: pages, metadata, attachments.
constexpr std::size_t OUTPUT_RESERVE = 64 * 1024;
// Title and author are cut to this many characters: UTF-16 of at most 4 bytes per character
// keeps them far below libharu's limit of 65,535 bytes per string.
constexpr std::size_t MAX_INFO_CHARACTERS = 1000;

// Slot in fonts_, which has two entries. Every face other than HELVETICA maps to slot 1, so a
// further face needs its own index here and a larger array.
std::size_t face_index(FontFace face) { return face == FontFace::HELVETICA ? 0 : 1; }

constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t LAST_ASCII_PRINTABLE = 0x7E;
// 0x7F to 0xA0 stay out because the two encodings differ there; PDFDocEncoding has the euro sign
// at 0xA0, for example, where Latin-1 has the no-break space.
constexpr char32_t FIRST_LATIN1_PRINTABLE = 0xA1;
constexpr char32_t SOFT_HYPHEN = 0xAD;  // undefined in PDFDocEncoding
constexpr char32_t LAST_LATIN1 = 0xFF;

// True when every code point is a printable character that PDFDocEncoding shares with Latin-1.
bool is_latin1(const std::u32string& text) {
    // "Müller" passes, as ü is 0xFC; "Łódź" fails at its first letter, 0x141. Empty text passes.
    for (char32_t c : text) {
        const bool ascii = c >= FIRST_PRINTABLE && c <= LAST_ASCII_PRINTABLE;
        const bool latin1 = c >= FIRST_LATIN1_PRINTABLE && c <= LAST_LATIN1 && c != SOFT_HYPHEN;
        if (!ascii && !latin1) return false;
    }
    return true;
}

// Narrows each code point to one byte, ü (U+00FC) to 0xFC. Correct only for text that is_latin1()
// has accepted, since higher code points would lose their upper bits.
std::string latin1(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) out.push_back(static_cast<char>(c));
    return out;
}

// UTF-8 of `text` without NUL characters (which would end a C string).
std::string well_formed_utf8(const std::u32string& text) {
    std::string out;
    for (char32_t code_point : text) {
        if (code_point != 0) append_utf8(out, code_point);
    }
    return out;
}

// libharu names a stream's filter only for data it compresses itself while saving. Data that
// arrives deflated is written as it stands, and this hook adds its /Filter entry.
HPDF_STATUS write_flate_filter(HPDF_Dict /*stream*/, HPDF_Stream out) {
    return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
}

// Read position in bytes that outlive the saving of the document (shared data built once per
// process, or data the document keeps). libharu reads the data of a stream object only while
// saving, so such bytes go straight into the file: its memory streams copy byte by byte.
struct SharedBytes {
    const char* data;
    HPDF_UINT size;
    HPDF_UINT position;
};

HPDF_STATUS read_shared(HPDF_Stream stream, HPDF_BYTE* out, HPDF_UINT* size) {
    auto* bytes = static_cast<SharedBytes*>(stream->attr);
    const HPDF_UINT count = std::min(*size, bytes->size - bytes->position);
    std::memcpy(out, bytes->data + bytes->position, count);
    bytes->position += count;
    *size = count;
    return bytes->position == bytes->size ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS seek_shared(HPDF_Stream stream, HPDF_INT offset, HPDF_WhenceMode mode) {
    auto* bytes = static_cast<SharedBytes*>(stream->attr);
    const long base = mode == HPDF_SEEK_SET   ? 0
                      : mode == HPDF_SEEK_CUR ? static_cast<long>(bytes->position)
                                              : static_cast<long>(bytes->size);
    const long target = base + offset;
    if (target < 0 || target > static_cast<long>(bytes->size)) return HPDF_STREAM_EOF;
    bytes->position = static_cast<HPDF_UINT>(target);
    return HPDF_OK;
}

HPDF_INT32 tell_shared(HPDF_Stream stream) {
    return static_cast<HPDF_INT32>(static_cast<SharedBytes*>(stream->attr)->position);
}

HPDF_UINT32 size_of_shared(HPDF_Stream stream) {
    return static_cast<SharedBytes*>(stream->attr)->size;
}

void free_shared(HPDF_Stream stream) { HPDF_FreeMem(stream->mmgr, stream->attr); }

HPDF_STATUS append_to_string(HPDF_Stream stream, const HPDF_BYTE* data, HPDF_UINT size) {
    static_cast<std::string*>(stream->attr)->append(reinterpret_cast<const char*>(data), size);
    return HPDF_OK;
}

// Makes `bytes` the data of the stream object `stream` in place of what it held, read only while
// the document is saved: `bytes` must stay unchanged until then.
void set_stream_data(HPDF_Doc pdf, HPDF_Dict stream, const std::string& bytes) {
    auto* source_bytes = static_cast<SharedBytes*>(HPDF_GetMem(pdf->mmgr, sizeof(SharedBytes)));
    if (source_bytes == nullptr) throw PdfError("PDF-Datenstrom konnte nicht angelegt werden.");
    *source_bytes = SharedBytes{bytes.data(), static_cast<HPDF_UINT>(bytes.size()), 0};
    HPDF_Stream source = HPDF_CallbackReader_New(pdf->mmgr, read_shared, seek_shared, tell_shared,
                                                 size_of_shared, source_bytes);
    if (source == nullptr) {
        HPDF_FreeMem(pdf->mmgr, source_bytes);
        throw PdfError("PDF-Datenstrom konnte nicht angelegt werden.");
    }
    source->free_fn = free_shared;
    HPDF_Stream_Free(stream->stream);  // the memory stream libharu created
    stream->stream = source;
}

// A new stream object of the document with `bytes` as its data (see set_stream_data).
HPDF_Dict stream_over(HPDF_Doc pdf, const std::string& bytes) {
    HPDF_Dict stream = HPDF_DictStream_New(pdf->mmgr, pdf->xref);
    if (stream == nullptr) throw PdfError("PDF-Datenstrom konnte nicht angelegt werden.");
    set_stream_data(pdf, stream, bytes);
    return stream;
}

// The pieces of libharu's memory stream `stream`, in order, without copying them.
std::vector<std::string_view> memory_stream_pieces(HPDF_Stream stream) {
    std::vector<std::string_view> pieces;
    HPDF_UINT32 remaining = HPDF_Stream_Size(stream);
    const HPDF_UINT count = HPDF_MemStream_GetBufCount(stream);
    for (HPDF_UINT i = 0; i < count && remaining > 0; ++i) {
        HPDF_UINT length = 0;
        const HPDF_BYTE* buffer = HPDF_MemStream_GetBufPtr(stream, i, &length);
        if (buffer == nullptr) break;
        const HPDF_UINT used = std::min<HPDF_UINT32>(length, remaining);
        pieces.emplace_back(reinterpret_cast<const char*>(buffer), used);
        remaining -= used;
    }
    if (remaining != 0) throw PdfError("PDF-Seiteninhalt konnte nicht gelesen werden.");
    return pieces;
}

// A new stream object of the document with `deflated` (zlib data, alive until the end of the
// process) as its data, written unchanged.
HPDF_Dict deflated_stream(HPDF_Doc pdf, const std::string& deflated) {
    HPDF_Dict stream = stream_over(pdf, deflated);
    stream->write_fn = write_flate_filter;
    return stream;
}

// "/FirstChar 32 /LastChar 255 /Widths [...]" of `face`, formatted once: as libharu objects the
// 224 widths would cost more than the rest of the font.
const std::string& width_entries(FontFace face) {
    const auto format = [](FontFace of) {
        const EmbeddedFont& font = embedded_font(of);
        std::string entries = "/FirstChar " + std::to_string(FIRST_EMBEDDED_BYTE) +
                              "\012/LastChar " + std::to_string(LAST_EMBEDDED_BYTE) + "\012/Widths [";
        for (int byte = FIRST_EMBEDDED_BYTE; byte <= LAST_EMBEDDED_BYTE; ++byte) {
            entries += std::to_string(font.widths[static_cast<std::size_t>(byte)]);
            entries += (byte - FIRST_EMBEDDED_BYTE) % WIDTHS_PER_LINE == WIDTHS_PER_LINE - 1
                           ? "\012"
                           : " ";
        }
        return entries + "]\012";
    };
    if (face == FontFace::HELVETICA_BOLD) {
        static const std::string bold = format(FontFace::HELVETICA_BOLD);
        return bold;
    }
    static const std::string regular = format(FontFace::HELVETICA);
    return regular;
}

// Writes the entries of an embedded font that its dictionary does not hold: the widths, then,
// as libharu does for a standard font, the encoding.
template <FontFace FACE>
HPDF_STATUS write_embedded_font_entries(HPDF_Dict font, HPDF_Stream out) {
    const std::string& entries = width_entries(FACE);
    const HPDF_STATUS status = HPDF_Stream_Write(
        out, reinterpret_cast<const HPDF_BYTE*>(entries.data()), static_cast<HPDF_UINT>(entries.size()));
    if (status != HPDF_OK) return status;
    const auto* attr = static_cast<HPDF_FontAttr>(font->attr);
    return attr->encoder->write_fn(attr->encoder, out);
}

// Turns the standard font `font` (WinAnsi) of `face` into the embedded TrueType font: subtype,
// name, widths and a font descriptor with the program as /FontFile2.
void embed_font(HPDF_Doc pdf, HPDF_Font font, FontFace face) {
    const EmbeddedFont& embedded = embedded_font(face);
    (void)width_entries(face);  // built here, where an error can still be reported
    HPDF_MMgr memory = pdf->mmgr;
    HPDF_STATUS status = HPDF_OK;
    HPDF_Array box = HPDF_Array_New(memory);
    HPDF_Dict descriptor = HPDF_Dict_New(memory);
    if (box == nullptr || descriptor == nullptr) {
        throw PdfError("PDF-Schrift konnte nicht eingebettet werden.");
    }
    HPDF_Dict program = deflated_stream(pdf, embedded.deflated_program);
    status |= HPDF_Dict_AddNumber(program, "Length1",
                                  static_cast<HPDF_INT32>(embedded.program_length));
    for (int value : embedded.bounding_box) status |= HPDF_Array_AddNumber(box, value);

    status |= HPDF_Xref_Add(pdf->xref, descriptor);
    status |= HPDF_Dict_AddName(descriptor, "Type", "FontDescriptor");
    status |= HPDF_Dict_AddName(descriptor, "FontName", embedded.name.c_str());
    status |= HPDF_Dict_AddNumber(descriptor, "Flags", NONSYMBOLIC_FONT);
    status |= HPDF_Dict_Add(descriptor, "FontBBox", box);
    status |= HPDF_Dict_AddReal(descriptor, "ItalicAngle",
                                static_cast<HPDF_REAL>(embedded.italic_angle));
    status |= HPDF_Dict_AddNumber(descriptor, "Ascent", embedded.ascent);
    status |= HPDF_Dict_AddNumber(descriptor, "Descent", embedded.descent);
    status |= HPDF_Dict_AddNumber(descriptor, "CapHeight", embedded.cap_height);
    status |= HPDF_Dict_AddNumber(descriptor, "XHeight", embedded.x_height);
    status |= HPDF_Dict_AddNumber(descriptor, "StemV", embedded.stem_v);
    status |= HPDF_Dict_Add(descriptor, "FontFile2", program);

    status |= HPDF_Dict_AddName(font, "Subtype", "TrueType");
    status |= HPDF_Dict_AddName(font, "BaseFont", embedded.name.c_str());
    status |= HPDF_Dict_Add(font, "FontDescriptor", descriptor);
    font->write_fn = face == FontFace::HELVETICA_BOLD
                         ? write_embedded_font_entries<FontFace::HELVETICA_BOLD>
                         : write_embedded_font_entries<FontFace::HELVETICA>;
    if (status != HPDF_OK) throw PdfError("PDF-Schrift konnte nicht eingebettet werden.");
}

}  // namespace

// Called by libharu from inside its C functions, so it only stores the codes and returns; an
// exception must not unwind through C frames. The C++ side throws later, in throw_if_failed().
void HpdfDocument::record_error(HPDF_STATUS error, HPDF_STATUS detail, void* user_data) {
    auto* state = static_cast<ErrorState*>(user_data);
    if (state->error != HPDF_OK) return;  // keep the first error, the cause of later ones
    state->error = error;
    state->detail = detail;
}

HpdfDocument::HpdfDocument(bool compress_page_contents, bool embed_fonts)
    : error_state_(std::make_unique<ErrorState>()),
      embed_fonts_(embed_fonts),
      compress_page_contents_(compress_page_contents) {
    document_.reset(HPDF_New(&HpdfDocument::record_error, error_state_.get()));
    if (!document_) throw PdfError("PDF-Dokument konnte nicht angelegt werden.");
    // Pixel data is compressed; page contents by default not: they are a few kilobytes per page,
    // and libharu sets up a fresh deflate state for every stream, which costs more than all the
    // drawing of an invoice page. Where they are compressed, save() does it with one fast
    // compressor for all pages. Embedded fonts arrive deflated already (embedded_font.h).
    HPDF_SetCompressionMode(handle(), HPDF_COMP_IMAGE);
    throw_if_failed("Dokument anlegen");
}

// Leaves the recorded error in place, so after one failure the later checks throw as well. Only
// the JPEG fallback in image() clears it.
void HpdfDocument::throw_if_failed(std::string_view operation) const {
    if (error_state_->error == HPDF_OK) return;
    // The longest result, 16 hex and 20 decimal digits with prefix, slash and terminator, is 40
    // characters and fits.
    char code[64];
    std::snprintf(code, sizeof code, "0x%04lX/%lu", static_cast<unsigned long>(error_state_->error),
                  static_cast<unsigned long>(error_state_->detail));
    throw PdfError("PDF-Erzeugung fehlgeschlagen (" + std::string(operation) + ", libharu " + code +
                   ")");
}

HPDF_Page HpdfDocument::add_page(double width, double height) {
    HPDF_Page page = HPDF_AddPage(handle());
    if (page != nullptr) {
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
    }
    throw_if_failed("Seite anlegen");
    if (page == nullptr) throw PdfError("PDF-Seite konnte nicht angelegt werden.");
    if (compress_page_contents_) pages_.push_back(page);
    return page;
}

HPDF_Font HpdfDocument::font(FontFace face) {
    HPDF_Font& slot = fonts_[face_index(face)];
    if (slot == nullptr) {
        // The standard font measures and draws the text in both cases; embedding only rewrites
        // its dictionary, so the widths stay those the layout measured with.
        slot = HPDF_GetFont(handle(), font_name(face), FONT_ENCODING);
        throw_if_failed("Schrift laden");
        if (slot == nullptr) throw PdfError("PDF-Schrift konnte nicht geladen werden.");
        if (embed_fonts_) {
            embed_font(handle(), slot, face);
            shared_bytes_ += embedded_font(face).deflated_program.size();
        }
    }
    return slot;
}

HPDF_Image HpdfDocument::load_raw_image(const RasterImage& image) {
    const auto width = static_cast<HPDF_UINT>(image.pixel_width());
    const auto height = static_cast<HPDF_UINT>(image.pixel_height());
    // libharu gets no buffer length and reads width * height * 3 bytes, so rgb() must hold at
    // least that many.
    HPDF_Image colour = HPDF_LoadRawImageFromMem(handle(), image.rgb().data(), width, height,
                                                 HPDF_CS_DEVICE_RGB, BITS_PER_COMPONENT);
    throw_if_failed("Bild laden");
    // An empty alpha plane means an opaque image. Otherwise the alpha becomes a grey image of the
    // same size, attached as the soft mask of the colour image.
    if (!image.alpha().empty()) {
        HPDF_Image mask = HPDF_LoadRawImageFromMem(handle(), image.alpha().data(), width, height,
                                                   HPDF_CS_DEVICE_GRAY, BITS_PER_COMPONENT);
        throw_if_failed("Bildmaske laden");
        HPDF_Image_AddSMask(colour, mask);
        throw_if_failed("Bildmaske setzen");
    }
    return colour;
}

HPDF_Image HpdfDocument::image(const RasterImage& image) {
    // The cache key is the address, not the content: two equal images at different addresses are
    // embedded twice, and an address reused after its image was destroyed would return the old
    // picture. That is why images must outlive the document.
    for (const auto& [source, loaded] : images_) {
        if (source == &image) return loaded;
    }
    HPDF_Image loaded = nullptr;
    if (image.format() == RasterImage::Format::JPEG) {
        const auto& bytes = image.file_bytes();
        loaded =
            HPDF_LoadJpegImageFromMem(handle(), reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                                      static_cast<HPDF_UINT>(bytes.size()));
        if (loaded == nullptr) {
            // libharu reads fewer JPEG variants than the decoder; place the decoded pixels.
            HPDF_ResetError(handle());
            *error_state_ = ErrorState{};
        }
    }
    if (loaded == nullptr) loaded = load_raw_image(image);
    images_.emplace_back(&image, loaded);
    return loaded;
}

void HpdfDocument::set_info(std::string_view title, std::string_view author) {
    // libharu refuses strings over 65,535 bytes; nobody reads a longer title anyway.
    const std::u32string title_points = decode_utf8(first_code_points(title, MAX_INFO_CHARACTERS));
    const std::u32string author_points =
        decode_utf8(first_code_points(author, MAX_INFO_CHARACTERS));
    if (!is_latin1(title_points) || !is_latin1(author_points)) {
        // With the UTF-8 encoder current, libharu writes the strings as UTF-16. Setting up that
        // encoder costs more than the rest of a short document, so it is done only when needed.
        HPDF_UseUTFEncodings(handle());
        HPDF_SetCurrentEncoder(handle(), "UTF-8");
        HPDF_SetInfoAttr(handle(), HPDF_INFO_TITLE, well_formed_utf8(title_points).c_str());
        HPDF_SetInfoAttr(handle(), HPDF_INFO_AUTHOR, well_formed_utf8(author_points).c_str());
    } else {
        // Latin-1 text is PDFDocEncoding as it stands.
        HPDF_SetInfoAttr(handle(), HPDF_INFO_TITLE, latin1(title_points).c_str());
        HPDF_SetInfoAttr(handle(), HPDF_INFO_AUTHOR, latin1(author_points).c_str());
    }
    throw_if_failed("Dokumenteigenschaften setzen");
}

// Each page's content stream, deflated at the fastest level and written as it stands. The
// drawing is complete when the document is saved, so every page is compressed exactly once.
void HpdfDocument::compress_pages() {
    StreamDeflater deflater;
    for (HPDF_Page page : pages_) {
        auto* attr = static_cast<HPDF_PageAttr>(page->attr);
        HPDF_Dict contents = attr->contents;
        kept_bytes_.push_back(deflater.deflate(memory_stream_pieces(contents->stream)));
        set_stream_data(handle(), contents, kept_bytes_.back());
        attr->stream = contents->stream;
        contents->write_fn = write_flate_filter;
    }
    pages_.clear();
}

std::string HpdfDocument::save() {
    if (compress_page_contents_) {
        compress_pages();
        return save_directly();
    }
    if (embed_fonts_) return save_directly();
    HPDF_SaveToStream(handle());
    throw_if_failed("Dokument speichern");
    HPDF_UINT32 size = HPDF_GetStreamSize(handle());
    std::string bytes(size, '\0');
    HPDF_STATUS status =
        HPDF_ReadFromStream(handle(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    if (status != HPDF_OK && status != HPDF_STREAM_EOF) throw_if_failed("Dokument lesen");
    bytes.resize(size);
    return bytes;
}

// An archival document carries some 35 KB of shared font and profile data. libharu's memory
// stream, which save() reads the file back from, copies byte by byte; here the file goes straight
// into the result through a writer stream, which HPDF_SaveToStream uses when one is set.
std::string HpdfDocument::save_directly() {
    HPDF_Doc pdf = handle();
    std::string bytes;
    bytes.reserve(shared_bytes_ + OUTPUT_RESERVE);  // the file grows without copies
    HPDF_Stream writer = HPDF_CallbackWriter_New(pdf->mmgr, append_to_string, &bytes);
    if (writer == nullptr) throw PdfError("PDF-Dokument konnte nicht gespeichert werden.");
    if (pdf->stream != nullptr) HPDF_Stream_Free(pdf->stream);
    pdf->stream = writer;
    HPDF_SaveToStream(pdf);
    pdf->stream = nullptr;  // it writes into `bytes`, which ends here
    HPDF_Stream_Free(writer);
    throw_if_failed("Dokument speichern");
    return bytes;
}

// libharu 2.3 can attach files only by reading them from disk (HPDF_AttachFile), and then names
// them by their full path. The embedded-file objects are therefore built here from libharu's
// object layer, which writes them like every other object of the document.
void HpdfDocument::attach_file(const EmbeddedFile& file, std::string_view modification_date) {
    HPDF_Doc pdf = handle();
    HPDF_MMgr memory = pdf->mmgr;
    HPDF_Xref xref = pdf->xref;
    HPDF_STATUS status = HPDF_OK;

    HPDF_NameDict names = HPDF_Catalog_GetNames(pdf->catalog);
    if (names == nullptr) {
        names = HPDF_NameDict_New(memory, xref);
        if (names == nullptr) throw PdfError("PDF-Anhang konnte nicht eingebettet werden.");
        status |= HPDF_Catalog_SetNames(pdf->catalog, names);
    }
    HPDF_NameTree tree = HPDF_NameDict_GetNameTree(names, HPDF_NAME_EMBEDDED_FILES);
    if (tree == nullptr) {
        tree = HPDF_NameTree_New(memory, xref);
        if (tree == nullptr) throw PdfError("PDF-Anhang konnte nicht eingebettet werden.");
        status |= HPDF_NameDict_SetNameTree(names, HPDF_NAME_EMBEDDED_FILES, tree);
    }

    HPDF_Dict stream = stream_over(pdf, kept_bytes_.emplace_back(file.content));
    HPDF_Dict parameters = HPDF_Dict_New(memory);
    HPDF_Dict filespec = HPDF_Dict_New(memory);
    HPDF_Dict stream_reference = HPDF_Dict_New(memory);
    if (stream == nullptr || parameters == nullptr || filespec == nullptr ||
        stream_reference == nullptr) {
        throw PdfError("PDF-Anhang konnte nicht eingebettet werden.");
    }
    status |= HPDF_Xref_Add(xref, filespec);
    status |= HPDF_Dict_AddName(stream, "Type", "EmbeddedFile");
    status |= HPDF_Dict_AddName(stream, "Subtype", file.mime_type.c_str());
    status |= HPDF_Dict_AddNumber(parameters, "Size", static_cast<HPDF_INT32>(file.content.size()));
    if (!modification_date.empty()) {
        const std::string date(modification_date);
        status |= HPDF_Dict_Add(parameters, "ModDate", HPDF_String_New(memory, date.c_str(), nullptr));
    }
    status |= HPDF_Dict_Add(stream, "Params", parameters);

    status |= HPDF_Dict_AddName(filespec, "Type", "Filespec");
    status |=
        HPDF_Dict_Add(filespec, "F", HPDF_String_New(memory, file.name.c_str(), nullptr));
    status |=
        HPDF_Dict_Add(filespec, "UF", HPDF_String_New(memory, file.name.c_str(), nullptr));
    status |= HPDF_Dict_Add(filespec, "Desc",
                            HPDF_String_New(memory, file.description.c_str(), nullptr));
    status |= HPDF_Dict_AddName(filespec, "AFRelationship", file.relationship.c_str());
    status |= HPDF_Dict_Add(stream_reference, "F", stream);
    status |= HPDF_Dict_Add(filespec, "EF", stream_reference);
    status |=
        HPDF_NameTree_Add(tree, HPDF_String_New(memory, file.name.c_str(), nullptr), filespec);

    auto* associated =
        static_cast<HPDF_Array>(HPDF_Dict_GetItem(pdf->catalog, "AF", HPDF_OCLASS_ARRAY));
    if (associated == nullptr) {
        associated = HPDF_Array_New(memory);
        if (associated == nullptr) throw PdfError("PDF-Anhang konnte nicht eingebettet werden.");
        status |= HPDF_Dict_Add(pdf->catalog, "AF", associated);
    }
    status |= HPDF_Array_Add(associated, filespec);
    if (status != HPDF_OK) throw PdfError("PDF-Anhang konnte nicht eingebettet werden.");
}

}  // namespace kontavia::pdf

namespace kontavia::pdf {
namespace {

constexpr std::size_t FILE_ID_BYTES = 16;
constexpr HPDF_INT32 RGB_COMPONENTS = 3;
constexpr const char* SRGB_CONDITION = "sRGB IEC61966-2.1";

// "2025-03-05T10:00:00Z" as the date of the document information (UTC).
HPDF_Date info_date(std::string_view timestamp) {
    HPDF_Date date{};
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length && i < timestamp.size(); ++i) {
            if (timestamp[i] >= '0' && timestamp[i] <= '9') value = value * 10 + (timestamp[i] - '0');
        }
        return value;
    };
    date.year = number(0, 4);
    date.month = number(5, 2);
    date.day = number(8, 2);
    date.hour = number(11, 2);
    date.minutes = number(14, 2);
    date.seconds = number(17, 2);
    date.ind = 'Z';
    return date;
}

}  // namespace

void HpdfDocument::make_archival(const PdfArchive& archive, std::string_view title,
                                 std::string_view author, std::string_view identity) {
    HPDF_Doc pdf = handle();
    HPDF_MMgr memory = pdf->mmgr;
    HPDF_STATUS status = HPDF_OK;
    pdf->pdf_version = HPDF_VER_17;

    const std::string producer(ARCHIVE_PRODUCER);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_PRODUCER, producer.c_str());
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, producer.c_str());
    HPDF_SetInfoDateAttr(pdf, HPDF_INFO_CREATION_DATE, info_date(archive.timestamp));
    HPDF_SetInfoDateAttr(pdf, HPDF_INFO_MOD_DATE, info_date(archive.timestamp));
    throw_if_failed("Dokumenteigenschaften setzen");

    // The metadata stream stays uncompressed, so that archive software can read it as it is.
    std::string xmp = archive_xmp(archive, first_code_points(title, MAX_INFO_CHARACTERS),
                                  first_code_points(author, MAX_INFO_CHARACTERS));
    HPDF_Dict metadata = stream_over(pdf, kept_bytes_.emplace_back(std::move(xmp)));
    status |= HPDF_Dict_AddName(metadata, "Type", "Metadata");
    status |= HPDF_Dict_AddName(metadata, "Subtype", "XML");
    status |= HPDF_Dict_Add(pdf->catalog, "Metadata", metadata);

    HPDF_Dict profile = deflated_stream(pdf, deflated_srgb_icc_profile());
    shared_bytes_ += deflated_srgb_icc_profile().size();
    HPDF_Dict intent = HPDF_Dict_New(memory);
    HPDF_Array intents = HPDF_Array_New(memory);
    if (intent == nullptr || intents == nullptr) {
        throw PdfError("PDF/A-Farbprofil konnte nicht geschrieben werden.");
    }
    status |= HPDF_Dict_AddNumber(profile, "N", RGB_COMPONENTS);
    status |= HPDF_Dict_AddName(intent, "Type", "OutputIntent");
    status |= HPDF_Dict_AddName(intent, "S", "GTS_PDFA1");
    status |= HPDF_Dict_Add(intent, "OutputConditionIdentifier",
                            HPDF_String_New(memory, SRGB_CONDITION, nullptr));
    status |= HPDF_Dict_Add(intent, "Info", HPDF_String_New(memory, SRGB_CONDITION, nullptr));
    status |= HPDF_Dict_Add(intent, "DestOutputProfile", profile);
    status |= HPDF_Array_Add(intents, intent);
    status |= HPDF_Dict_Add(pdf->catalog, "OutputIntents", intents);

    // The same identifier twice: the file is written once and never updated.
    std::string id = sha256_bytes(identity).substr(0, FILE_ID_BYTES);
    HPDF_Array ids = HPDF_Array_New(memory);
    if (ids == nullptr) throw PdfError("PDF-Kennung konnte nicht geschrieben werden.");
    for (int copy = 0; copy < 2; ++copy) {
        status |= HPDF_Array_Add(
            ids, HPDF_Binary_New(memory, reinterpret_cast<HPDF_BYTE*>(id.data()),
                                 static_cast<HPDF_UINT>(id.size())));
    }
    status |= HPDF_Dict_Add(pdf->trailer, "ID", ids);
    if (status != HPDF_OK) throw PdfError("PDF/A-Angaben konnten nicht geschrieben werden.");
    throw_if_failed("PDF/A-Angaben schreiben");
}

}  // namespace kontavia::pdf
