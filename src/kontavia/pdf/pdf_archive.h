// PDF/A-3 level B for generated documents (the PDF of an e-invoice): what a document needs
// beyond its pages to be archived — XMP metadata that we write ourselves (pdfaid part 3,
// conformance B; title, author, dates, producer equal to the document information; further
// schemas with their PDF/A extension schema), an sRGB output intent with the ICC profile from
// Debian's colord-data (or icc-profiles-free), a file identifier, PDF version 1.7 — and, for the
// fonts, Liberation Sans from Debian's fonts-liberation2 embedded in place of the standard
// Helvetica (embedded_font.h). Its glyphs carry the Helvetica widths (fonts.h), so that text is
// laid out exactly as in the document without PDF/A.
//
//   DocumentTemplate document = ...;
//   document.archive = PdfArchive{"2025-03-05T10:00:00Z", {factur_x_schema}};
//
// The font and profile files are read once per process (thread-safe first use) and shared
// read-only; a missing file throws PdfError naming the Debian package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kontavia::pdf {

// One property of an XMP schema with its value and the description its extension schema gives.
struct XmpProperty {
    std::string name;
    std::string value;
    std::string description;
};

// An XMP schema outside the predefined ones of PDF/A: written with its values and declared in
// the PDF/A extension schema (ISO 19005-3, 6.6.2.3), each property with value type Text and
// category external.
struct XmpSchema {
    std::string name;  // the schema's description ("Factur-X PDFA Extension Schema")
    std::string namespace_uri;
    std::string prefix;
    std::vector<XmpProperty> properties;
};

struct PdfArchive {
    // Creation and modification time of the document, "YYYY-MM-DDTHH:MM:SSZ" (UTC).
    std::string timestamp;
    std::vector<XmpSchema> schemas;
};

// The name written as producer and creator tool.
inline constexpr std::string_view ARCHIVE_PRODUCER = "Kontavia";

// The XMP packet of a document with `title` and `author` (UTF-8).
[[nodiscard]] std::string archive_xmp(const PdfArchive& archive, std::string_view title,
                                      std::string_view author);

// The bytes of the sRGB ICC profile of the output intent.
[[nodiscard]] const std::string& srgb_icc_profile();
// The same profile deflated (zlib), as every archival document embeds it; compressed once.
[[nodiscard]] const std::string& deflated_srgb_icc_profile();

// The path of the Liberation Sans file (regular or bold) embedded for Helvetica.
[[nodiscard]] const std::string& liberation_sans_path(bool bold);

// "2025-03-05T10:00:00Z" -> "D:20250305100000Z" (the PDF date of the document information).
[[nodiscard]] std::string pdf_date(std::string_view timestamp);

}  // namespace kontavia::pdf
