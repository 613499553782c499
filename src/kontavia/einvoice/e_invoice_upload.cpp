/*
 * Turns the JSON body of an upload into a file name and XML bytes; the name checks come before the
 * Base64 decoding, so a rejected name costs no decoding.
 */
#include "kontavia/einvoice/e_invoice_upload.h"

#include "kontavia/core/base64.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/xml_document.h"
#include "kontavia/documents/pdf_upload.h"

namespace kontavia::einvoice {
namespace {

constexpr std::string_view XML_EXTENSION = ".xml";

// The length test must come first: for a shorter name the subtraction would wrap around and substr
// would throw std::out_of_range. The bare name ".xml" passes.
bool has_xml_extension(std::string_view name) {
    return name.size() >= XML_EXTENSION.size() &&
           to_lower_ascii(name.substr(name.size() - XML_EXTENSION.size())) == XML_EXTENSION;
}

}  // namespace

EInvoiceUpload read_e_invoice_upload(const boost::json::object& body) {
    EInvoiceUpload upload;
    upload.filename = last_path_component(read_text(body, "filename"));
    if (upload.filename.empty() || code_point_count(upload.filename) > MAX_UPLOAD_FILENAME_LENGTH) {
        throw AccountingError("Bitte eine XML-Datei mit einem gültigen Dateinamen auswählen.");
    }
    if (!has_xml_extension(upload.filename)) {
        throw AccountingError("Als E-Rechnung sind nur XML-Dateien zulässig.");
    }
    // Trimmed first, so that whitespace around the Base64 text, such as a final line break, does
    // not reach the strict decoder.
    auto content = decode_base64_strict(trim_unicode(read_text(body, "content_base64")));
    if (!content) throw AccountingError("Die XML-Datei konnte nicht gelesen werden.");
    // Measures the decoded bytes; the Base64 text is about a third longer.
    if (content->empty() || content->size() > MAX_XML_BYTES) {
        throw AccountingError("Die XML-Datei darf höchstens 10 MB groß sein.");
    }
    upload.xml = std::move(*content);
    return upload;
}

}  // namespace kontavia::einvoice
