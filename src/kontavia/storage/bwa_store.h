// BwaStore: the BWA (monthly management report) of one year, read live from the journal, and its
// PDF. The classification and the arithmetic are in reports/bwa.h, the layout in pdf/bwa_pdf.h;
// this store reads the month sums in one statement and the user's logo for the PDF. A cheap view
// over the database owner; as safe for concurrent use as the owner.
//
//   BwaStore bwa(repository);
//   BwaReport report = bwa.business_management_report("2025");
//   StoredPdf pdf = bwa.business_management_report_pdf("2025", {user_id, "Muster GmbH", true});
#pragma once

#include <string>
#include <string_view>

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

    // The report of `year` (a whole number from 2000 to next year, as text): one statement over
    // the year's journal lines of revenue and expense accounts. Throws AccountingError
    // "Bitte ein gültiges Geschäftsjahr angeben." or "Das Geschäftsjahr liegt außerhalb des
    // zulässigen Bereichs." for another year.
    BwaReport business_management_report(std::string_view year) const;

    // The report of `year` as "BWA-<year>.pdf", with the user's company name and logo (the badge
    // when the user has none); created on the local date of the clock.
    StoredPdf business_management_report_pdf(std::string_view year, const BwaPdfUser& user) const;

  private:
    AccountingRepository& database_;
};

}  // namespace kontavia
