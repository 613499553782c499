/*
 * Opens PDF bytes held in memory and reads streams in bounded chunks. open_core_document sets up
 * poppler's process-wide settings before it constructs a PDFDoc and turns the outcome into a
 * status. read_stream works on a stream its caller hands in and keeps no state between calls.
 */
#include "kontavia/documents/poppler_core.h"

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>

#include <array>
#include <climits>

namespace kontavia {
namespace {

constexpr std::size_t CHUNK_BYTES = 65536;

void ignore_error(ErrorCategory /*category*/, Goffset /*position*/, const char* /*message*/) {}

// poppler's global settings, set up once and kept for the life of the process.
void initialise_poppler() {
    static const GlobalParamsIniter initialised(ignore_error);
    (void)initialised;
}

}  // namespace

// Defined here because the header only forward-declares PDFDoc, and delete needs the complete type
// to run its destructor.
void PdfDocFree::operator()(PDFDoc* document) const { delete document; }

CoreDocument open_core_document(std::string_view pdf_bytes) {
    CoreDocument document;
    // Such input keeps the default status, unreadable, and never reaches poppler.
    if (pdf_bytes.empty() || pdf_bytes.size() > static_cast<std::size_t>(INT_MAX)) return document;
    initialise_poppler();
    // The document owns the stream object, which reads the caller's bytes in place.
    auto* stream =
        new MemStream(pdf_bytes.data(), 0, static_cast<Goffset>(pdf_bytes.size()), Object(objNull));
    std::unique_ptr<PDFDoc, PdfDocFree> pdf(new PDFDoc(stream));
    if (pdf->isOk()) {
        document.status = CoreStatus::opened;
        document.pdf = std::move(pdf);
    } else if (pdf->getErrorCode() == errEncrypted) {
        // Any other error leaves the status unreadable.
        document.status = CoreStatus::encrypted;
    }
    return document;
}

std::size_t read_stream(Stream& stream, std::size_t limit, std::string* out) {
    std::array<unsigned char, CHUNK_BYTES> chunk{};
    std::size_t total = 0;
    stream.reset();
    // With limit 100000 and full chunks, total goes 65536, 131072 and the loop ends; out keeps
    // only the first 65536 bytes.
    while (total <= limit) {
        const int count = stream.doGetChars(static_cast<int>(chunk.size()), chunk.data());
        if (count <= 0) break;
        total += static_cast<std::size_t>(count);
        if (out != nullptr && total <= limit) {
            out->append(reinterpret_cast<const char*>(chunk.data()),
                        static_cast<std::size_t>(count));
        }
    }
    stream.close();
    return total;
}

}  // namespace kontavia
