// SQL pieces for the invoice views, shared by the invoice list, the journal and the partner
// totals so that all of them compute the payment state and the relations the same way. Each payment entry books its
// amount once on the debit side; the paid amount of an invoice is the sum of the debit amounts
// of its payment entries. Constant text only.
#pragma once

namespace kontavia::invoice_view_sql {

// A common table expression "payment_totals" with invoice_id, payment_count, paid_cents and
// paid_at (the latest payment date) per invoice that has payments.
inline constexpr const char* PAYMENT_TOTALS_CTE = R"sql(
WITH payment_totals AS (
    SELECT e.invoice_id AS invoice_id, COUNT(DISTINCT e.id) AS payment_count,
           SUM(l.debit_cents) AS paid_cents, MAX(e.entry_date) AS paid_at
    FROM journal_lines l JOIN journal_entries e ON e.id = l.journal_entry_id
    WHERE e.entry_kind = 'payment'
    GROUP BY e.invoice_id)
)sql";

// Columns paid_cents, remaining_cents and payment_count for an invoice "i" joined with its
// totals "t", followed by the state expression (no alias): 'open', 'partial' or 'paid'.
inline constexpr const char* PAYMENT_COLUMNS_AND_STATE = R"sql(
       COALESCE(t.paid_cents, 0) AS paid_cents,
       i.gross_cents - COALESCE(t.paid_cents, 0) AS remaining_cents,
       COALESCE(t.payment_count, 0) AS payment_count,
       CASE WHEN COALESCE(t.paid_cents, 0) = 0 THEN 'open'
            WHEN t.paid_cents < i.gross_cents THEN 'partial' ELSE 'paid' END)sql";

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

}  // namespace kontavia::invoice_view_sql
