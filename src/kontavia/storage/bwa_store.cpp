/*
 * Builds the monthly report of one year from the journal and renders it as a PDF. The PDF path
 * calls the report path first, so both share its year check and its figures, then adds company
 * name and logo. Nothing is written.
 */
#include "kontavia/storage/bwa_store.h"

#include <vector>

#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include "kontavia/pdf/bwa_pdf.h"
#include "kontavia/reports/annual_closing_request.h"
#include "kontavia/storage/bwa_sql.h"
#include "kontavia/storage/users_store.h"

namespace kontavia {
namespace {

std::vector<BwaMonthRow> month_rows(SQLite::Database& db, int year) {
    const std::string year_text = std::to_string(year);
    SQLite::Statement query(db, bwa_sql::MONTH_SUMS);
    // For 2025 the bounds are "2025-01-01" and "2025-12-31". Comparing them as texts gives date
    // order because the year has four digits, which the caller's range check ensures.
    query.bind(1, year_text + "-01-01");
    query.bind(2, year_text + "-12-31");
    std::vector<BwaMonthRow> rows;
    while (query.executeStep()) {
        rows.push_back(BwaMonthRow{query.getColumn(0).getInt(), query.getColumn(1).getString(),
                                   query.getColumn(2).getString(), query.getColumn(3).getString(),
                                   query.getColumn(4).getInt64()});
    }
    return rows;
}

}  // namespace

BwaReport BwaStore::business_management_report(std::int64_t year) const {
    // Must precede the cast below: only a year within the range is sure to fit into an int.
    check_closing_year_range(year, local_year(database_.clock().now()));
    const int report_year = static_cast<int>(year);
    SQLite::Database db = database_.connect();
    return build_bwa_report(month_rows(db, report_year), report_year);
}

StoredPdf BwaStore::business_management_report_pdf(std::int64_t year,
                                                   const BwaPdfUser& user) const {
    const BwaReport report = business_management_report(year);
    BwaPdfProfile profile{user.company_name, ""};
    if (user.logo_available) {
        try {
            // Only a missing logo is tolerated, leaving `logo_content` empty; other failures end
            // the call.
            profile.logo_content = UsersStore(database_).get_user_logo(user.id).content;
        } catch (const InvoiceNotFoundError&) {
            // Removed since the session was read: the PDF shows the badge.
        }
    }
    return StoredPdf{bwa_pdf_filename(report.year),
                     generate_bwa_pdf(report, profile, local_date(database_.clock().now()))};
}

}  // namespace kontavia
