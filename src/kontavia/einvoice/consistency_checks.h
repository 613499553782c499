// The EN 16931 sums that matter for booking an e-invoice, checked on the record as it was read:
//
//   BR-CO-10  sum of the line net amounts = line total
//   BR-CO-13  tax basis = line total - allowances + charges
//   BR-CO-14  tax total = sum of the tax amounts of the breakdown
//   BR-CO-15  grand total = tax basis + tax total
//   BR-CO-16  amount due = grand total - prepaid + rounding
//   BR-CO-17  tax of each breakdown line = basis × rate, rounded to cents (halves away from zero)
//
// A sum is checked only when the invoice states the total it is compared with (for BR-CO-14: a
// tax breakdown); absent parts of a sum (allowances, prepaid amount, ...) count as zero. Each
// broken sum gives one warning with its rule id and a German text naming both amounts; the
// invoice is never refused for it. The comparison is exact to the cent, because the booking is:
// the EN 16931 validation artefacts tolerate one currency unit in BR-CO-17, this check does not.
//
//   std::vector<ConsistencyWarning> warnings = check_e_invoice(invoice);
//
// Pure and thread-safe.
#pragma once

#include <vector>

#include "kontavia/einvoice/e_invoice.h"

namespace kontavia::einvoice {

[[nodiscard]] std::vector<ConsistencyWarning> check_e_invoice(const EInvoice& invoice);

}  // namespace kontavia::einvoice
