// BwaStore: the BWA (monthly management report) of one year, read live from the journal, and its
// PDF. The classification and the arithmetic are in reports/bwa.h, the layout in pdf/bwa_pdf.h;
// this store reads the month sums in one statement and the user's logo for the PDF. A cheap view
// over the database owner; as safe for concurrent use as the owner.
//
//   BwaStore bwa(repository);
//   BwaReport report = bwa.business_management_report(2025);
//   StoredPdf pdf = bwa.business_management_report_pdf(2025, {user_id, "Muster GmbH", true});
#pragma once

#include <cstdint>
#include <string>

#include "kontavia/reports/bwa.h"
#include "kontavia/storage/records.h"
#include "kontavia/storage/repository.h"

namespace kontavia {

// The requesting user as the BWA PDF needs it.
struct BwaPdfUser {
    std::string id;
    std::string company_name;
    bool logo_available = false;
};

class BwaStore {
  public:
    explicit BwaStore(AccountingRepository& database) : database_(database) {}

    // The report of `year`: one statement over the year's journal lines of revenue and expense
    // accounts. Throws AccountingError "Das Geschäftsjahr liegt außerhalb des zulässigen
    // Bereichs." outside 2000 to the current local year + 1.
    BwaReport business_management_report(std::int64_t year) const;

    // The report of `year` as "BWA-<year>.pdf", with the user's company name and logo (the badge
    // when the user has none); created on the local date of the clock.
    StoredPdf business_management_report_pdf(std::int64_t year, const BwaPdfUser& user) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
