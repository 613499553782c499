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

}  // namespace kontavia::pdf
