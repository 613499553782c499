// PDFs written object by object, for the tests that need what no PDF library writes on purpose:
// a false stated size, streams that inflate a thousandfold, names as UTF-16 text strings.
// Header-only.
//
//   std::string pdf = kontavia::testing::raw_pdf_with_attachment(
//       kontavia::testing::utf16_text_string(u"factur-x.xml"), kontavia::testing::deflated(xml));
#pragma once

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::testing {

// `bytes` compressed with zlib, as a /FlateDecode stream holds them.
inline std::string deflated(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib compress2 failed");
    }
    out.resize(size);
    return out;
}

// A zlib stream that inflates to `inflated_bytes` copies of `fill`, built without holding them.
inline std::string deflated_repeat(std::size_t inflated_bytes, char fill) {
    const std::string chunk(1 << 20, fill);
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    std::string out;
    std::string buffer(1 << 16, '\0');
    std::size_t left = inflated_bytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t take = std::min(left, chunk.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        stream.avail_in = static_cast<uInt>(take);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A PDF hex string of `text` in UTF-16BE with the byte-order mark FE FF: <FEFF0066...>.
inline std::string utf16_text_string(std::u16string_view text) {
    std::string out = "<FEFF";
    char unit[5];
    for (const char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
        out += unit;
    }
    return out + ">";
}

// A PDF file of `objects` (object 1 first, each the text between "N 0 obj" and "endobj") with a
// correct cross-reference table; object 1 is the catalog.
inline std::string raw_pdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char line[21];
    for (const std::size_t offset : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A stream object of compressed `data` with the extra dictionary entries `entries`.
inline std::string flate_stream(const std::string& data, const std::string& entries = "") {
    return "<< " + entries + " /Length " + std::to_string(data.size()) +
           " /Filter /FlateDecode >>\nstream\n" + data + "\nendstream";
}

// One page whose content stream is `deflated_content`, with one embedded file named by the PDF
// string `name` (written as it stands: "(x.xml)" or a hex string), whose stream holds
// `deflated_file` and states `stated_size` in /Params /Size.
inline std::string raw_pdf_with_attachment(const std::string& name,
                                           const std::string& deflated_file,
                                           std::size_t stated_size = 0,
                                           const std::string& deflated_content = deflated(
                                               "BT /F1 12 Tf 50 800 Td (Rechnung 4711) Tj ET")) {
    const std::string size = stated_size == 0
                                 ? std::string()
                                 : "/Params << /Size " + std::to_string(stated_size) + " >>";
    return raw_pdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + name +
            " 4 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 6 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        "<< /Type /Filespec /F " + name + " /UF " + name + " /EF << /F 5 0 R >> >>",
        flate_stream(deflated_file, "/Type /EmbeddedFile /Subtype /text#2Fxml " + size),
        flate_stream(deflated_content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

}  // namespace kontavia::testing
