/*
 * Compresses PDF stream data with zlib in two ways: in a single call at the best level, or through
 * a reusable compressor at the fastest level. Both reserve zlib's upper bound for the output,
 * compress in memory and then shrink the string to the bytes written. Any zlib failure becomes a
 * PdfError.
 */
#include "kontavia/pdf/flate.h"

#include <zlib.h>

#include "kontavia/pdf/hpdf_document.h"

namespace kontavia::pdf {

std::string deflate_once(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()),
                                 static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK) throw PdfError("PDF-Daten konnten nicht komprimiert werden.");
    out.resize(size);
    return out;
}

struct StreamDeflater::State {
    z_stream stream{};
};

StreamDeflater::StreamDeflater() : state_(std::make_unique<State>()) {
    // If this throws, the destructor does not run, so deflateEnd only ever sees an initialised
    // stream.
    if (deflateInit(&state_->stream, Z_BEST_SPEED) != Z_OK) {
        throw PdfError("PDF-Daten konnten nicht komprimiert werden.");
    }
}

StreamDeflater::~StreamDeflater() { deflateEnd(&state_->stream); }

std::string StreamDeflater::deflate(std::span<const std::string_view> pieces) {
    z_stream& z = state_->stream;
    // Starts a fresh stream while keeping the allocated buffers, also after a call that threw
    // halfway.
    if (deflateReset(&z) != Z_OK) throw PdfError("PDF-Daten konnten nicht komprimiert werden.");
    uLong total = 0;
    for (std::string_view piece : pieces) total += static_cast<uLong>(piece.size());
    std::string out(deflateBound(&z, total), '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pieces[i].data()));
        z.avail_in = static_cast<uInt>(pieces[i].size());
        const bool last = i + 1 == pieces.size();
        const int status = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // zlib reports Z_BUF_ERROR when it can make no progress, as for an empty piece between
        // others; that is harmless before the last piece.
        if (status != (last ? Z_STREAM_END : Z_OK) && !(status == Z_BUF_ERROR && !last)) {
            throw PdfError("PDF-Daten konnten nicht komprimiert werden.");
        }
    }
    // Without pieces the loop never finishes the stream, so this writes a valid empty one.
    if (pieces.empty() && ::deflate(&z, Z_FINISH) != Z_STREAM_END) {
        throw PdfError("PDF-Daten konnten nicht komprimiert werden.");
    }
    out.resize(out.size() - z.avail_out);
    return out;
}

}  // namespace kontavia::pdf
