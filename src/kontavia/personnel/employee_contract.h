// The employee directory's pure pieces: the employment types and the reading of an uploaded
// employment contract from a request. The directory's stored operations are in the personnel
// store (storage/personnel_store.h). Pure functions and constants; thread-safe.
//
//   EmployeeContract contract = employee_contract_from_payload(payload);
//   if (contract.present()) { ... contract.content holds the PDF's bytes ... }
#pragma once

#include <array>
#include <boost/json.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kontavia {

// The kinds of employment an employee may have, as stored in employees.employment_type.
inline constexpr std::array<std::string_view, 5> EMPLOYMENT_TYPES = {
    "mini_job", "full_time", "part_time", "apprentice", "contractor"};

// The contract columns of an employee row. The empty contract (no file name, no media type, no
// bytes, no hash) stands for "no contract stored".
struct EmployeeContract {
    std::string filename;
    std::string mime_type;
    std::optional<std::string> content;
    std::string sha256;

    bool present() const { return content.has_value(); }
};

// The contract of `contract_filename` and `contract_content_base64` in `payload`: the file name
// reduced to its last path component, the strictly Base64-decoded bytes (a PDF of 1 to
// MAX_PDF_BYTES bytes, "%PDF-" after leading ASCII white space, stored as received; checks of
// documents/pdf_upload.h) and their SHA-256. Both members empty give the empty contract; anything
// else that is no valid PDF contract throws AccountingError with the message the user sees.
EmployeeContract employee_contract_from_payload(const boost::json::object& payload);

// True when `payload` carries a contract upload (a non-empty trimmed file name or content).
bool contract_was_sent(const boost::json::object& payload);

}  // namespace kontavia
