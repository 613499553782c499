// EurStore: the cash-basis profit statement (EÜR) of a calendar year from the journal, the
// invoices its payments settle, the acquisition register and the GWG pools: five queries in one
// read transaction, whatever the size of the ledger. The computation is in tax/eur_statement.h. A
// cheap view over the database owner; as safe for concurrent use as the owner.
//
//   EurStatement statement = EurStore(repository).eur_statement(2026, false);
#pragma once

#include "kontavia/storage/repository.h"
#include "kontavia/tax/eur_statement.h"

namespace kontavia {

class EurStore {
  public:
    explicit EurStore(AccountingRepository& database) : database_(database) {}

    // The statement of `year` (2000 to 9999, checked by the caller) for a business that is a
    // § 19 UStG small business when `small_business` is set.
    [[nodiscard]] EurStatement eur_statement(int year, bool small_business) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
