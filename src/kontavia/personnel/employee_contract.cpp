#include "kontavia/personnel/employee_contract.h"

#include "kontavia/core/crypto.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_upload.h"

namespace kontavia {
namespace {

constexpr std::string_view FILENAME_KEY = "contract_filename";
constexpr std::string_view CONTENT_KEY = "contract_content_base64";

constexpr PdfUploadMessages CONTRACT_UPLOAD_MESSAGES = {
    .invalid_filename = "Bitte einen Arbeitsvertrag mit gültigem Dateinamen auswählen.",
    .not_pdf_name = "Arbeitsverträge können nur als PDF gespeichert werden.",
    .unreadable = "Der Arbeitsvertrag konnte nicht gelesen werden.",
    .too_large = "Der Arbeitsvertrag darf höchstens 10 MB groß sein.",
    .not_pdf_content = "Die ausgewählte Datei ist keine gültige PDF-Datei.",
};

boost::json::value member_or_null(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    return value ? *value : boost::json::value();
}

// True when the member is absent or its text is empty after trimming. A text that begins with
// anything but white space is decided on its first code point, so that a large upload is not
// copied and decoded just to learn that it was sent.
bool member_is_blank(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    if (value == nullptr) return true;
    if (!value->is_string()) return trim_unicode(value_to_text(*value)).empty();
    const std::string_view text = value->get_string();
    if (!trim_unicode(first_code_points(text, 1)).empty()) return false;
    return trim_unicode(text).empty();
}

}  // namespace

bool contract_was_sent(const boost::json::object& payload) {
    return !member_is_blank(payload, FILENAME_KEY) || !member_is_blank(payload, CONTENT_KEY);
}

EmployeeContract employee_contract_from_payload(const boost::json::object& payload) {
    // Decided on the name as sent, so that a bare folder path counts as a file without a valid
    // name rather than as no upload at all.
    if (!contract_was_sent(payload)) return {};
    // The shared upload check reads "filename" and "content_base64".
    const boost::json::object upload = {{"filename", member_or_null(payload, FILENAME_KEY)},
                                        {"content_base64", member_or_null(payload, CONTENT_KEY)}};
    UploadedPdf pdf = read_pdf_upload(upload, CONTRACT_UPLOAD_MESSAGES);
    std::string sha256 = sha256_hex(pdf.content);
    return {std::move(pdf.filename), std::string(PDF_MIME_TYPE), std::move(pdf.content),
            std::move(sha256)};
}

}  // namespace kontavia
