// The statements of the tax store that read the journal for the VAT return and the DATEV export,
// as constants shared with the benchmark that runs them through the sqlite3 shell. Immutable;
// thread-safe.
#pragma once

namespace kontavia::tax_sql {

// The period's sums per month, account and tax case of the lines the VAT return reads: revenue
// accounts, the tax accounts and the § 13b purchase accounts. Opening balances are no
// turnover. With ?3 = 1 (cash basis) the entries of outgoing invoices are left out: their
// payments count instead.
// The CROSS JOIN keeps SQLite on the date index: the period's entries first, then their lines,
// instead of every line of the tax accounts of all years.
inline constexpr const char* ACCOUNT_SUMS_SQL = R"sql(
SELECT substr(e.entry_date, 1, 7) AS month, l.account_code, a.category, a.allowed_tax_rate,
       COALESCE(i.tax_treatment, '') AS tax_treatment,
       SUM(l.credit_cents) - SUM(l.debit_cents) AS amount
FROM journal_entries e
CROSS JOIN journal_lines l ON l.journal_entry_id = e.id
JOIN accounts a ON a.code = l.account_code
LEFT JOIN invoices i ON i.id = e.invoice_id
WHERE e.entry_date BETWEEN ?1 AND ?2
  AND e.entry_kind <> 'opening_balance'
  AND (a.category = 'REVENUE'
       OR l.account_code IN ('1571', '1576', '1577', '1588', '1771', '1776', '1787', '3123', '3125'))
  AND (?3 = 0 OR COALESCE(i.invoice_type, '') <> 'outgoing')
GROUP BY month, l.account_code, a.category, a.allowed_tax_rate, tax_treatment)sql";

// Each payment of an outgoing invoice in the period with each rate of the invoice: what the
// cash basis shares out. The payment is the money its entry brings onto the cash and bank
// accounts (1000–1299, 1360), so a Skonto, which settles the receivable without money, counts
// nothing.
inline constexpr const char* CASH_RECEIPTS_SQL = R"sql(
SELECT substr(e.entry_date, 1, 7) AS month, i.tax_treatment, b.tax_rate, b.net_cents, b.tax_cents,
       i.gross_cents,
       (SELECT COALESCE(SUM(l.debit_cents) - SUM(l.credit_cents), 0) FROM journal_lines l
        WHERE l.journal_entry_id = e.id AND length(l.account_code) = 4
          AND (l.account_code BETWEEN '1000' AND '1299' OR l.account_code = '1360')) AS paid
FROM journal_entries e
JOIN invoices i ON i.id = e.invoice_id
JOIN invoice_tax_breakdown b ON b.invoice_id = i.id
WHERE e.entry_kind = 'payment' AND e.entry_date BETWEEN ?1 AND ?2
  AND i.invoice_type = 'outgoing' AND i.document_kind = 'invoice')sql";

// The journal lines of the days with their entry, account and invoice, in entry order.
inline constexpr const char* DATEV_LINES_SQL = R"sql(
SELECT e.id, e.entry_date, e.reference, e.description, i.invoice_number, i.invoice_type,
       i.partner_id, COALESCE(i.delivery_date, i.service_period_end), l.account_code,
       l.debit_cents, l.credit_cents, a.allowed_tax_rate
FROM journal_entries e
CROSS JOIN journal_lines l ON l.journal_entry_id = e.id
LEFT JOIN accounts a ON a.code = l.account_code
LEFT JOIN invoices i ON i.id = e.invoice_id
WHERE e.entry_date BETWEEN ?1 AND ?2
ORDER BY e.entry_date, e.created_at, e.id, l.id)sql";

}  // namespace kontavia::tax_sql
