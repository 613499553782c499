// TaxStore: the figures for the tax office and the tax adviser, read live from the journal: the
// VAT return of a month or quarter and the DATEV export of a span of days. The rules live in the
// pure tax/ area; this store reads the sums in a fixed few statements (never one per row). A
// cheap view over the database owner; as safe for concurrent use as the owner.
//
//   TaxStore tax(repository);
//   VatReturn figures = tax.vat_return(read_vat_period("2027-01"), settings);
#pragma once

#include "kontavia/storage/repository.h"
#include "kontavia/tax/tax_settings.h"
#include "kontavia/tax/vat_return.h"

namespace kontavia {

class TaxStore {
  public:
    explicit TaxStore(AccountingRepository& database) : database_(database) {}

    // The return of `period` with the basis, interval and extension of `settings`: one statement
    // for the period's sums per account and tax case (with the cash basis one more for the
    // payments of outgoing invoices), and for the last return of a monthly filer with the
    // extension the same for last year's prepayments. All in one read transaction.
    VatReturn vat_return(const VatPeriod& period, const TaxSettings& settings) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
