/*
 * Supplies what a PDF/A-3 file of conformance level B needs besides its pages: the XMP metadata
 * packet, an sRGB colour profile, the paths of the Liberation Sans fonts and dates in PDF
 * notation. Profile and fonts come from files of the installed system; they are looked up on first
 * use and kept in function-local statics. A missing file raises a PdfError that names the Debian
 * package to install. The metadata and date functions work on their arguments alone.
 */
#include "kontavia/pdf/pdf_archive.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kontavia/core/xml_writer.h"
#include "kontavia/pdf/flate.h"
#include "kontavia/pdf/hpdf_document.h"

namespace kontavia::pdf {
namespace {

constexpr std::string_view XPACKET_ID = "W5M0MpCehiHzreSzNTczkc9d";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Namespace names are compared character by character and not fetched, so the closing "/" or "#"
// is part of each.
constexpr std::string_view RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view PDFA_ID = "http://www.aiim.org/pdfa/ns/id/";
constexpr std::string_view DUBLIN_CORE = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view XMP_BASIC = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view ADOBE_PDF = "http://ns.adobe.com/pdf/1.3/";
constexpr std::string_view PDFA_EXTENSION = "http://www.aiim.org/pdfa/ns/extension/";
constexpr std::string_view PDFA_SCHEMA = "http://www.aiim.org/pdfa/ns/schema#";
constexpr std::string_view PDFA_PROPERTY = "http://www.aiim.org/pdfa/ns/property#";

// Tried in this order; the first path that exists wins.
constexpr const char* ICC_PROFILE_PATHS[] = {
    "/usr/share/color/icc/colord/sRGB.icc",  // colord-data
    "/usr/share/color/icc/sRGB.icc",         // icc-profiles-free
    "/usr/share/color/icc/sRGB.icm",
};
constexpr const char* LIBERATION_REGULAR =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
constexpr const char* LIBERATION_BOLD =
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

// Binary mode keeps the bytes unchanged. A file that cannot be opened yields an empty string and
// no error, so the caller tests for existence beforehand.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string checked_path(const char* path, std::string_view package) {
    if (!std::filesystem::exists(path)) {
        throw PdfError("Die Schrift " + std::string(path) + " fehlt (Debian-Paket " +
                       std::string(package) + ").");
    }
    return path;
}

}  // namespace

// Writes one rdf:Description per namespace. Each open needs its own close in reverse order, while
// element closes itself; a missing close would nest the following block inside the previous one.
std::string archive_xmp(const PdfArchive& archive, std::string_view title,
                        std::string_view author) {
    XmlWriter xml;
    xml.raw("<?xpacket begin=\"" + std::string(BYTE_ORDER_MARK) + "\" id=\"" +
            std::string(XPACKET_ID) + "\"?>");
    xml.open("x:xmpmeta", {{"xmlns:x", "adobe:ns:meta/"}});
    xml.open("rdf:RDF", {{"xmlns:rdf", RDF}});

    xml.open("rdf:Description", {{"rdf:about", ""}, {"xmlns:pdfaid", PDFA_ID}});
    xml.element("pdfaid:part", "3");
    xml.element("pdfaid:conformance", "B");
    xml.close();

    xml.open("rdf:Description", {{"rdf:about", ""}, {"xmlns:dc", DUBLIN_CORE}});
    xml.open("dc:title");
    xml.open("rdf:Alt");
    xml.element("rdf:li", title, {{"xml:lang", "x-default"}});
    xml.close();
    xml.close();
    xml.open("dc:creator");
    xml.open("rdf:Seq");
    xml.element("rdf:li", author);
    xml.close();
    xml.close();
    xml.close();

    xml.open("rdf:Description", {{"rdf:about", ""}, {"xmlns:xmp", XMP_BASIC}});
    xml.element("xmp:CreatorTool", ARCHIVE_PRODUCER);
    // Both dates come from the one timestamp: a newly written file counts as last modified when it
    // was created.
    xml.element("xmp:CreateDate", archive.timestamp);
    xml.element("xmp:ModifyDate", archive.timestamp);
    xml.close();

    xml.open("rdf:Description", {{"rdf:about", ""}, {"xmlns:pdf", ADOBE_PDF}});
    xml.element("pdf:Producer", ARCHIVE_PRODUCER);
    xml.close();

    // PDF/A accepts properties outside its predefined schemas only if the packet describes them.
    // This pass declares names and types, the loop further down writes the values; both read
    // archive.schemas, so prefix and namespace match.
    if (!archive.schemas.empty()) {
        xml.open("rdf:Description", {{"rdf:about", ""},
                                     {"xmlns:pdfaExtension", PDFA_EXTENSION},
                                     {"xmlns:pdfaSchema", PDFA_SCHEMA},
                                     {"xmlns:pdfaProperty", PDFA_PROPERTY}});
        xml.open("pdfaExtension:schemas");
        xml.open("rdf:Bag");
        for (const XmpSchema& schema : archive.schemas) {
            xml.open("rdf:li", {{"rdf:parseType", "Resource"}});
            xml.element("pdfaSchema:schema", schema.name);
            xml.element("pdfaSchema:namespaceURI", schema.namespace_uri);
            xml.element("pdfaSchema:prefix", schema.prefix);
            xml.open("pdfaSchema:property");
            xml.open("rdf:Seq");
            for (const XmpProperty& property : schema.properties) {
                xml.open("rdf:li", {{"rdf:parseType", "Resource"}});
                xml.element("pdfaProperty:name", property.name);
                // Every property is declared as plain text, whatever its value looks like.
                xml.element("pdfaProperty:valueType", "Text");
                xml.element("pdfaProperty:category", "external");
                xml.element("pdfaProperty:description", property.description);
                xml.close();
            }
            xml.close();
            xml.close();
            xml.close();
        }
        xml.close();
        xml.close();
        xml.close();
    }
    for (const XmpSchema& schema : archive.schemas) {
        // With prefix "ex" and property "Kind" this binds xmlns:ex and the loop writes an element
        // ex:Kind.
        const std::string prefix_attribute = "xmlns:" + schema.prefix;
        xml.open("rdf:Description", {{"rdf:about", ""}, {prefix_attribute, schema.namespace_uri}});
        for (const XmpProperty& property : schema.properties) {
            xml.element(schema.prefix + ":" + property.name, property.value);
        }
        xml.close();
    }
    xml.close();
    xml.close();
    // The closing instruction belongs outside the XML tree, hence after the last two closes; "w"
    // marks the packet as editable in place.
    xml.raw("<?xpacket end=\"w\"?>");
    return std::move(xml).finish();
}

// The static is initialised once, even with concurrent first calls. If the lambda throws, it stays
// uninitialised and the next call searches again, so a profile installed meanwhile is found.
const std::string& srgb_icc_profile() {
    static const std::string profile = [] {
        for (const char* path : ICC_PROFILE_PATHS) {
            if (std::filesystem::exists(path)) return read_file(path);
        }
        throw PdfError(
            "Das sRGB-Farbprofil fehlt (Debian-Paket colord-data oder icc-profiles-free).");
    }();
    return profile;
}

// Caches the compressed form separately, so compression runs once per process; an error from
// loading the profile passes through and leaves this static unset as well.
const std::string& deflated_srgb_icc_profile() {
    static const std::string deflated = deflate_once(srgb_icc_profile());
    return deflated;
}

// The first call checks both files whichever one is wanted, so a missing bold font also fails a
// request for the regular one.
const std::string& liberation_sans_path(bool bold) {
    static const std::string regular = checked_path(LIBERATION_REGULAR, "fonts-liberation2");
    static const std::string bold_path = checked_path(LIBERATION_BOLD, "fonts-liberation2");
    return bold ? bold_path : regular;
}

// Keeps the digits only: "2025-03-04T10:20:30Z" becomes "D:20250304102030Z". The "Z" is added
// unconditionally, so the timestamp must be in UTC, without fractions or an offset, whose digits
// would be appended too.
std::string pdf_date(std::string_view timestamp) {
    std::string digits;
    for (char c : timestamp) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return "D:" + digits + "Z";
}

}  // namespace kontavia::pdf
