// The partner, project and booking payload that an invoice resolves to before it is booked
// (AccountingRepository::_resolve_invoice_assignment). Plain value type; thread-compatible.
#pragma once

#include <boost/json.hpp>
#include <optional>

namespace kontavia {

struct InvoiceAssignment {
    // The partner record (id, partner_number, partner_type, name, email, phone, address,
    // created_at), nullopt when the invoice has no partner.
    std::optional<boost::json::object> partner;
    // The project record (id, partner_id, project_number, name, description, created_at).
    std::optional<boost::json::object> project;
    // The invoice payload with partner_name replaced by the partner's stored name.
    boost::json::object booking_payload;
};

}  // namespace kontavia
