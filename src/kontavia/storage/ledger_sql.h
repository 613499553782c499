// The constant SQL of the ledger views: the invoice list, the journal, the account totals of the
// trial balance and the profit and loss, and the monthly results of the dashboard. The pieces
// for the payment state and the invoice relations are shared, so that every view computes them
// the same way. The texts are also what the ledger benchmark hands to the sqlite3 CLI. Each payment
// entry books its amount once on the debit side; the paid amount of an invoice is the sum of the
// debit amounts of its payment entries. Constant text only.
#pragma once

#include <string>

namespace kontavia::ledger_sql {

// A common table expression "payment_totals" with invoice_id, payment_count, paid_cents,
// paid_at (the latest payment date) and credited_cents (the gross of the credit notes that
// correct it) per invoice that has payments or credit notes.
inline constexpr const char* PAYMENT_TOTALS_CTE = R"sql(
WITH payment_totals AS (
    SELECT invoice_id, SUM(payment_count) AS payment_count, SUM(paid_cents) AS paid_cents,
           MAX(paid_at) AS paid_at, SUM(credited_cents) AS credited_cents
    FROM (
        SELECT e.invoice_id AS invoice_id, COUNT(DISTINCT e.id) AS payment_count,
               SUM(l.debit_cents) AS paid_cents, MAX(e.entry_date) AS paid_at,
               0 AS credited_cents
        FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id
        WHERE e.entry_kind = 'payment'
        GROUP BY e.invoice_id
        UNION ALL
        SELECT c.corrects_invoice_id, 0, 0, NULL, SUM(c.gross_cents)
        FROM invoices c
        WHERE c.document_kind = 'credit_note' AND c.corrects_invoice_id IS NOT NULL
        GROUP BY c.corrects_invoice_id)
    GROUP BY invoice_id)
)sql";

// Columns paid_cents, remaining_cents and payment_count for an invoice "i" joined with its
// totals "t", followed by the state expression (no alias): 'open', 'partial' or 'paid', NULL for a
// row without an invoice (a free booking in the journal). The
// open amount is the gross less payments and credit notes; a credit note itself is settled
// against the invoice it corrects, so nothing of it is open.
inline constexpr const char* PAYMENT_COLUMNS_AND_STATE = R"sql(
       COALESCE(t.paid_cents, 0) AS paid_cents,
       CASE WHEN i.document_kind = 'credit_note' THEN 0
            ELSE i.gross_cents - COALESCE(t.paid_cents, 0) - COALESCE(t.credited_cents, 0)
       END AS remaining_cents,
       COALESCE(t.payment_count, 0) AS payment_count,
       CASE WHEN i.id IS NULL THEN NULL
            WHEN i.document_kind = 'credit_note' THEN 'paid'
            WHEN COALESCE(t.paid_cents, 0) + COALESCE(t.credited_cents, 0) = 0 THEN 'open'
            WHEN COALESCE(t.paid_cents, 0) + COALESCE(t.credited_cents, 0) < i.gross_cents
                THEN 'partial'
            ELSE 'paid' END)sql";

// The partner, project and uploaded document of an invoice "i", as p, pr and d.
inline constexpr const char* INVOICE_RELATION_JOINS = R"sql(
LEFT JOIN partners p ON p.id = i.partner_id
LEFT JOIN projects pr ON pr.id = i.project_id
LEFT JOIN invoice_documents d ON d.invoice_id = i.id
)sql";

// The columns of those relations: partner_number, partner_type, project_number, project_name,
// document_id, document_filename.
inline constexpr const char* INVOICE_RELATION_COLUMNS = R"sql(
       p.partner_number, p.partner_type, pr.project_number, pr.name AS project_name,
       d.id AS document_id, d.filename AS document_filename,)sql";

// The invoice list: every invoice once, with its account, partner, project, document, creator
// and payment totals.
inline const std::string& invoice_list() {
    static const std::string query = std::string(PAYMENT_TOTALS_CTE) + R"sql(
SELECT i.id, i.invoice_type, i.invoice_number, i.invoice_date, i.partner_name, i.partner_id,
       i.project_id, i.counter_account_code, i.net_cents, i.tax_rate, i.tax_cents,
       i.gross_cents, i.description, i.generated_pdf_filename,
       i.generated_pdf_content IS NOT NULL AS generated_pdf_available,
       i.created_by_user_id, i.created_at, a.name AS counter_account_name,)sql" +
                                     INVOICE_RELATION_COLUMNS + R"sql(
       u.first_name || ' ' || u.last_name AS created_by_name,)sql" +
                                     PAYMENT_COLUMNS_AND_STATE +
                                     R"sql( AS status,
       t.paid_at, i.document_kind, i.corrects_invoice_id, i.tax_treatment, i.exemption_reason,
       i.delivery_date, i.service_period_start, i.service_period_end, i.due_date,
       i.payment_terms_days, i.cash_discount_percent, i.cash_discount_days, i.buyer_reference,
       i.notes, COALESCE(t.credited_cents, 0) AS credited_cents
FROM invoices i
LEFT JOIN accounts a ON a.code = i.counter_account_code)sql" +
                                     INVOICE_RELATION_JOINS + R"sql(
LEFT JOIN users u ON u.id = i.created_by_user_id
LEFT JOIN payment_totals t ON t.invoice_id = i.id
ORDER BY i.invoice_date DESC, i.created_at DESC)sql";
    return query;
}

// Every invoice position in position order, and every tax breakdown group (19, 7, 0 %).
inline constexpr const char* INVOICE_ITEMS = R"sql(
SELECT invoice_id, position_number, description, quantity, unit, unit_price, tax_rate,
       counter_account_code, net_cents, corrects_position_number
FROM invoice_items ORDER BY invoice_id, position_number)sql";
inline constexpr const char* INVOICE_TAX_BREAKDOWN = R"sql(
SELECT invoice_id, tax_rate, tax_category, net_cents, tax_cents
FROM invoice_tax_breakdown ORDER BY invoice_id, tax_rate DESC, tax_category)sql";

// Every journal entry with its invoice, the invoice's relations and payment state, and the
// entry's creator: newest date first, payments before invoice entries of a date, newest creation.
inline const std::string& journal_entries() {
    static const std::string query = std::string(PAYMENT_TOTALS_CTE) + R"sql(
SELECT e.id, e.invoice_id, e.entry_kind, e.entry_date, e.reference, e.description,
       e.created_by_user_id, e.created_at,
       i.invoice_type, i.partner_name, i.partner_id, i.project_id, i.gross_cents,
       i.generated_pdf_filename, i.generated_pdf_content IS NOT NULL AS generated_pdf_available,)sql" +
                                     INVOICE_RELATION_COLUMNS + R"sql(
       u.first_name || ' ' || u.last_name AS created_by_name,)sql" +
                                     PAYMENT_COLUMNS_AND_STATE +
                                     R"sql( AS invoice_status,
       t.paid_at
FROM journal_entries e
LEFT JOIN invoices i ON i.id = e.invoice_id)sql" +
                                     INVOICE_RELATION_JOINS + R"sql(
LEFT JOIN users u ON u.id = e.created_by_user_id
LEFT JOIN payment_totals t ON t.invoice_id = i.id
ORDER BY e.entry_date DESC, CASE e.entry_kind WHEN 'payment' THEN 0 ELSE 1 END,
         e.created_at DESC)sql";
    return query;
}

// All journal lines with their account names, in line order.
inline constexpr const char* JOURNAL_LINES = R"sql(
SELECT l.journal_entry_id, l.account_code, a.name AS account_name, l.debit_cents,
       l.credit_cents, l.description
FROM journal_lines l LEFT JOIN accounts a ON a.code = l.account_code
ORDER BY l.id)sql";

// Debit and credit sums per booked account, in code order. The lines are summed in one pass over
// the covering index idx_journal_lines_account_amounts, which holds them in account order, and
// the few accounts are joined to the sums afterwards (led by the accounts, SQLite seeks into the
// index once per account instead).
inline constexpr const char* ACCOUNT_TOTALS = R"sql(
SELECT a.code, a.name, a.category, t.debit_cents, t.credit_cents
FROM (SELECT account_code, SUM(debit_cents) AS debit_cents, SUM(credit_cents) AS credit_cents
      FROM journal_lines GROUP BY account_code) AS t
JOIN accounts a ON a.code = t.account_code
ORDER BY a.code)sql";

// Sums and first and last entry date per booked revenue or expense account, revenue first; the
// accounts lead the join like in MONTHLY_RESULTS.
inline constexpr const char* RESULT_ACCOUNT_TOTALS = R"sql(
SELECT a.code, a.name, a.category, SUM(l.debit_cents), SUM(l.credit_cents),
       MIN(e.entry_date), MAX(e.entry_date)
FROM accounts a
CROSS JOIN journal_lines l ON l.account_code = a.code
JOIN journal_entries e ON e.id = l.journal_entry_id
WHERE a.category IN ('REVENUE', 'EXPENSE')
GROUP BY a.code
ORDER BY CASE a.category WHEN 'REVENUE' THEN 0 ELSE 1 END, a.code)sql";

// Debit and credit sums per month key and category of the revenue and expense lines whose
// entry month lies between ?1 and ?2 ("YYYY-MM"). CROSS JOIN keeps the accounts first, so only
// the lines of revenue and expense accounts are read (through idx_journal_lines_account).
inline constexpr const char* MONTHLY_RESULTS = R"sql(
SELECT substr(e.entry_date, 1, 7) AS month_key, a.category, SUM(l.debit_cents),
       SUM(l.credit_cents)
FROM accounts a
CROSS JOIN journal_lines l ON l.account_code = a.code
JOIN journal_entries e ON e.id = l.journal_entry_id
WHERE a.category IN ('REVENUE', 'EXPENSE') AND substr(e.entry_date, 1, 7) BETWEEN ?1 AND ?2
GROUP BY month_key, a.category)sql";

}  // namespace kontavia::ledger_sql
