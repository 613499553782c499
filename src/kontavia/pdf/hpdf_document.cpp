#include "kontavia/pdf/hpdf_document.h"

#include <hpdf_namedict.h>

#include <cstdio>

#include "kontavia/core/unicode.h"

namespace kontavia::pdf {
namespace {

constexpr const char* FONT_ENCODING = "WinAnsiEncoding";
constexpr HPDF_UINT BITS_PER_COMPONENT = 8;
// Title and author are cut to this many characters: UTF-16 of at most 4 bytes per character
// keeps them far below libharu's limit of 65,535 bytes per string.
constexpr std::size_t MAX_INFO_CHARACTERS = 1000;

std::size_t face_index(FontFace face) { return face == FontFace::HELVETICA ? 0 : 1; }

constexpr char32_t FIRST_PRINTABLE = 0x20;
constexpr char32_t LAST_ASCII_PRINTABLE = 0x7E;
constexpr char32_t FIRST_LATIN1_PRINTABLE = 0xA1;
constexpr char32_t SOFT_HYPHEN = 0xAD;  // undefined in PDFDocEncoding
constexpr char32_t LAST_LATIN1 = 0xFF;

// True when every code point is a printable character that PDFDocEncoding shares with Latin-1.
bool is_latin1(const std::u32string& text) {
    for (char32_t c : text) {
        const bool ascii = c >= FIRST_PRINTABLE && c <= LAST_ASCII_PRINTABLE;
        const bool latin1 = c >= FIRST_LATIN1_PRINTABLE && c <= LAST_LATIN1 && c != SOFT_HYPHEN;
        if (!ascii && !latin1) return false;
    }
    return true;
}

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

}  // namespace

void HpdfDocument::record_error(HPDF_STATUS error, HPDF_STATUS detail, void* user_data) {
    auto* state = static_cast<ErrorState*>(user_data);
    if (state->error != HPDF_OK) return;  // keep the first error, the cause of later ones
    state->error = error;
    state->detail = detail;
}

HpdfDocument::HpdfDocument(bool compress_page_contents)
    : error_state_(std::make_unique<ErrorState>()) {
    document_.reset(HPDF_New(&HpdfDocument::record_error, error_state_.get()));
    if (!document_) throw PdfError("PDF-Dokument konnte nicht angelegt werden.");
    // Pixel data is compressed; page contents by default not: they are a few kilobytes per page,
    // and libharu sets up a fresh deflate state for every stream, which costs more than all the
    // drawing of an invoice page.
    HPDF_SetCompressionMode(
        handle(), compress_page_contents ? HPDF_COMP_IMAGE | HPDF_COMP_TEXT : HPDF_COMP_IMAGE);
    throw_if_failed("Dokument anlegen");
}

void HpdfDocument::throw_if_failed(std::string_view operation) const {
    if (error_state_->error == HPDF_OK) return;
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
    return page;
}

HPDF_Font HpdfDocument::font(FontFace face) {
    HPDF_Font& slot = fonts_[face_index(face)];
    if (slot == nullptr) {
        slot = HPDF_GetFont(handle(), font_name(face), FONT_ENCODING);
        throw_if_failed("Schrift laden");
        if (slot == nullptr) throw PdfError("PDF-Schrift konnte nicht geladen werden.");
    }
    return slot;
}

HPDF_Image HpdfDocument::load_raw_image(const RasterImage& image) {
    const auto width = static_cast<HPDF_UINT>(image.pixel_width());
    const auto height = static_cast<HPDF_UINT>(image.pixel_height());
    HPDF_Image colour = HPDF_LoadRawImageFromMem(handle(), image.rgb().data(), width, height,
                                                 HPDF_CS_DEVICE_RGB, BITS_PER_COMPONENT);
    throw_if_failed("Bild laden");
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

std::string HpdfDocument::save() {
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

// libharu 2.3 can attach files only by reading them from disk (HPDF_AttachFile), and then names
// them by their full path. The embedded-file objects are therefore built here from libharu's
// object layer, which writes them like every other object of the document.
void HpdfDocument::attach_file(const EmbeddedFile& file) {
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

    HPDF_Dict stream = HPDF_DictStream_New(memory, xref);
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
    status |= HPDF_Dict_Add(stream, "Params", parameters);
    status |=
        HPDF_Stream_Write(stream->stream, reinterpret_cast<const HPDF_BYTE*>(file.content.data()),
                          static_cast<HPDF_UINT>(file.content.size()));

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
