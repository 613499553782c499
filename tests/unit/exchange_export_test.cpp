/*
 * Checks the invoice export as CSV and as PDF, and the parsing of the scope that selects the
 * invoices. A small helper builds rows whose tax and gross amounts fit the net amount, and the
 * tests override single fields. The CSV is read back by a separate CSV reader and then searched as
 * raw bytes, so wrong values and wrong quoting show up separately. The PDF is read back into
 * pages, words and positions, and single pixels are rendered to check the row colours. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/exchange/invoice_export.h"
#include "kontavia/pdf/geometry.h"
#include "kontavia/pdf/invoice_export_pdf.h"
#include "support/csv_reader.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::exchange {
namespace {

using kontavia::testing::python_csv_rows;
using pdf::testing::appear_in_order;
using pdf::testing::read_pdf;

// The description defaults to empty, which puts an empty last field into the CSV.
ExportInvoice invoice(std::string number, std::string partner, std::int64_t net_cents,
                      std::string description = "") {
    ExportInvoice row;
    row.invoice_type = "incoming";
    row.invoice_number = std::move(number);
    row.invoice_date = "2025-03-05";
    row.partner_name = std::move(partner);
    row.partner_number = "L-00001";
    row.counter_account_code = "4930";
    row.net_cents = net_cents;
    row.tax_rate = 19;
    // Rounds half up in whole cents: 123456 × 19 = 2345664, plus 50, divided by 100 gives 23457.
    // This holds for amounts from zero up; integer division cuts towards zero, so a negative net
    // amount would round differently.
    row.tax_cents = (net_cents * 19 + 50) / 100;
    row.gross_cents = row.net_cents + row.tax_cents;
    row.status = "partial";
    // Fits the status "partial" only when the gross amount is above 5000 cents. Smaller rows get a
    // negative rest, which the CSV test replaces with its own value.
    row.remaining_cents = row.gross_cents - 5000;
    row.description = std::move(description);
    return row;
}

TEST(ExchangeExportCsv, PythonReadsBackTheStoredValues) {
    // The description holds what a CSV field must quote: a line break, the separator and quotation
    // marks.
    ExportInvoice outgoing = invoice("05-03-2025-0001", "Müller & Söhne <Nord>", 123456,
                                     "Zeile 1\r\nZeile 2; mit \"Zitat\"");
    outgoing.invoice_type = "outgoing";
    outgoing.partner_number = "";
    outgoing.project_name = "Umbau; Halle \"B\"";
    outgoing.status = "paid";
    outgoing.remaining_cents = 0;
    ExportInvoice negative = invoice("ER-\"7\"", "Ä\nÖ", 5);
    // An overpaid invoice: the minus sign must come out in front, as -1,20.
    negative.remaining_cents = -120;
    // A status without a German label is written as it is instead of being dropped or refused.
    negative.status = "unbekannt";

    const std::string csv = generate_invoice_export_csv({outgoing, negative});
    const auto rows = python_csv_rows(csv);
    // Amounts have a decimal comma but no thousands separator, 1234,56 and not 1.234,56 as in the
    // PDF. The gross amount of the first row is 123456 + 23457 = 146913 cents.
    const std::vector<std::vector<std::string>> expected = {
        {"Rechnungstyp", "Rechnungsnummer", "Rechnungsdatum", "Partner", "Partnernummer", "Projekt",
         "Gegenkonto", "Nettobetrag", "Steuersatz", "Steuerbetrag", "Bruttobetrag",
         "Zahlungsstatus", "Offener Betrag", "Beschreibung"},
        {"Ausgangsrechnung", "05-03-2025-0001", "2025-03-05", "Müller & Söhne <Nord>", "",
         "Umbau; Halle \"B\"", "4930", "1234,56", "19", "234,57", "1469,13", "Bezahlt", "0,00",
         "Zeile 1\r\nZeile 2; mit \"Zitat\""},
        {"Eingangsrechnung", "ER-\"7\"", "2025-03-05", "Ä\nÖ", "L-00001", "", "4930", "0,05", "19",
         "0,01", "0,06", "unbekannt", "-1,20", ""},
    };
    EXPECT_EQ(rows, expected);

    // The bytes themselves: byte-order mark, CR LF after every line, quoting only where needed.
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBFRechnungstyp;Rechnungsnummer;"));
    // The last row has no description, so its line ends right after the separator.
    EXPECT_TRUE(csv.ends_with(";\r\n"));
    // The empty partner number leaves two separators in a row. The name with & and < > stays
    // unquoted, while the project is quoted for its semicolon and has its inner quotes doubled.
    EXPECT_NE(csv.find(";Müller & Söhne <Nord>;;\"Umbau; Halle \"\"B\"\"\";4930;1234,56;19;"),
              std::string::npos);
    EXPECT_NE(csv.find(";\"ER-\"\"7\"\"\";"), std::string::npos);
}

TEST(ExchangeExportCsv, EmptyScopeIsTheHeaderLineAlone) {
    // No invoices is a valid input: the file still has its byte-order mark and column names, so it
    // can be opened as a table.
    const std::string csv = generate_invoice_export_csv({});
    EXPECT_EQ(csv,
              "\xEF\xBB\xBFRechnungstyp;Rechnungsnummer;Rechnungsdatum;Partner;Partnernummer;"
              "Projekt;Gegenkonto;Nettobetrag;Steuersatz;Steuerbetrag;Bruttobetrag;"
              "Zahlungsstatus;Offener Betrag;Beschreibung\r\n");
}

TEST(ExchangeExportScope, ReadsTheThreeScopesAndRefusesOthers) {
    // An absent scope, given as empty text, means all invoices.
    EXPECT_EQ(parse_export_scope(""), ExportScope::all);
    EXPECT_EQ(parse_export_scope("all"), ExportScope::all);
    EXPECT_EQ(parse_export_scope("incoming"), ExportScope::incoming);
    EXPECT_EQ(scope_label(parse_export_scope("outgoing")), "Ausgangsrechnungen");
    // The match is exact: other capitals or a leading space are refused, not corrected.
    for (const char* value : {"foo", "Incoming", " all", "ALL"}) {
        try {
            parse_export_scope(value);
            ADD_FAILURE() << value;
        } catch (const AccountingError& error) {
            EXPECT_STREQ(error.what(), "Ungültiger Exportumfang.");
        }
    }
}

TEST(ExchangeExportPdf, PrintsTheTableLiterallyWithTotalsOnLandscapePages) {
    // One large invoice and 59 of 1,00 EUR net, enough rows to force a second page.
    std::vector<ExportInvoice> rows;
    rows.push_back(invoice("ER-1", "Müller & Söhne <Nord>", 123456));
    for (int i = 2; i <= 60; ++i)
        rows.push_back(invoice("ER-" + std::to_string(i), "Lieferant", 100));
    // Makes the second row differ in type and status, so both labels of each column appear on the
    // first page.
    rows[1].invoice_type = "outgoing";
    rows[1].status = "open";

    const std::string bytes =
        pdf::generate_invoice_export_pdf(rows, "Muster GmbH", "Eingangsrechnungen", "2025-03-05");
    const auto read = read_pdf(bytes);
    // Must stop the test if it fails, because the checks below read page index 1.
    ASSERT_GE(read.pages.size(), 2u);
    EXPECT_NEAR(read.pages[0].width, pdf::mm(297), 0.5);
    EXPECT_NEAR(read.pages[0].height, pdf::mm(210), 0.5);
    EXPECT_EQ(read.title, "Rechnungsexport - Eingangsrechnungen");
    EXPECT_EQ(read.author, "Muster GmbH");

    // The heading shows the creation date in German form, while the table keeps the stored ISO
    // date.
    const std::string& first = read.pages[0].text;
    EXPECT_TRUE(appear_in_order(first, {"Rechnungsexport",
                                        "Muster GmbH | Eingangsrechnungen | Erstellt am 05.03.2025",
                                        "Datum",
                                        "Nummer",
                                        "Typ",
                                        "Partner",
                                        "Konto",
                                        "Netto",
                                        "Steuer",
                                        "Brutto",
                                        "Status",
                                        "2025-03-05",
                                        "ER-1",
                                        "Eingang",
                                        "Müller & Söhne <Nord>",
                                        "4930",
                                        "1.234,56 EUR",
                                        "234,57 EUR",
                                        "1.469,13 EUR",
                                        "Teilbezahlt",
                                        "ER-2",
                                        "Ausgang",
                                        "Offen",
                                        "Muster GmbH",
                                        "Seite 1"}));

    // The header row continues the table on the next page; totals close it on the last page.
    const std::string& last = read.pages.back().text;
    EXPECT_TRUE(appear_in_order(read.pages[1].text, {"Datum", "Nummer", "Partner", "Status"}));
    // Net is 123456 + 59 × 100 = 129356 cents, tax 23457 + 59 × 19 = 24578, and gross 153934. The
    // tax is the sum of the rounded row amounts.
    EXPECT_TRUE(appear_in_order(
        last, {"ER-60", "Anzahl", "60", "Netto", "1.293,56 EUR", "Steuer", "245,78 EUR", "Brutto",
               "1.539,34 EUR", "Seite " + std::to_string(read.pages.size())}));

    // The totals box ends with the table, not beyond it: its gross sum ends inside the last
    // column (the table's right edge lies 25 mm after the start of the "Status" column).
    const std::size_t last_page = read.pages.size() - 1;
    // Found on the last page because the header row is repeated there.
    const auto* status_header = read.find_word(last_page, "Status");
    const auto* gross_sum = read.find_word(last_page, "1.539,34");
    ASSERT_TRUE(status_header && gross_sum);
    // The word starts 4 units inside its cell, so subtracting 4 gives the column's left edge and
    // adding its width gives the right edge of the table.
    const double table_right = status_header->x - 4 + pdf::mm(25);
    EXPECT_LE(gross_sum->x + gross_sum->width, table_right - 6);
    // The lower bound catches a totals box that ends too far to the left; the upper bound alone
    // would accept it.
    EXPECT_GT(gross_sum->x + gross_sum->width, table_right - pdf::mm(20));

    // Header on green, body rows alternate white and soft green, starting with white.
    const auto* first_number = read.find_word(0, "ER-1");
    const auto* second_number = read.find_word(0, "ER-2");
    const auto* header = read.find_word(0, "Nummer");
    ASSERT_TRUE(first_number && second_number && header);
    // The sample point lies just left of the word, so it hits the cell's background and not a
    // letter.
    EXPECT_EQ(pdf::testing::rendered_pixel(bytes, 0, header->x - 2, header->top + 2), 0x155F49u);
    EXPECT_EQ(pdf::testing::rendered_pixel(bytes, 0, first_number->x - 2, first_number->top + 2),
              0xFFFFFFu);
    EXPECT_EQ(pdf::testing::rendered_pixel(bytes, 0, second_number->x - 2, second_number->top + 2),
              0xE4F3ECu);
}

TEST(ExchangeExportPdf, EmptyScopeAndProfileWithoutCompanyName) {
    const std::string bytes =
        pdf::generate_invoice_export_pdf({}, "", "Alle Rechnungen", "2025-12-31");
    const auto read = read_pdf(bytes);
    // An empty export still gives one page with the header row, a notice and zero totals.
    ASSERT_EQ(read.pages.size(), 1u);
    // Without a company name the heading falls back to "Unternehmen" and the foot of the page to
    // "Kontavia".
    EXPECT_TRUE(appear_in_order(read.pages[0].text,
                                {"Unternehmen | Alle Rechnungen | Erstellt am 31.12.2025", "Datum",
                                 "Keine", "Rechnungen im", "gewählten", "Umfang.", "Anzahl", "0",
                                 "0,00 EUR", "0,00 EUR", "0,00 EUR", "Kontavia", "Seite 1"}));
}

}  // namespace
}  // namespace kontavia::exchange
