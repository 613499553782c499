#include "kontavia/storage/tax_store.h"

#include <map>
#include <string>
#include <vector>

namespace kontavia {
namespace {

// The period's sums per month, account and tax case of the lines the VAT return reads: revenue
// accounts, the tax accounts and the § 13b purchase accounts. Opening balances are no
// turnover. With ?3 = 1 (cash basis) the entries of outgoing invoices are left out: their
// payments count instead.
constexpr const char* ACCOUNT_SUMS_SQL = R"sql(
SELECT substr(e.entry_date, 1, 7) AS month, l.account_code, a.category, a.allowed_tax_rate,
       COALESCE(i.tax_treatment, '') AS tax_treatment,
       SUM(l.credit_cents) - SUM(l.debit_cents) AS amount
FROM journal_entries e
JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
LEFT JOIN invoices i ON i.id = e.invoice_id
WHERE e.entry_date BETWEEN ?1 AND ?2
  AND e.entry_kind <> 'opening_balance'
  AND (a.category = 'REVENUE'
       OR l.account_code IN ('1571', '1576', '1577', '1588', '1771', '1776', '1787', '3123', '3125'))
  AND (?3 = 0 OR COALESCE(i.invoice_type, '') <> 'outgoing')
GROUP BY month, l.account_code, a.category, a.allowed_tax_rate, tax_treatment)sql";

// Each payment of an outgoing invoice in the period with each rate of the invoice: what the
// cash basis shares out. The payment is what the receivable line of its entry settles.
constexpr const char* CASH_RECEIPTS_SQL = R"sql(
SELECT substr(e.entry_date, 1, 7) AS month, i.tax_treatment, b.tax_rate, b.net_cents, b.tax_cents,
       i.gross_cents,
       (SELECT COALESCE(SUM(l.credit_cents) - SUM(l.debit_cents), 0) FROM journal_lines l
        WHERE l.journal_entry_id = e.id AND l.account_code = '1400') AS paid
FROM journal_entries e
JOIN invoices i ON i.id = e.invoice_id
JOIN invoice_tax_breakdown b ON b.invoice_id = i.id
WHERE e.entry_kind = 'payment' AND e.entry_date BETWEEN ?1 AND ?2
  AND i.invoice_type = 'outgoing' AND i.document_kind = 'invoice')sql";

using MonthSums = std::map<std::string, std::vector<VatAccountSum>>;

void read_account_sums(SQLite::Database& db, const CalendarDate& from, const CalendarDate& to,
                       bool cash, MonthSums& months) {
    SQLite::Statement query(db, ACCOUNT_SUMS_SQL);
    query.bind(1, format_iso_date(from));
    query.bind(2, format_iso_date(to));
    query.bind(3, cash ? 1 : 0);
    while (query.executeStep()) {
        VatAccountSum sum;
        sum.account_code = query.getColumn(1).getString();
        sum.category = query.getColumn(2).getString();
        if (!query.getColumn(3).isNull()) sum.allowed_tax_rate = query.getColumn(3).getInt();
        sum.tax_treatment = query.getColumn(4).getString();
        sum.credit_minus_debit_cents = query.getColumn(5).getInt64();
        months[query.getColumn(0).getString()].push_back(std::move(sum));
    }
}

void read_cash_receipts(SQLite::Database& db, const CalendarDate& from, const CalendarDate& to,
                        MonthSums& months) {
    SQLite::Statement query(db, CASH_RECEIPTS_SQL);
    query.bind(1, format_iso_date(from));
    query.bind(2, format_iso_date(to));
    std::map<std::string, std::vector<CashReceipt>> receipts;
    while (query.executeStep()) {
        receipts[query.getColumn(0).getString()].push_back(
            CashReceipt{query.getColumn(1).getString(), query.getColumn(2).getInt(),
                        query.getColumn(3).getInt64(), query.getColumn(4).getInt64(),
                        query.getColumn(5).getInt64(), query.getColumn(6).getInt64()});
    }
    for (const auto& [month, rows] : receipts) {
        for (VatAccountSum& sum : cash_basis_sums(rows)) months[month].push_back(std::move(sum));
    }
}

MonthSums read_month_sums(SQLite::Database& db, const CalendarDate& from, const CalendarDate& to,
                          VatBasis basis) {
    MonthSums months;
    const bool cash = basis == VatBasis::CASH;
    read_account_sums(db, from, to, cash, months);
    if (cash) read_cash_receipts(db, from, to, months);
    return months;
}

// Last year's prepayments: the sum of each period's Kz 83 before Kz 39, by the interval filed.
std::int64_t previous_year_prepayments(const MonthSums& months, VatReturnInterval interval) {
    std::map<int, std::vector<VatAccountSum>> periods;
    for (const auto& [month, sums] : months) {
        const int number = std::stoi(month.substr(5, 2));
        const int key = interval == VatReturnInterval::QUARTERLY ? (number + 2) / 3 : number;
        auto& target = periods[key];
        target.insert(target.end(), sums.begin(), sums.end());
    }
    std::int64_t total = 0;
    for (const auto& [key, sums] : periods) total += vat_prepayment_cents(sums);
    return total;
}

}  // namespace

VatReturn TaxStore::vat_return(const VatPeriod& period, const TaxSettings& settings) const {
    Connection db = database_.connect();
    SQLite::Transaction transaction(db);
    VatReturnInput input;
    input.period = period;
    input.basis = settings.vat_basis;
    input.permanent_extension = settings.vat_permanent_extension;
    for (auto& [month, sums] : read_month_sums(db, period.from, period.to, settings.vat_basis)) {
        input.sums.insert(input.sums.end(), std::make_move_iterator(sums.begin()),
                          std::make_move_iterator(sums.end()));
    }
    if (settings.vat_permanent_extension && period.last_of_year() &&
        period.interval == VatReturnInterval::MONTHLY) {
        const int last_year = period.year - 1;
        const MonthSums previous = read_month_sums(db, {last_year, 1, 1}, {last_year, 12, 31},
                                                   settings.vat_basis);
        input.previous_year_prepayments_cents =
            previous_year_prepayments(previous, VatReturnInterval::MONTHLY);
    }
    transaction.commit();
    return compute_vat_return(input);
}

}  // namespace kontavia
