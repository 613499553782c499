/*
 * Turns depreciation plans into proposed bookings and reads the request that picks some of them.
 * Both halves meet in the proposal id: depreciation_proposals writes it from source, source id and
 * year, and a request brings such ids back as plain texts. The reader checks only their form and
 * number and does not match them against the open proposals. No state is kept between calls, so
 * the caller supplies acquisitions, pools and booked sources each time.
 */
#include "kontavia/reports/depreciation_bookings.h"

#include <algorithm>
#include <optional>

#include "kontavia/assets/acquisition_rules.h"
#include "kontavia/assets/depreciation.h"
#include "kontavia/core/errors.h"
#include "kontavia/reports/annual_closing_request.h"

namespace kontavia {
namespace {

// A proposal id is a source name, a UUID and a year: far below this.
constexpr std::size_t MAX_PROPOSAL_ID_BYTES = 200;

// Compares source and id but not the year, so `booked` must hold only entries for the year the
// proposals are made for.
bool is_booked(const std::vector<BookedDepreciationSource>& booked, std::string_view source,
               std::string_view source_id) {
    return std::any_of(booked.begin(), booked.end(), [&](const BookedDepreciationSource& entry) {
        return entry.source == source && entry.source_id == source_id;
    });
}

// The plan row of `year`, if the plan has one.
std::optional<DepreciationRow> row_of_year(const DepreciationPreview& plan, int year) {
    for (const DepreciationRow& row : plan.rows) {
        if (row.year == year) return row;
    }
    return std::nullopt;
}

std::string acquisition_text(const DepreciationAcquisition& acquisition, const DepreciationRow& row,
                             int year) {
    const std::string year_text = std::to_string(year);
    if (row.method == DepreciationMethod::gwg) {
        return "GWG-Sofortabschreibung " + year_text + ": " + acquisition.description;
    }
    // Every method other than gwg and degressive is labelled linear; for 2026 the text then starts
    // with "AfA 2026 (linear): ".
    const char* method = row.method == DepreciationMethod::degressive ? "degressiv" : "linear";
    return "AfA " + year_text + " (" + method + "): " + acquisition.description;
}

}  // namespace

std::string depreciation_proposal_id(std::string_view source, std::string_view source_id,
                                     int year) {
    std::string id(source);
    id.append(":").append(source_id).append(":").append(std::to_string(year));
    return id;
}

std::vector<DepreciationProposal> depreciation_proposals(
    int year, const std::vector<DepreciationAcquisition>& acquisitions,
    const std::vector<DepreciationPool>& pools,
    const std::vector<BookedDepreciationSource>& booked) {
    std::vector<DepreciationProposal> proposals;
    for (const DepreciationAcquisition& acquisition : acquisitions) {
        // Tested before the plan is built, so a source that is already booked costs no
        // calculation.
        if (is_booked(booked, ACQUISITION_SOURCE, acquisition.id)) continue;
        const std::optional<DepreciationPreview> plan = acquisition_plan(acquisition.figures);
        if (!plan) continue;
        const std::optional<DepreciationRow> row = row_of_year(*plan, year);
        // Rows without a positive amount are dropped, which keeps amount_cents above zero in the
        // proposal.
        if (!row || row->depreciation_cents <= 0) continue;
        // The method of this year's row picks the expense account: a gwg row goes to the write-off
        // account, any other to the account derived from the asset's code.
        const bool immediate = row->method == DepreciationMethod::gwg;
        proposals.push_back(
            {depreciation_proposal_id(ACQUISITION_SOURCE, acquisition.id, year),
             std::string(ACQUISITION_SOURCE), acquisition.id,
             std::string(immediate ? GWG_WRITE_OFF_EXPENSE_ACCOUNT
                                   : depreciation_expense_account(acquisition.asset_account_code)),
             acquisition.asset_account_code, row->depreciation_cents,
             acquisition_text(acquisition, *row, year)});
    }
    for (const DepreciationPool& pool : pools) {
        if (pool.total_cents <= 0 || is_booked(booked, GWG_POOL_SOURCE, pool.id)) continue;
        const std::optional<DepreciationRow> row =
            row_of_year(build_gwg_pool_preview(pool.total_cents, pool.fiscal_year), year);
        if (!row || row->depreciation_cents <= 0) continue;
        // The pool's own year counts as year 1: a pool of 2024 booked for 2026 gives 2026 - 2024 +
        // 1 = 3, hence "Jahr 3".
        proposals.push_back({depreciation_proposal_id(GWG_POOL_SOURCE, pool.id, year),
                             std::string(GWG_POOL_SOURCE), pool.id,
                             std::string(GWG_POOL_EXPENSE_ACCOUNT), std::string(GWG_POOL_ACCOUNT),
                             row->depreciation_cents,
                             "AfA " + std::to_string(year) + ": Sammelposten GWG " +
                                 std::to_string(pool.fiscal_year) + ", Jahr " +
                                 std::to_string(year - pool.fiscal_year + 1) + " von " +
                                 std::to_string(GWG_POOL_YEARS)});
    }
    return proposals;
}

DepreciationBookingRequest read_depreciation_booking_request(const boost::json::object& body,
                                                             std::string_view user_id) {
    DepreciationBookingRequest request;
    const boost::json::value* year = body.if_contains("year");
    // A missing year is handed on as JSON null, so read_fiscal_year decides on absent and
    // malformed values alike.
    request.year = read_fiscal_year(year == nullptr ? boost::json::value() : *year);
    const boost::json::value* ids = body.if_contains("proposal_ids");
    if (ids == nullptr || !ids->is_array() || ids->as_array().empty()) {
        throw AccountingError("Bitte mindestens einen Abschreibungsvorschlag auswählen.");
    }
    const boost::json::array& list = ids->as_array();
    // Counts the entries as sent, before duplicates are removed: 1001 copies of one id are
    // refused. The limit also bounds the search below to about 1000 × 999 / 2 = 499,500
    // comparisons.
    if (list.size() > MAX_DEPRECIATION_PROPOSALS_PER_REQUEST) {
        throw AccountingError(
            "Es können höchstens 1000 Abschreibungsvorschläge auf einmal gebucht werden.");
    }
    for (std::size_t index = 0; index < list.size(); ++index) {
        // The type test has to come first, because as_string throws an exception of its own on
        // other kinds of value. The length counts bytes, and the message numbers entries from 1.
        if (!list[index].is_string() || list[index].as_string().empty() ||
            list[index].as_string().size() > MAX_PROPOSAL_ID_BYTES) {
            throw AccountingError("Der Abschreibungsvorschlag " + std::to_string(index + 1) +
                                  " ist ungültig.");
        }
        std::string id(list[index].as_string());
        if (std::find(request.proposal_ids.begin(), request.proposal_ids.end(), id) ==
            request.proposal_ids.end()) {
            request.proposal_ids.push_back(std::move(id));
        }
    }
    request.created_by_user_id = std::string(user_id);
    return request;
}

}  // namespace kontavia
