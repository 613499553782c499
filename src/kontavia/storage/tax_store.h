// TaxStore: the figures for the tax office and the tax adviser, read live from the journal: the
// VAT return of a month or quarter and the DATEV export of a span of days. The rules live in the
// pure tax/ area; this store reads the sums in a fixed few statements (never one per row). A
// cheap view over the database owner; as safe for concurrent use as the owner.
//
//   TaxStore tax(repository);
//   VatReturn figures = tax.vat_return(read_vat_period("2027-01"), settings);
#pragma once

#include <string>
#include <vector>

#include "kontavia/storage/repository.h"
#include "kontavia/tax/audit_export.h"
#include "kontavia/tax/datev_export.h"
#include "kontavia/tax/tax_settings.h"
#include "kontavia/tax/vat_return.h"

namespace kontavia {

// A DATEV file with what the export had to say about it.
struct DatevExport {
    DatevFile file;
    std::vector<std::string> warnings;  // accounts outside SKR03
    std::int64_t line_count = 0;
    std::int64_t amount_cents = 0;      // the sum of the Umsatz column
};

class TaxStore {
  public:
    explicit TaxStore(AccountingRepository& database) : database_(database) {}

    // The return of `period` with the basis, interval and extension of `settings`: one statement
    // for the period's sums per account and tax case (with the cash basis one more for the
    // payments of outgoing invoices), and for the last return of a monthly filer with the
    // extension the same for last year's prepayments. All in one read transaction.
    VatReturn vat_return(const VatPeriod& period, const TaxSettings& settings) const;

    // The DATEV Buchungsstapel of the days `from` to `to` (one fiscal year): one statement for
    // the journal lines with their entries and invoices, one for the partners' ranks. The
    // consultant and client numbers come from `settings` (AccountingError "Bitte zuerst die
    // DATEV-Beraternummer und die DATEV-Mandantennummer im Profil hinterlegen." when missing).
    DatevExport datev_bookings(const CalendarDate& from, const CalendarDate& to,
                               const TaxSettings& settings, const std::string& exported_by) const;

    // The partners as DATEV Debitoren/Kreditoren: customers on their debtor account, suppliers
    // and service providers on their creditor account.
    DatevExport datev_partners(const TaxSettings& settings, const std::string& exported_by) const;

    // The audit export of `year` as a ZIP archive: journal, accounts, partners, invoices with
    // their positions, bank transactions and the stored documents with their SHA-256, one
    // statement each, in one read transaction.
    std::string audit_export(int year, const AuditSupplier& supplier) const;

    // The tables of the audit export of `year` as they are written (for the archive and its
    // tests).
    std::vector<AuditTable> audit_tables(int year) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
