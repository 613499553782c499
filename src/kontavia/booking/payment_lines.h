// The booking of a payment: its label, its two journal lines and the entry's description and
// reference. Pure and thread-safe.
//
//   PaymentBooking booking = payment_booking({true, "05-03-2025-0001", "Muster GmbH"}, "1200",
//                                            "Bank", 5000, 0, 0, 6900);
//   booking.reference;    // "Z1-05-03-2025-0001"
//   booking.description;  // "Teilzahlung Ausgangsrechnung – Muster GmbH"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/booking_proposal.h"

namespace kontavia {

// The invoice a payment settles, as far as its booking needs it.
struct PaidInvoice {
    bool incoming = false;
    std::string invoice_number;
    std::string partner_name;
};

struct PaymentBooking {
    std::string label;        // "Zahlung", "Teilzahlung" or "Restzahlung"
    std::string reference;    // "Z{payment number}-{invoice number}"
    std::string description;  // "{label} Eingangsrechnung – {partner}" / "... Ausgangsrechnung ..."
    // Incoming: payable debit, payment account credit; outgoing: payment account debit,
    // receivable credit.
    std::vector<BookingLine> lines;
};

// "Restzahlung" settles the rest after earlier payments, "Teilzahlung" leaves something open,
// "Zahlung" pays the whole amount at once.
[[nodiscard]] std::string payment_label(std::int64_t paid_before_cents,
                                        std::int64_t remaining_after_cents);

// The booking of a payment of `amount_cents` through `account_code` (named `account_name`) as
// the (`earlier_payments` + 1)-th payment of `invoice`, after `paid_before_cents` were paid,
// leaving `remaining_after_cents` open.
[[nodiscard]] PaymentBooking payment_booking(
    const PaidInvoice& invoice, std::string_view account_code, std::string_view account_name,
    std::int64_t amount_cents, std::int64_t earlier_payments, std::int64_t paid_before_cents,
    std::int64_t remaining_after_cents);

}  // namespace kontavia
