// The booking of a Skonto: the part of an invoice that its partner may deduct when paying within
// the Skonto period, with the tax correction of § 17 UStG. The deduction is split over the
// invoice's tax groups in proportion to their gross amounts, and within each group into net and
// tax in the group's proportion. Outgoing invoices: Gewährte Skonti and the output tax accounts
// on the debit side, the receivable on the credit side; incoming invoices: the payable on the
// debit side, Erhaltene Skonti and the input tax accounts on the credit side. Each rate has its
// own SKR03 Skonto account (8736/3736 at 19 %, 8731/3731 at 7 %, 8730/3730 without tax), since
// DATEV derives the tax of an automatic account from the account itself. Pure and thread-safe.
//
//   CashDiscountBooking booking = cash_discount_booking(
//       {false, "RE-1", "Muster GmbH"}, {{19, 100000, 19000}}, 2380);
//   booking.lines;  // 8736 debit 2000, 1776 debit 380, 1400 credit 2380
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/booking/booking_proposal.h"
#include "kontavia/booking/payment_lines.h"

namespace kontavia {

inline constexpr std::string_view GRANTED_CASH_DISCOUNT_ACCOUNT = "8736";   // Gewährte Skonti 19 %
inline constexpr std::string_view RECEIVED_CASH_DISCOUNT_ACCOUNT = "3736";  // Erhaltene Skonti 19 %

// The Skonto account of a tax group: granted (outgoing) or received (incoming) at `tax_rate`.
[[nodiscard]] std::string_view cash_discount_account(bool incoming, int tax_rate);

// One tax group of the invoice: rate, net and tax in cents.
struct CashDiscountGroup {
    int tax_rate = 0;
    std::int64_t net_cents = 0;
    std::int64_t tax_cents = 0;
};

struct CashDiscountBooking {
    std::string reference;    // "SK-{invoice number}"
    std::string description;  // "Skonto Ausgangsrechnung – {partner}"
    std::vector<BookingLine> lines;
    std::int64_t net_cents = 0;  // the part booked on the Skonto accounts
    std::int64_t tax_cents = 0;  // the tax correction
};

// The lines that book `discount_cents` (> 0, at most the invoice's gross) off `invoice`.
// `groups` are the invoice's tax groups (at least one, gross > 0).
[[nodiscard]] CashDiscountBooking cash_discount_booking(const PaidInvoice& invoice,
                                                        const std::vector<CashDiscountGroup>& groups,
                                                        std::int64_t discount_cents);

}  // namespace kontavia
