// Small PDFs built with libharu for the document tests: text pages (optionally encrypted) and an
// image-only page like a scan. Header-only; each call builds its own document.
//
//   std::string pdf = kontavia::testing::text_pdf({{"Rechnungsnr.: RE-1", "Gesamtbetrag 119,00"}});
//   std::string locked = kontavia::testing::text_pdf({{"geheim"}}, "kennwort");
#pragma once

#include <hpdf.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kontavia/core/unicode.h"

namespace kontavia::testing {

namespace detail {

inline void ignore_hpdf_error(HPDF_STATUS, HPDF_STATUS, void*) {}

struct HpdfDocDeleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using HpdfDocument = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, HpdfDocDeleter>;

inline HpdfDocument new_document() {
    HpdfDocument doc(HPDF_New(ignore_hpdf_error, nullptr));
    if (!doc) throw std::runtime_error("libharu document could not be created");
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    return doc;
}

// UTF-8 to the single bytes of WinAnsiEncoding (Latin-1 range and the euro sign).
inline std::string to_win_ansi(const std::string& utf8) {
    std::string out;
    for (const char32_t c : decode_utf8(utf8)) {
        if (c == U'€') {
            out.push_back('\x80');
        } else if (c < 0x100) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

inline std::string saved_bytes(HPDF_Doc doc) {
    if (HPDF_SaveToStream(doc) != HPDF_OK) throw std::runtime_error("libharu could not save");
    std::string bytes(HPDF_GetStreamSize(doc), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
    bytes.resize(size);
    return bytes;
}

}  // namespace detail

// One A4 page per element of `pages`, each line of it set in Helvetica 11 pt from the top. A user
// password makes opening need it; an owner password alone encrypts the file with permissions,
// which still opens without a password.
inline std::string text_pdf(const std::vector<std::vector<std::string>>& pages,
                            const std::string& user_password = "",
                            const std::string& owner_password = "") {
    auto doc = detail::new_document();
    HPDF_Font font = HPDF_GetFont(doc.get(), "Helvetica", "WinAnsiEncoding");
    for (const auto& lines : pages) {
        HPDF_Page page = HPDF_AddPage(doc.get());
        HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, 11);
        float y = 800;
        for (const auto& line : lines) {
            HPDF_Page_TextOut(page, 50, y, detail::to_win_ansi(line).c_str());
            y -= 14;
        }
        HPDF_Page_EndText(page);
    }
    if (!user_password.empty() || !owner_password.empty()) {
        const std::string owner =
            owner_password.empty() ? user_password + "-owner" : owner_password;
        HPDF_SetPassword(doc.get(), owner.c_str(), user_password.c_str());
        HPDF_SetEncryptionMode(doc.get(), HPDF_ENCRYPT_R3, 16);
    }
    return detail::saved_bytes(doc.get());
}

// One page that shows only a grey raster image, as a scanner would produce: no text at all.
inline std::string image_only_pdf() {
    auto doc = detail::new_document();
    constexpr unsigned SIDE = 64;
    std::vector<HPDF_BYTE> pixels(SIDE * SIDE);
    for (unsigned i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<HPDF_BYTE>((i * 7) % 256);
    HPDF_Image image =
        HPDF_LoadRawImageFromMem(doc.get(), pixels.data(), SIDE, SIDE, HPDF_CS_DEVICE_GRAY, 8);
    HPDF_Page page = HPDF_AddPage(doc.get());
    HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    HPDF_Page_DrawImage(page, image, 50, 400, 400, 400);
    return detail::saved_bytes(doc.get());
}

}  // namespace kontavia::testing
