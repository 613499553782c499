/*
 * Turns rows of the journal, the invoices and the master data into the input of the VAT
 * calculation, the DATEV files and the yearly audit tables. The methods of the store open their
 * own connection, and those that run several queries hold one transaction around them, so that all
 * results come from the same state of the database. Sums for the VAT return are first collected
 * per month, because the prepayments of the previous year are worked out period by period. Both
 * DATEV exports take their personal accounts from the same ranking of the partners. Tax settings
 * come from the caller.
 */
#include "kontavia/storage/tax_store.h"

#include "kontavia/storage/tax_sql.h"

#include <map>
#include <set>

#include "kontavia/booking/account_catalogue.h"
#include "kontavia/core/clock.h"
#include "kontavia/core/errors.h"
#include <string>
#include <vector>

namespace kontavia {
namespace {



using MonthSums = std::map<std::string, std::vector<VatAccountSum>>;

// Appends to `months` and leaves what is already there. The keys are texts such as "2024-03", so
// the map runs in order of time. Amounts are credit minus debit: revenue of 100.00 posted in
// credit arrives as 10000, input tax of 19.00 posted in debit as -1900.
void read_account_sums(SQLite::Database& db, const CalendarDate& from, const CalendarDate& to,
                       bool cash, MonthSums& months) {
    SQLite::Statement query(db, tax_sql::ACCOUNT_SUMS_SQL);
    query.bind(1, format_iso_date(from));
    query.bind(2, format_iso_date(to));
    // With 1 the query drops the entries of outgoing invoices, whose payments read_cash_receipts
    // adds instead. The flag and that second call must go together, otherwise this turnover would
    // be counted twice or not at all.
    query.bind(3, cash ? 1 : 0);
    while (query.executeStep()) {
        VatAccountSum sum;
        sum.account_code = query.getColumn(1).getString();
        sum.category = query.getColumn(2).getString();
        // SQLite reads a NULL as the integer 0, which would make an account without a rate look
        // like one with a rate of 0; the member is therefore left unset.
        if (!query.getColumn(3).isNull()) sum.allowed_tax_rate = query.getColumn(3).getInt();
        sum.tax_treatment = query.getColumn(4).getString();
        sum.credit_minus_debit_cents = query.getColumn(5).getInt64();
        months[query.getColumn(0).getString()].push_back(std::move(sum));
    }
}

// A payment comes back once per tax rate of its invoice, and every one of these rows carries the
// full amount paid: 50.00 paid on an invoice with 19 % and 7 % gives two rows with 5000 each. The
// rows must not simply be added up; cash_basis_sums receives all rows of a month together and
// turns them into account sums.
void read_cash_receipts(SQLite::Database& db, const CalendarDate& from, const CalendarDate& to,
                        MonthSums& months) {
    SQLite::Statement query(db, tax_sql::CASH_RECEIPTS_SQL);
    query.bind(1, format_iso_date(from));
    query.bind(2, format_iso_date(to));
    std::map<std::string, std::vector<CashReceipt>> receipts;
    while (query.executeStep()) {
        // The values are positional: columns 1 to 6 of the query must keep the order of the
        // members. The last four are all 64-bit amounts (net, tax, gross, paid), so a swap would
        // still compile.
        receipts[query.getColumn(0).getString()].push_back(
            CashReceipt{query.getColumn(1).getString(), query.getColumn(2).getInt(),
                        query.getColumn(3).getInt64(), query.getColumn(4).getInt64(),
                        query.getColumn(5).getInt64(), query.getColumn(6).getInt64()});
    }
    for (const auto& [month, rows] : receipts) {
        // The results join the sums already read for the month; a month that has nothing but
        // payments gets its entry in the map here.
        for (VatAccountSum& sum : cash_basis_sums(rows)) months[month].push_back(std::move(sum));
    }
}

// Both days are inclusive, and months without any row are missing from the result. On the cash
// basis two queries run, so the caller holds a transaction around the call.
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
    // The sums of a period are gathered first and calculated once per period, since one return
    // covers all its months.
    std::map<int, std::vector<VatAccountSum>> periods;
    for (const auto& [month, sums] : months) {
        const int number = std::stoi(month.substr(5, 2));
        // Integer division gives the quarter: month 3 becomes 5 / 3 = 1, month 4 becomes 6 / 3 = 2
        // and month 12 becomes 14 / 3 = 4.
        const int key = interval == VatReturnInterval::QUARTERLY ? (number + 2) / 3 : number;
        auto& target = periods[key];
        target.insert(target.end(), sums.begin(), sums.end());
    }
    std::int64_t total = 0;
    for (const auto& [key, sums] : periods) total += vat_prepayment_cents(sums);
    return total;
}

constexpr const char* DATEV_NUMBERS_MISSING =
    "Bitte zuerst die DATEV-Beraternummer und die DATEV-Mandantennummer im Profil hinterlegen.";

// Every partner with its rank by creation time, then partner number: the stable base of its
// personal accounts, as partners are never deleted and neither value changes.
constexpr const char* PARTNER_RANKS_SQL = R"sql(
SELECT id, ROW_NUMBER() OVER (ORDER BY created_at, partner_number, id), partner_type, name,
       street, house_number, postal_code, city, country_code, vat_id, email, phone, iban, bic
FROM partners ORDER BY created_at, partner_number, id)sql";


// Ranks start at 1, so 0 remains free for an invoice whose partner is not found.
std::map<std::string, std::int64_t> partner_ranks(SQLite::Database& db) {
    SQLite::Statement query(db, PARTNER_RANKS_SQL);
    std::map<std::string, std::int64_t> ranks;
    while (query.executeStep()) ranks[query.getColumn(0).getString()] = query.getColumn(1).getInt64();
    return ranks;
}

// JJJJMMTTHHMMSSFFF of the clock's local time.
std::string datev_timestamp(TimePoint now) {
    const std::string local = local_timestamp(now);  // "YYYY-MM-DDTHH:MM:SS..."
    std::string digits;
    // The first 19 characters end with the seconds; a fraction or offset behind them would add
    // further digits. "2024-03-05T14:07:09" becomes "20240305140709", and the three zeros for the
    // milliseconds bring it to 17 digits.
    for (const char c : local.substr(0, 19)) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits + "000";
}

// Fills what both exports share and throws when either number is absent. The exports call it
// first, so a missing number stops them before a connection is opened.
DatevHeader datev_header(const TaxSettings& settings, const std::string& exported_by,
                         TimePoint now) {
    if (!settings.datev_consultant_number || !settings.datev_client_number) {
        throw AccountingError(DATEV_NUMBERS_MISSING);
    }
    DatevHeader header;
    header.consultant_number = *settings.datev_consultant_number;
    header.client_number = *settings.datev_client_number;
    header.created_at = datev_timestamp(now);
    header.exported_by = exported_by;
    return header;
}

}  // namespace

// Groups the journal lines into entries, lets datev_lines form the export lines from them and
// writes the file. The fiscal year in the header starts on 1 January of the year of `from`.
DatevExport TaxStore::datev_bookings(const CalendarDate& from, const CalendarDate& to,
                                     const TaxSettings& settings,
                                     const std::string& exported_by) const {
    DatevHeader header = datev_header(settings, exported_by, database_.clock().now());
    header.fiscal_year_start = {from.year, 1, 1};
    header.from = from;
    header.to = to;
    header.title = "Kontavia " + format_german_date(format_iso_date(from)) + "-" +
                   format_german_date(format_iso_date(to));

    Connection db = database_.connect();
    // Ranks and lines have to come from the same state: an invoice of a partner added between the
    // two queries would otherwise find no rank.
    SQLite::Transaction transaction(db);
    const auto ranks = partner_ranks(db);
    std::vector<DatevEntry> entries;
    // A set, so that an account used in many lines leads to one warning, and the warnings come out
    // sorted by account code.
    std::set<std::string> foreign_accounts;
    {
        SQLite::Statement query(db, tax_sql::DATEV_LINES_SQL);
        query.bind(1, format_iso_date(from));
        query.bind(2, format_iso_date(to));
        std::string current;
        while (query.executeStep()) {
            const std::string id = query.getColumn(0).getString();
            // A change of id starts a new entry. This relies on the query's ORDER BY, which keeps
            // the lines of an entry next to each other; without it an entry would be split.
            if (id != current) {
                current = id;
                DatevEntry entry;
                // A stored date that cannot be parsed falls back to the first day of the period.
                entry.date = parse_iso_date(query.getColumn(1).getString()).value_or(from);
                // The number is null when the entry has no invoice. The reference then serves as
                // document number, and the entry gets no personal account.
                const bool invoice = !query.getColumn(4).isNull();
                entry.document_number = invoice ? query.getColumn(4).getString()
                                                : query.getColumn(2).getString();
                entry.text = query.getColumn(3).getString();
                // The query supplies the delivery date or, without one, the end of the service
                // period.
                if (!query.getColumn(7).isNull()) {
                    entry.service_date = parse_iso_date(query.getColumn(7).getString());
                }
                if (invoice) {
                    const auto found = query.getColumn(6).isNull()
                                           ? ranks.end()
                                           : ranks.find(query.getColumn(6).getString());
                    // Rank 0 belongs to no partner, so an invoice without a known partner cannot
                    // land on the account of another one.
                    const std::int64_t rank = found == ranks.end() ? 0 : found->second;
                    entry.personal_account = query.getColumn(5).getString() == "outgoing"
                                                 ? datev_debtor_account(rank)
                                                 : datev_creditor_account(rank);
                }
                entries.push_back(std::move(entry));
            }
            DatevJournalLine line;
            line.account_code = query.getColumn(8).getString();
            line.debit_cents = query.getColumn(9).getInt64();
            line.credit_cents = query.getColumn(10).getInt64();
            if (!query.getColumn(11).isNull()) line.allowed_tax_rate = query.getColumn(11).getInt();
            // Lines on accounts outside the catalogue are exported all the same; the account is
            // only noted for a warning.
            if (find_catalogue_account(line.account_code) == nullptr) {
                foreign_accounts.insert(line.account_code);
            }
            entries.back().lines.push_back(std::move(line));
        }
    }
    transaction.commit();

    DatevExport result;
    const std::vector<DatevLine> lines = datev_lines(entries);
    // Amount and count are taken from the lines that go into the file, not from the journal lines
    // read.
    for (const DatevLine& line : lines) result.amount_cents += line.amount_cents;
    result.line_count = static_cast<std::int64_t>(lines.size());
    result.file = write_datev_bookings(header, lines);
    for (const std::string& code : foreign_accounts) {
        result.warnings.push_back("Das Konto " + code +
                                  " gehört nicht zum SKR03-Katalog; bitte mit der "
                                  "Steuerberatung abstimmen.");
    }
    return result;
}

// Lists every partner, with or without bookings. A single statement sees one state of the database
// by itself, so no transaction is opened here.
DatevExport TaxStore::datev_partners(const TaxSettings& settings,
                                     const std::string& exported_by) const {
    const DatevHeader header = datev_header(settings, exported_by, database_.clock().now());
    Connection db = database_.connect();
    SQLite::Statement query(db, PARTNER_RANKS_SQL);
    std::vector<DatevPartner> partners;
    while (query.executeStep()) {
        const std::int64_t rank = query.getColumn(1).getInt64();
        DatevPartner partner;
        // Every type other than "customer" gets a creditor account.
        partner.account = query.getColumn(2).getString() == "customer"
                              ? datev_debtor_account(rank)
                              : datev_creditor_account(rank);
        partner.name = query.getColumn(3).getString();
        partner.street = query.getColumn(4).getString();
        const std::string house_number = query.getColumn(5).getString();
        if (!house_number.empty()) partner.street += " " + house_number;
        partner.postal_code = query.getColumn(6).getString();
        partner.city = query.getColumn(7).getString();
        partner.country_code = query.getColumn(8).getString();
        partner.vat_id = query.getColumn(9).getString();
        partner.email = query.getColumn(10).getString();
        partner.phone = query.getColumn(11).getString();
        partner.iban = query.getColumn(12).getString();
        partner.bic = query.getColumn(13).getString();
        partners.push_back(std::move(partner));
    }
    DatevExport result;
    result.line_count = static_cast<std::int64_t>(partners.size());
    result.file = write_datev_partners(header, partners);
    return result;
}

namespace {

using Kind = AuditColumnKind;

// Pairs the description of an audit file with the statement that fills it. Values are matched by
// position, so the selected columns must agree in number and order with the listed ones.
struct AuditQuery {
    AuditTable table;
    const char* sql;  // ?1 and ?2: first and last day of the year
};

// Each statement must use both parameters, because audit_tables binds both and SQLite refuses to
// bind one that a statement lacks; the accounts and partners, listed in full for any year,
// therefore carry a condition that is true for every bound day. Receipts are chosen by their
// storage day or their invoice date: one stored on 2025-01-03 for an invoice of 2024-12-30 appears
// in both years.
std::vector<AuditQuery> audit_queries() {
    return {
        {{"journal.csv", "Journal", "Buchungszeilen des Geschäftsjahres mit ihrer Buchung",
          {{"Zeilen-ID", Kind::INTEGER}, {"Buchungs-ID", Kind::TEXT}, {"Buchungsdatum", Kind::DATE},
           {"Buchungsart", Kind::TEXT}, {"Beleg", Kind::TEXT}, {"Buchungstext", Kind::TEXT},
           {"Konto", Kind::TEXT}, {"Soll", Kind::AMOUNT}, {"Haben", Kind::AMOUNT},
           {"Zeilentext", Kind::TEXT}, {"Erfasst am", Kind::TEXT},
           {"Laufende Nummer", Kind::INTEGER}, {"Hashwert (SHA-256)", Kind::TEXT}}, {}},
         R"sql(SELECT l.id, e.id, e.entry_date, e.entry_kind, e.reference, e.description,
       l.account_code, l.debit_cents, l.credit_cents, l.description, e.created_at,
       e.sequence_number, e.entry_hash
FROM journal_entries e JOIN journal_lines l ON l.journal_entry_id = e.id
WHERE e.entry_date BETWEEN ?1 AND ?2
ORDER BY e.entry_date, e.created_at, e.id, l.id)sql"},
        {{"konten.csv", "Konten", "Kontenplan (SKR03)",
          {{"Konto", Kind::TEXT}, {"Bezeichnung", Kind::TEXT}, {"Kategorie", Kind::TEXT},
           {"Steuersatz", Kind::INTEGER}}, {}},
         "SELECT code, name, category, allowed_tax_rate FROM accounts "
         "WHERE ?1 IS NOT NULL AND ?2 IS NOT NULL ORDER BY code"},
        {{"partner.csv", "Geschaeftspartner", "Kunden, Lieferanten und Dienstleister",
          {{"Partner-ID", Kind::TEXT}, {"Partnernummer", Kind::TEXT}, {"Art", Kind::TEXT},
           {"Name", Kind::TEXT}, {"Strasse", Kind::TEXT}, {"Hausnummer", Kind::TEXT},
           {"Postleitzahl", Kind::TEXT}, {"Ort", Kind::TEXT}, {"Land", Kind::TEXT},
           {"USt-IdNr", Kind::TEXT}, {"Steuernummer", Kind::TEXT}, {"IBAN", Kind::TEXT},
           {"BIC", Kind::TEXT}}, {}},
         "SELECT id, partner_number, partner_type, name, street, house_number, postal_code, "
         "city, country_code, vat_id, tax_number, iban, bic FROM partners "
         "WHERE ?1 IS NOT NULL AND ?2 IS NOT NULL ORDER BY created_at, partner_number, id"},
        {{"rechnungen.csv", "Rechnungen", "Ausgangs- und Eingangsrechnungen des Geschäftsjahres",
          {{"Rechnungs-ID", Kind::TEXT}, {"Rechnungsart", Kind::TEXT}, {"Dokumentart", Kind::TEXT},
           {"Rechnungsnummer", Kind::TEXT}, {"Rechnungsdatum", Kind::DATE},
           {"Partner-ID", Kind::TEXT}, {"Partnername", Kind::TEXT}, {"Steuerfall", Kind::TEXT},
           {"Netto", Kind::AMOUNT}, {"Steuer", Kind::AMOUNT}, {"Brutto", Kind::AMOUNT},
           {"Korrigiert Rechnung", Kind::TEXT}}, {}},
         R"sql(SELECT id, invoice_type, document_kind, invoice_number, invoice_date, partner_id,
       partner_name, tax_treatment, net_cents, tax_cents, gross_cents, corrects_invoice_id
FROM invoices WHERE invoice_date BETWEEN ?1 AND ?2 ORDER BY invoice_date, created_at, id)sql"},
        {{"rechnungspositionen.csv", "Rechnungspositionen", "Positionen der Rechnungen",
          {{"Positions-ID", Kind::INTEGER}, {"Rechnungs-ID", Kind::TEXT},
           {"Position", Kind::INTEGER}, {"Beschreibung", Kind::TEXT}, {"Menge", Kind::TEXT},
           {"Einheit", Kind::TEXT}, {"Einzelpreis", Kind::TEXT}, {"Steuersatz", Kind::INTEGER},
           {"Konto", Kind::TEXT}, {"Netto", Kind::AMOUNT}}, {}},
         R"sql(SELECT p.id, p.invoice_id, p.position_number, p.description, p.quantity, p.unit,
       p.unit_price, p.tax_rate, p.counter_account_code, p.net_cents
FROM invoice_items p JOIN invoices i ON i.id = p.invoice_id
WHERE i.invoice_date BETWEEN ?1 AND ?2 ORDER BY i.invoice_date, i.created_at, i.id, p.position_number)sql"},
        {{"bankumsaetze.csv", "Bankumsaetze", "Umsätze der Kontoauszüge des Geschäftsjahres",
          {{"Umsatz-ID", Kind::TEXT}, {"Bankkonto-ID", Kind::TEXT}, {"Buchungstag", Kind::DATE},
           {"Valuta", Kind::DATE}, {"Betrag", Kind::AMOUNT}, {"Waehrung", Kind::TEXT},
           {"Gegenpartei", Kind::TEXT}, {"IBAN Gegenpartei", Kind::TEXT},
           {"Verwendungszweck", Kind::TEXT}, {"Status", Kind::TEXT}}, {}},
         R"sql(SELECT id, bank_account_id, booking_date, value_date, amount_cents, currency,
       counterparty_name, counterparty_iban, remittance_text, status
FROM bank_transactions WHERE booking_date BETWEEN ?1 AND ?2 ORDER BY booking_date, id)sql"},
        {{"belege.csv", "Belege", "Gespeicherte Belege mit ihrem SHA-256-Hashwert",
          {{"Beleg-ID", Kind::TEXT}, {"Rechnungs-ID", Kind::TEXT}, {"Dateiname", Kind::TEXT},
           {"Dateityp", Kind::TEXT}, {"Groesse in Bytes", Kind::INTEGER}, {"SHA-256", Kind::TEXT},
           {"Gespeichert am", Kind::TEXT}}, {}},
         R"sql(SELECT d.id, d.invoice_id, d.filename, d.mime_type, d.size_bytes, d.sha256,
       d.created_at
FROM invoice_documents d LEFT JOIN invoices i ON i.id = d.invoice_id
WHERE substr(d.created_at, 1, 10) BETWEEN ?1 AND ?2 OR i.invoice_date BETWEEN ?1 AND ?2
ORDER BY d.created_at, d.id)sql"},
    };
}

}  // namespace

// Fills the descriptions from audit_queries with the rows of the calendar year, in the order given
// there.
std::vector<AuditTable> TaxStore::audit_tables(int year) const {
    const std::string first = format_iso_date({year, 1, 1});
    const std::string last = format_iso_date({year, 12, 31});
    Connection db = database_.connect();
    // One state for all tables, so that the ids by which they refer to each other, such as an
    // invoice and its positions, fit together.
    SQLite::Transaction transaction(db);
    std::vector<AuditTable> tables;
    for (AuditQuery& query : audit_queries()) {
        SQLite::Statement statement(db, query.sql);
        statement.bind(1, first);
        statement.bind(2, last);
        const int columns = statement.getColumnCount();
        while (statement.executeStep()) {
            std::vector<std::string> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                const SQLite::Column column = statement.getColumn(i);
                // All values travel as text, amounts as plain cents (19.99 as "1999"); the column
                // kinds go along with the table. A null becomes an empty text and can no longer be
                // told from one.
                row.push_back(column.isNull() ? std::string() : column.getString());
            }
            query.table.rows.push_back(std::move(row));
        }
        // A table without rows is kept too, so the set of tables is the same for every year.
        tables.push_back(std::move(query.table));
    }
    transaction.commit();
    return tables;
}

std::string TaxStore::audit_export(int year, const AuditSupplier& supplier) const {
    return write_audit_export(audit_tables(year), supplier);
}

// Reads everything the return needs in one transaction and leaves the calculation to
// compute_vat_return, which gets the sums of all months of the period as one flat list.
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
    // Monthly filers with a permanent extension make a special prepayment, measured by the
    // prepayments of the previous year and set off in the last return of the year. Only that
    // return needs the second, year-long read; in all other cases the member keeps its default.
    if (settings.vat_permanent_extension && period.last_of_year() &&
        period.interval == VatReturnInterval::MONTHLY) {
        const int last_year = period.year - 1;
        const MonthSums previous = read_month_sums(db, {last_year, 1, 1}, {last_year, 12, 31},
                                                   settings.vat_basis);
        input.previous_year_prepayments_cents =
            previous_year_prepayments(previous, VatReturnInterval::MONTHLY);
    }
    // The calculation works on the collected input alone, so the read transaction ends before it.
    transaction.commit();
    return compute_vat_return(input);
}

}  // namespace kontavia
