/*
 * Turns the JSON payload of an upload into a file name and decoded PDF bytes, or throws at the
 * first check that fails. The name is reduced to its last path component and checked before any
 * Base64 is decoded, so a wrongly named upload costs no decoding. Size and signature are then
 * tested on the decoded bytes.
 */
#include "kontavia/documents/pdf_upload.h"

#include <optional>

#include "kontavia/core/base64.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {
namespace {

constexpr std::string_view PDF_SIGNATURE = "%PDF-";
constexpr std::string_view PDF_EXTENSION = ".pdf";

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_base64_symbol(char c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

// The Base64 text of the payload, trimmed. Text that begins and ends with a Base64 symbol has
// nothing to trim and is decoded where it lies, without a copy of the upload.
std::optional<std::string> decoded_content(const boost::json::object& payload) {
    const auto* member = payload.if_contains("content_base64");
    if (member != nullptr && member->is_string()) {
        const std::string_view text = member->get_string();
        // Looking at both ends is enough here: a bad character further inside is left to the
        // strict decoder.
        if (!text.empty() && is_base64_symbol(text.front()) && is_base64_symbol(text.back())) {
            return decode_base64_strict(text);
        }
    }
    return decode_base64_strict(trim_unicode(read_text(payload, "content_base64")));
}

bool has_pdf_extension(std::string_view name) {
    // The length test comes first because the subtraction in the next line would wrap around for a
    // name shorter than four characters.
    return name.size() >= PDF_EXTENSION.size() &&
           to_lower_ascii(name.substr(name.size() - PDF_EXTENSION.size())) == PDF_EXTENSION;
}

}  // namespace

std::string last_path_component(std::string_view filename) {
    const std::string trimmed = trim_unicode(filename);
    std::string_view name = trimmed;
    const auto separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    // Runs after the folders are gone, so it catches a drive letter with no separator behind it:
    // "C:R.pdf" becomes "R.pdf".
    if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') name.remove_prefix(2);
    return std::string(name);
}

bool starts_like_pdf(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size() && is_ascii_space(bytes[start])) ++start;
    // For empty or all-blank input start equals the size; substr then gives an empty view and the
    // answer is false.
    return bytes.substr(start).starts_with(PDF_SIGNATURE);
}

UploadedPdf read_pdf_upload(const boost::json::object& payload, const PdfUploadMessages& messages) {
    UploadedPdf upload;
    upload.filename = last_path_component(read_text(payload, "filename"));
    if (upload.filename.empty() || code_point_count(upload.filename) > MAX_UPLOAD_FILENAME_LENGTH) {
        throw AccountingError(std::string(messages.invalid_filename));
    }
    if (!has_pdf_extension(upload.filename)) {
        throw AccountingError(std::string(messages.not_pdf_name));
    }
    auto content = decoded_content(payload);
    if (!content) throw AccountingError(std::string(messages.unreadable));
    // Empty content shares the message of the size limit; exactly MAX_PDF_BYTES still passes.
    if (content->empty() || content->size() > MAX_PDF_BYTES) {
        throw AccountingError(std::string(messages.too_large));
    }
    if (!starts_like_pdf(*content)) throw AccountingError(std::string(messages.not_pdf_content));
    upload.content = std::move(*content);
    return upload;
}

}  // namespace kontavia
