#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/storage/employees.h"

namespace kontavia {
namespace {

constexpr std::string_view PDF_SIGNATURE = "%PDF-";
constexpr std::string_view PDF_EXTENSION = ".pdf";
constexpr std::string_view ASCII_WHITE_SPACE = " \t\n\r\v\f";

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The last component of a Windows or Unix path: everything up to the last slash or backslash
// and a leading drive letter with its colon are dropped.
std::string last_path_component(std::string_view path) {
    const auto separator = path.find_last_of("/\\");
    if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
    if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') path.remove_prefix(2);
    return std::string(path);
}

bool has_pdf_extension(std::string_view filename) {
    return filename.size() >= PDF_EXTENSION.size() &&
           to_lower_ascii(filename.substr(filename.size() - PDF_EXTENSION.size())) == PDF_EXTENSION;
}

bool starts_like_pdf(std::string_view bytes) {
    const auto first = bytes.find_first_not_of(ASCII_WHITE_SPACE);
    return first != std::string_view::npos && bytes.substr(first).starts_with(PDF_SIGNATURE);
}

}  // namespace

bool contract_was_sent(const boost::json::object& payload) {
    return !trim_unicode(read_text(payload, "contract_filename")).empty() ||
           !trim_unicode(read_text(payload, "contract_content_base64")).empty();
}

EmployeeContract _employee_contract_from_payload(const boost::json::object& payload) {
    const std::string raw_filename = trim_unicode(read_text(payload, "contract_filename"));
    const std::string encoded = trim_unicode(read_text(payload, "contract_content_base64"));
    // Decided on the name as sent, so that a bare folder path counts as a file without a valid
    // name rather than as no upload at all.
    if (raw_filename.empty() && encoded.empty()) return {};

    std::string filename = last_path_component(raw_filename);
    if (filename.empty() || code_point_count(filename) > MAX_CONTRACT_FILENAME_LENGTH) {
        throw AccountingError("Bitte einen Arbeitsvertrag mit gültigem Dateinamen auswählen.");
    }
    if (!has_pdf_extension(filename)) {
        throw AccountingError("Arbeitsverträge können nur als PDF gespeichert werden.");
    }
    std::optional<std::string> content = decode_base64_strict(encoded);
    if (!content) throw AccountingError("Der Arbeitsvertrag konnte nicht gelesen werden.");
    if (content->empty() || content->size() > MAX_PDF_BYTES) {
        throw AccountingError("Der Arbeitsvertrag darf höchstens 10 MB groß sein.");
    }
    if (!starts_like_pdf(*content)) {
        throw AccountingError("Die ausgewählte Datei ist keine gültige PDF-Datei.");
    }
    std::string sha256 = sha256_hex(*content);
    return {std::move(filename), std::string(PDF_MIME_TYPE), std::move(content), std::move(sha256)};
}

}  // namespace kontavia
