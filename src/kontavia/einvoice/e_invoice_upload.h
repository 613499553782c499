// The body of an e-invoice upload, read once at the route boundary: {filename, content_base64}
// with a file name ending in ".xml" and the XML as strict Base64. Checks, in this order, each
// failing with AccountingError and its German message:
//   1. the name (its last path component) is empty or longer than 240 characters
//   2. it does not end with ".xml" (any letter case)
//   3. the content is not strict Base64
//   4. the content is empty or larger than MAX_XML_BYTES
// Whether the bytes are an e-invoice is decided by read_e_invoice afterwards.
//
//   EInvoiceUpload upload = read_e_invoice_upload(body);
//
// Pure and thread-safe.
#pragma once

#include <boost/json.hpp>
#include <string>

namespace kontavia::einvoice {

struct EInvoiceUpload {
    std::string filename;  // last path component, such as "RE-2025-17.xml"
    std::string xml;       // the decoded bytes, unchanged
};

[[nodiscard]] EInvoiceUpload read_e_invoice_upload(const boost::json::object& body);

}  // namespace kontavia::einvoice
