// The reads of the cash-basis profit statement.
#include "kontavia/storage/eur_store.h"

#include <map>
#include <string>

namespace kontavia {
namespace {

// The lines of the entries of the year and of the first ten days of the next that may move
// money; the computation picks those that touch a cash or bank account. Invoice entries and
// opening balances never do.
constexpr const char* SELECT_LINES =
    "SELECT e.id, e.entry_kind, e.entry_date, e.reference, e.invoice_id, l.account_code, "
    "a.name, a.category, l.debit_cents, l.credit_cents "
    "FROM journal_entries e "
    "JOIN journal_lines l ON l.journal_entry_id = e.id "
    "JOIN accounts a ON a.code = l.account_code "
    "WHERE e.entry_date BETWEEN ?1 AND ?2 AND e.entry_kind IN ('payment', 'booking', 'reversal') "
    "ORDER BY e.entry_date, e.id, l.id";

// The invoices paid in the year, with their positions, then their tax per rate.
constexpr const char* PAID_INVOICES =
    "SELECT DISTINCT invoice_id FROM journal_entries "
    "WHERE entry_kind = 'payment' AND entry_date BETWEEN ?1 AND ?2";
// Built at run time because the subquery is spliced in; its ?1 and ?2 become parameters of the
// whole statement. Ordering by invoice and position keeps the items in the sequence of the
// invoice.
const std::string SELECT_INVOICE_ITEMS =
    std::string(
        "SELECT i.id, i.invoice_type, i.tax_treatment, i.gross_cents, "
        "it.counter_account_code, a.category, it.tax_rate, it.net_cents "
        "FROM invoices i "
        "JOIN invoice_items it ON it.invoice_id = i.id "
        "JOIN accounts a ON a.code = it.counter_account_code "
        "WHERE i.id IN (") +
    PAID_INVOICES + ") ORDER BY i.id, it.position_number";
// Shares the subquery with SELECT_INVOICE_ITEMS so that both choose the same invoices. The sum
// yields one row per invoice and rate even if the breakdown holds several.
const std::string SELECT_INVOICE_TAX =
    std::string(
        "SELECT invoice_id, tax_rate, SUM(tax_cents) FROM invoice_tax_breakdown "
        "WHERE invoice_id IN (") +
    PAID_INVOICES + ") GROUP BY invoice_id, tax_rate ORDER BY invoice_id, tax_rate";

// Acquisitions up to the year's end with the movable flag of their catalogue entry (immediate
// write-offs have none and are movable by law).
constexpr const char* SELECT_ACQUISITIONS =
    "SELECT a.description, a.depreciation_enabled, "
    "a.acquisition_costs_cents + a.ancillary_costs_cents, a.acquisition_date, a.gwg_immediate, "
    "a.depreciation_method, a.afa_useful_life_years, a.depreciation_rate_basis_points, "
    "COALESCE(f.movable, 1) "
    "FROM acquisitions a LEFT JOIN afa_assets f ON f.asset_key = a.afa_asset_key "
    "WHERE a.acquisition_date <= ?1 ORDER BY a.acquisition_date, a.rowid";

// The pools whose five years reach into the year.
constexpr const char* SELECT_POOLS =
    "SELECT p.fiscal_year, SUM(i.acquisition_costs_cents + i.ancillary_costs_cents) "
    "FROM gwg_pools p JOIN gwg_pool_items i ON i.pool_id = p.id "
    "WHERE p.fiscal_year BETWEEN ?1 AND ?2 GROUP BY p.id ORDER BY p.fiscal_year";

// Keeps NULL apart from a stored 0, which getInt alone would not, as SQLite converts NULL to 0.
std::optional<int> optional_int(const SQLite::Column& column) {
    if (column.isNull()) return std::nullopt;
    return column.getInt();
}

}  // namespace

// Loads everything the statement needs into EurInputs with five queries and leaves the computation
// to build_eur_statement, which receives only these inputs.
EurStatement EurStore::eur_statement(int year, bool small_business) const {
    EurInputs inputs;
    inputs.year = year;
    inputs.small_business = small_business;
    // The bounds are compared with the dates as text, which matches calendar order because ISO
    // dates put year, month and day in fixed positions.
    const std::string year_start = std::to_string(year) + "-01-01";
    const std::string year_end = std::to_string(year) + "-12-31";
    // For 2024 the journal lines are read up to 2025-01-10; the other queries stop at the end of
    // the year.
    const std::string next_year_tenth = format_iso_date({year + 1, 1, TEN_DAY_RULE_DAYS});

    Connection db = database_.connect();
    // Nothing is written here. The transaction makes all five queries see the same state, so a
    // booking stored in between cannot appear in the invoices but not in the lines.
    SQLite::Transaction transaction(db);
    {
        SQLite::Statement query(db, SELECT_LINES);
        query.bind(1, year_start);
        query.bind(2, next_year_tenth);
        while (query.executeStep()) {
            EurJournalLine line;
            line.entry_id = query.getColumn(0).getString();
            line.entry_kind = query.getColumn(1).getString();
            line.entry_date = query.getColumn(2).getString();
            line.reference = query.getColumn(3).getString();
            // Entries without an invoice keep the member at its default instead of receiving the
            // empty text that a NULL would be read as.
            if (!query.getColumn(4).isNull()) line.invoice_id = query.getColumn(4).getString();
            line.account_code = query.getColumn(5).getString();
            line.account_name = query.getColumn(6).getString();
            line.account_category = query.getColumn(7).getString();
            line.debit_cents = query.getColumn(8).getInt64();
            line.credit_cents = query.getColumn(9).getInt64();
            inputs.lines.push_back(std::move(line));
        }
    }
    // Maps an invoice id to its position in inputs.invoices. Positions stay valid while the vector
    // grows, whereas pointers or references to its elements would not.
    std::map<std::string, std::size_t> invoice_index;
    {
        SQLite::Statement query(db, SELECT_INVOICE_ITEMS);
        query.bind(1, year_start);
        query.bind(2, year_end);
        while (query.executeStep()) {
            const std::string id = query.getColumn(0).getString();
            // The query returns one row per item, so an invoice repeats. The current size is the
            // position the next invoice will get: the first id maps to 0, its further rows find
            // that 0 again, and the second id maps to 1. The header is therefore filled once,
            // while every row adds an item.
            auto [found, inserted] = invoice_index.emplace(id, inputs.invoices.size());
            if (inserted) {
                EurInvoice invoice;
                invoice.id = id;
                invoice.incoming = query.getColumn(1).getString() == "incoming";
                invoice.small_business = query.getColumn(2).getString() == "small_business";
                invoice.gross_cents = query.getColumn(3).getInt64();
                inputs.invoices.push_back(std::move(invoice));
            }
            inputs.invoices[found->second].items.push_back(
                {query.getColumn(4).getString(), query.getColumn(5).getString(),
                 query.getColumn(6).getInt(), query.getColumn(7).getInt64()});
        }
    }
    {
        SQLite::Statement query(db, SELECT_INVOICE_TAX);
        query.bind(1, year_start);
        query.bind(2, year_end);
        while (query.executeStep()) {
            const auto found = invoice_index.find(query.getColumn(0).getString());
            // An invoice enters the index only through an item row. Tax of an invoice that gave
            // none has nothing to attach to and is passed over.
            if (found == invoice_index.end()) continue;
            inputs.invoices[found->second].tax_by_rate.emplace_back(query.getColumn(1).getInt(),
                                                                    query.getColumn(2).getInt64());
        }
    }
    {
        // There is no lower bound on the date, since an asset bought years ago may still be
        // depreciating. The costs arrive as one sum of acquisition and ancillary costs.
        SQLite::Statement query(db, SELECT_ACQUISITIONS);
        query.bind(1, year_end);
        while (query.executeStep()) {
            EurAcquisition acquisition;
            acquisition.description = query.getColumn(0).getString();
            acquisition.figures.depreciation_enabled = query.getColumn(1).getInt() != 0;
            acquisition.figures.total_acquisition_costs_cents = query.getColumn(2).getInt64();
            acquisition.figures.acquisition_date = query.getColumn(3).getString();
            acquisition.figures.gwg_immediate = query.getColumn(4).getInt() != 0;
            acquisition.figures.depreciation_method = query.getColumn(5).getString();
            // Both the useful life and the rate may be NULL, and the computation is given that
            // absence rather than a zero.
            acquisition.figures.afa_useful_life_years = optional_int(query.getColumn(6));
            acquisition.figures.depreciation_rate_basis_points = optional_int(query.getColumn(7));
            acquisition.movable = query.getColumn(8).getInt() != 0;
            inputs.acquisitions.push_back(std::move(acquisition));
        }
    }
    {
        SQLite::Statement query(db, SELECT_POOLS);
        // With five pool years, the range for 2024 is 2020 to 2024: the pool of 2020 is in its
        // fifth year and the one of 2019 has run out.
        query.bind(1, year - GWG_POOL_YEARS + 1);
        query.bind(2, year);
        while (query.executeStep()) {
            // Each row is a whole pool with the total of its items; the inner join leaves out
            // pools without items.
            inputs.pools.push_back({query.getColumn(0).getInt(), query.getColumn(1).getInt64()});
        }
    }
    transaction.commit();
    return build_eur_statement(inputs);
}

}  // namespace kontavia
