/*
 * Feeds small invoice lists to the importer as in-memory strings and compares the rows, notes and
 * refusals that come back. Most CSV and PDF cases go through `parse_import_file`, while others
 * call the header, cell, dialect and PDF text readers directly, so that a failure points at the
 * stage that caused it. `expect_row` compares a parsed row with an expected one field by field,
 * and `failure_of` turns a thrown `AccountingError` into its message. The user-facing German texts
 * are compared in full, so rewording one in the importer means changing it here too. The last test
 * covers the step before parsing, where a JSON request becomes file bytes and defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/core/errors.h"
#include "kontavia/exchange/cell_readers.h"
#include "kontavia/exchange/delimited_text.h"
#include "kontavia/exchange/import_fields.h"
#include "kontavia/exchange/import_file.h"
#include "kontavia/exchange/import_request.h"
#include "kontavia/pdf/document.h"
#include "unit/documents_test_pdfs.h"

namespace kontavia::exchange {
namespace {

// Expected wherever the net amount was calculated from a gross one, for example 119,00 at 19 %
// giving 100.00.
const std::string DERIVED = DERIVED_NET_WARNING;
// Expected when neither the row nor the defaults settle the direction; the payload's type then
// stays empty.
const std::string TYPE_MISSING = "Rechnungstyp fehlt oder wurde nicht erkannt.";
// Without an account in the file or the defaults, the type and the rate give it.
std::string derived_account(const std::string& code) {
    return "Gegenkonto " + code + " wurde aus Rechnungsart und Steuersatz bestimmt.";
}

// Sets an account for incoming invoices only and leaves the type open. A row without a
// recognisable type therefore cannot use 4930, as the first CSV case shows.
ImportDefaults incoming_4930() {
    ImportDefaults defaults;
    defaults.incoming_account_code = "4930";
    return defaults;
}

// Sets only the default type. In a CSV list it fills in for a missing or unknown type word, but a
// recognised word in the row wins: "Aufwand" stays incoming under `typed("outgoing")`.
ImportDefaults typed(std::string type) {
    ImportDefaults defaults;
    defaults.invoice_type = std::move(type);
    return defaults;
}

// The message of the AccountingError that `parse` throws, or "" when it does not throw.
template <typename Parse>
std::string failure_of(Parse&& parse) {
    // Only `AccountingError` is caught. Any other exception leaves this function and fails the
    // test, so an unexpected kind of failure cannot pass as a refusal.
    try {
        parse();
    } catch (const AccountingError& error) {
        return error.what();
    }
    return "";
}

// Filled by position in the case tables, so the order of these members, and of those in
// `ImportPayload`, must stay in step with the initialisers.
struct ExpectedRow {
    // Counts records with the header as 1, not physical lines: a wholly blank line is not counted,
    // a record of empty cells is, and a quoted field with a line break still belongs to one
    // record.
    int row_number;
    ImportPayload payload;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

void expect_row(const ImportRow& row, const ExpectedRow& expected) {
    // Adds the row number to each failure message below, since the comparisons themselves do not
    // say which row they belong to.
    SCOPED_TRACE("row " + std::to_string(expected.row_number));
    EXPECT_EQ(row.row_number, expected.row_number);
    EXPECT_EQ(row.payload.invoice_type, expected.payload.invoice_type);
    EXPECT_EQ(row.payload.invoice_number, expected.payload.invoice_number);
    EXPECT_EQ(row.payload.invoice_date, expected.payload.invoice_date);
    EXPECT_EQ(row.payload.partner_name, expected.payload.partner_name);
    EXPECT_EQ(row.payload.net_amount, expected.payload.net_amount);
    EXPECT_EQ(row.payload.tax_rate, expected.payload.tax_rate);
    EXPECT_EQ(row.payload.counter_account_code, expected.payload.counter_account_code);
    EXPECT_EQ(row.payload.description, expected.payload.description);
    // Errors and warnings are compared as whole lists, so their order matters as well: the net
    // warning, for instance, comes before the one about the account.
    EXPECT_EQ(row.errors, expected.errors);
    EXPECT_EQ(row.warnings, expected.warnings);
}

TEST(ExchangeImportCsv, FilesBecomeTheExpectedRows) {
    struct Case {
        std::string name;
        // Raw bytes of the file. The cp1252 literal is split after `\xE4` because the "c" that
        // follows is a hex digit and would otherwise become part of the escape.
        std::string content;
        ImportDefaults defaults;
        // Names the encoding and the delimiter. "utf-8-sig" is expected for UTF-8 text with or
        // without a byte-order mark, and "cp1252" for bytes that are not valid UTF-8.
        std::string status;
        std::vector<ExpectedRow> rows;
    };
    // Some results are worth tracing. The gross 1,234.56 at 19 % gives 1234.56 / 1.19 =
    // 1037.445..., rounded to 1037.45. The net -119,00 loses its sign. The rate cells "16 %" and
    // "07" are not recognised, so 19 applies. An amount of 0,00 is kept in the payload but still
    // reported as an error. The header "Gegenkonto (ohne BU-Schlüssel)" does not count as an
    // account column, which is why the row with 4930 in it gets 5000. Cells missing at the end of
    // a short record read as empty.
    const std::vector<Case> cases = {
        {"Müller GmbH, gross only, no type default",
         "Rechnungsnummer;Datum;Kunde;Brutto;Steuersatz\nRE-1;15.01.2024;Müller GmbH;119,00;19 %\n",
         incoming_4930(),
         "utf-8-sig; Trennzeichen ';'",
         {{2,
           {"", "RE-1", "2024-01-15", "Müller GmbH", "100.00", 19, "", ""},
           {TYPE_MISSING},
           {DERIVED}}}},
        {"cp1252 umlaut, CR LF, two-digit year, default account taken",
         "Rechnungsnummer;Datum;Lieferant;Netto;Typ\r\nER-7;03.02.24;B\xE4"
         "cker KG;50,00;Eingang\r\n",
         incoming_4930(),
         "cp1252; Trennzeichen ';'",
         {{2,
           {"incoming", "ER-7", "2024-02-03", "Bäcker KG", "50.00", 19, "4930", ""},
           {},
           {"Gegenkonto 4930 wurde aus den Vorgaben übernommen."}}}},
        {"tax cells, signs, unrecognised account header, blank lines and records",
         "Nr;Rechnungsnummer;Rechnungsdatum;Partner;Netto;USt;Art;"
         "Gegenkonto (ohne BU-Schlüssel)\n"
         "1;A-1;2024-03-01;Eins;10,00;7 %;Ausgang;8300\n"
         "\n"
         ";;;;;;;\n"
         "2;A-2;2024-3-2;Zwei;-119,00;16 %;Aufwand;4930\n"
         "3;A-3;1.3.2024;Drei;1.234,56;07;Erlös\n"
         "4;A-4;31.02.2024;Vier;0,00;19,00 %;Sonstiges\n",
         typed("outgoing"),
         "utf-8-sig; Trennzeichen ';'",
         {{2,
           {"outgoing", "A-1", "2024-03-01", "Eins", "10.00", 7, "8300", ""},
           {},
           {derived_account("8300")}},
          {4,
           {"incoming", "A-2", "2024-03-02", "Zwei", "119.00", 19, "5000", ""},
           {},
           {derived_account("5000")}},
          {5,
           {"outgoing", "A-3", "2024-03-01", "Drei", "1234.56", 19, "8400", ""},
           {},
           {derived_account("8400")}},
          {6,
           {"outgoing", "A-4", "", "Vier", "0.00", 19, "8400", ""},
           {"Rechnungsdatum fehlt oder ist ungültig.", "Positiver Netto- oder Bruttobetrag fehlt."},
           {derived_account("8400")}}}},
        {"byte-order mark, commas, quoted fields with delimiters, quotes and line breaks",
         "\xEF\xBB\xBFRechnungsnummer,Datum,Geschaeftspartner,Betrag,Konto,Beschreibung\n"
         "\"RE-5\",2024-03-01,\"Meyer, Sohn & Co\",\"1.190,00\",SKR 4930-01,"
         "\"Zeile 1\nZeile \"\"2\"\"\"\n"
         "RE-6,2024-03-02,,\"1,234.56\",,\n",
         typed("incoming"),
         "utf-8-sig; Trennzeichen ','",
         {{2,
           {"incoming", "RE-5", "2024-03-01", "Meyer, Sohn & Co", "1000.00", 19, "4930",
            "Zeile 1\nZeile \"2\""},
           {},
           {DERIVED}},
          {3,
           {"incoming", "RE-6", "2024-03-02", "", "1037.45", 19, "5000", ""},
           {"Kunde bzw. Lieferant fehlt."},
           {DERIVED, derived_account("5000")}}}},
        {"all errors of a row at once, short record",
         "Belegnummer;Belegdatum;Name;Umsatz\n;morgen\n",
         ImportDefaults{},
         "utf-8-sig; Trennzeichen ';'",
         {{2,
           {"", "", "", "", "", 19, "", ""},
           {TYPE_MISSING, "Rechnungsnummer fehlt.", "Rechnungsdatum fehlt oder ist ungültig.",
            "Kunde bzw. Lieferant fehlt.", "Positiver Netto- oder Bruttobetrag fehlt."},
           {}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ImportParseResult parsed =
            parse_import_file("liste.csv", test.content, test.defaults);
        EXPECT_EQ(parsed.source_format, "CSV");
        EXPECT_EQ(parsed.extraction_status, test.status);
        // Stops the test on a wrong row count, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(parsed.rows.size(), test.rows.size());
        for (std::size_t i = 0; i < test.rows.size(); ++i) expect_row(parsed.rows[i], test.rows[i]);
    }
}

// Shows which account wins: for outgoing rows the rate decides, for incoming rows a default
// account is kept at whatever rate is tried here.
TEST(ExchangeImportCsv, AccountFollowsTypeAndRateWhenTheFileHasNone) {
    struct Case {
        std::string type;
        std::string rate;
        // Goes into the default for the row's own direction: the outgoing account for "Ausgang",
        // the incoming one otherwise.
        std::string outgoing_default;
        std::string account;
        std::string warning;
        std::vector<std::string> errors;
    };
    const std::string from_defaults = " wurde aus den Vorgaben übernommen.";
    // Outgoing rows at 7, 0 and 19 % belong to 8300, 8100 and 8400. The default 8400 is thus kept
    // at 19 % but replaced by 8300 at 7 %, while the incoming default 4930 survives a 7 % row.
    const std::vector<Case> cases = {
        {"Ausgang", "7 %", "", "8300", derived_account("8300"), {}},
        {"Ausgang", "0", "", "8100", derived_account("8100"), {}},
        {"Eingang", "7 %", "", "5000", derived_account("5000"), {}},
        // A chosen revenue account of another rate gives way to the account of the row's rate.
        {"Ausgang", "7 %", "8400", "8300", derived_account("8300"), {}},
        {"Ausgang", "19 %", "8400", "8400", "Gegenkonto 8400" + from_defaults, {}},
        {"Eingang", "7 %", "4930", "4930", "Gegenkonto 4930" + from_defaults, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type + " " + test.rate + " " + test.outgoing_default);
        ImportDefaults defaults;
        (test.type == "Ausgang" ? defaults.outgoing_account_code
                                : defaults.incoming_account_code) = test.outgoing_default;
        const ImportParseResult parsed = parse_import_file(
            "liste.csv",
            "Rechnungsnummer;Datum;Kunde;Netto;USt;Art\nR-1;01.03.2024;Eins;10,00;" + test.rate +
                ";" + test.type + "\n",
            defaults);
        ASSERT_EQ(parsed.rows.size(), 1u);
        const ImportRow& row = parsed.rows[0];
        EXPECT_EQ(row.payload.counter_account_code, test.account);
        EXPECT_EQ(row.errors, test.errors);
        // An empty `warning` stands for no warnings at all, not for a list holding one empty text.
        EXPECT_EQ(row.warnings,
                  test.warning.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{test.warning});
    }
}

TEST(ExchangeImportCsv, OutgoingRateWithoutRevenueAccountIsAnError) {
    ImportDefaults defaults;
    defaults.tax_rate = 16;  // a default rate the chart has no revenue account for
    // The list has no rate column, so the default of 16 applies as it stands. This differs from a
    // cell reading "16 %", which is not recognised and falls back to the default rate.
    const ImportParseResult parsed = parse_import_file(
        "liste.csv", "Rechnungsnummer;Datum;Kunde;Netto;Art\nR-1;01.03.2024;Eins;10,00;Ausgang\n",
        defaults);
    ASSERT_EQ(parsed.rows.size(), 1u);
    // The account stays empty rather than falling back to that of another rate, so the user has to
    // name one.
    EXPECT_EQ(parsed.rows[0].payload.counter_account_code, "");
    EXPECT_EQ(parsed.rows[0].errors,
              std::vector<std::string>{
                  "Für den Steuersatz 16 % gibt es kein Erlöskonto; bitte ein Gegenkonto angeben."});
}

TEST(ExchangeImportCsv, NormalisesHeadersAndTypeWords) {
    // Case, blanks and punctuation disappear, and an umlaut is reduced to its base letter: "ü"
    // becomes "u", not "ue".
    EXPECT_EQ(normalize_header("Gegenkonto (ohne BU-Schlüssel)"), "gegenkontoohnebuschlussel");
    EXPECT_EQ(normalize_header("Geschäftspartner"), "geschaftspartner");
    EXPECT_EQ(normalize_header(" Rechnungs-Nr. "), "rechnungsnr");
    EXPECT_EQ(normalize_header("ＢＥＬＥＧＦＥＬＤ１"), "belegfeld1");  // full-width forms
    // "Kunde" at index 1 is chosen for the partner, although "Geschäftspartner" stands before it
    // and "Lieferant" after it.
    const ColumnMap columns = canonical_headers({"Geschäftspartner", "Kunde", "Lieferant", "x"});
    EXPECT_EQ(columns[field_index(ImportField::partner_name)], 1u);
    EXPECT_FALSE(columns[field_index(ImportField::invoice_type)]);
    EXPECT_EQ(parse_invoice_type("ERLOES"), "outgoing");
    EXPECT_EQ(parse_invoice_type("Eingangs-Rechnung"), "incoming");
    // A credit note names neither direction, so no type is guessed; in a list the default type or
    // the missing-type error would follow.
    EXPECT_EQ(parse_invoice_type("Gutschrift"), std::nullopt);
}

TEST(ExchangeImportCsv, ReadsCellsAsListsWriteThem) {
    // The day comes before the month, so "5/1/2024" is 5 January. Two-digit years up to 68 fall in
    // the 2000s and those from 69 in the 1900s, but they are accepted with dots only: "15/01/24"
    // is refused. The whole cell must be a date that exists, so a trailing time or 29 February
    // 2023 gives nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> dates = {
        {"2024-01-15", "2024-01-15"},
        {"15.01.2024", "2024-01-15"},
        {"5/1/2024", "2024-01-05"},
        {"05-01-2024", "2024-01-05"},
        {"1.2.68", "2068-02-01"},
        {"1.2.69", "1969-02-01"},
        {"29.02.2023", std::nullopt},
        {"2024-01-15 10:00", std::nullopt},
        {"15.01.024", std::nullopt},
        {"15/01/24", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [cell, expected] : dates) EXPECT_EQ(parse_import_date(cell), expected) << cell;

    // Results are in cents without a sign. The separator that comes last is the decimal one, so
    // "1.234" is 1.234 and rounds to 123 cents, not to one thousand two hundred thirty-four. Half
    // a cent rounds up, as "0,005" shows. A minus between digits or a number too large for 64 bits
    // gives no amount.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> amounts = {
        {"1.234,56", 123456},  {"1,234.56", 123456},
        {"-50,00", 5000},      {"1.234", 123},
        {"119,00 €", 11900},   {"0,005", 1},
        {"EUR", std::nullopt}, {"1-2", std::nullopt},
        {"", std::nullopt},    {std::string(40, '9'), std::nullopt}};
    for (const auto& [cell, expected] : amounts) {
        EXPECT_EQ(parse_import_amount(cell), expected) << cell;
    }

    // A rate is found as a number of its own within the text: "USt 19" gives 19 and "16,7" gives
    // 7, from the digits after the comma. "07" does not count as 7. No value here means that the
    // caller's default rate applies.
    const std::vector<std::pair<std::string, std::optional<int>>> rates = {
        {"7 %", 7},           {"19,00 %", 19}, {"0", 0},    {"16 %", std::nullopt},
        {"07", std::nullopt}, {"USt 19", 19},  {"16,7", 7}, {"", std::nullopt}};
    for (const auto& [cell, expected] : rates) {
        EXPECT_EQ(parse_import_tax_rate(cell), expected) << cell;
    }
}

TEST(ExchangeImportCsv, RecognisesTheDialect) {
    // Each expected dialect holds the delimiter, the quote character and whether quotes inside a
    // quoted field are doubled. The last is false for the sample with single quotes marks around
    // x. Text in which no delimiter is found gets the fallback of semicolon, double quote and
    // doubling, even if its lines are wrapped in apostrophes.
    const std::vector<std::pair<std::string, Dialect>> cases = {
        {"a;b;c\n1;2;3\n", {';', '"', true}},
        {"a,b,c\n1,2,3\n", {',', '"', true}},
        {"a\tb\tc\n1\t2\t3\n", {'\t', '"', true}},
        {"a|b|c\n1|2|3\n", {'|', '"', true}},
        {"'a';'b'\n'x';'it''s'\n", {';', '\'', true}},
        {"\"a\",\"b \"x\" c\"\n", {',', '"', false}},
        {"nur eine Spalte\nzweite Zeile\n", {';', '"', true}},
        {"'eine Spalte'\n'zweite \'Zeile\' hier'\n", {';', '"', true}},
        // German amounts hold as many decimal commas on every data line as there are amount
        // columns; the header line holds none, so "," is no delimiter of the list.
        {"Nummer;Datum;Kunde;Netto;Brutto\n" +
             [] {
                 std::string lines;
                 // Each of the thirty lines holds four semicolons and exactly two commas, so an
                 // even count per line alone cannot rule the comma out.
                 for (int i = 0; i < 30; ++i)
                     lines += "RE-" + std::to_string(i) + ";x;y;1,00;1,19\n";
                 return lines;
             }(),
         {';', '"', true}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(sniff_dialect(text), expected) << text;
    // The tab is written as a visible escape, since the note is meant to be read.
    EXPECT_EQ(delimiter_note({'\t', '"', true}), "Trennzeichen '\\t'");
}

TEST(ExchangeImportCsv, RefusesFilesItCannotRead) {
    const std::string header = "Rechnungsnummer;Datum;Partner;Netto\n";
    const std::string row = "RE-1;2024-01-01;A;1,00\n";
    // 10,004 columns, of which the importer needs four: a very wide list must still be read and
    // give its one row.
    const std::string ten_thousand_columns = [] {
        std::string line = "Rechnungsnummer;Datum;Partner;Netto";
        for (int i = 0; i < 10000; ++i) line += ";Spalte";
        line += "\nRE-1;2024-01-01;A;1,00";
        for (int i = 0; i < 10000; ++i) line += ";x";
        return line + "\n";
    }();
    EXPECT_EQ(parse_import_file("x.csv", ten_thousand_columns, {}).rows.size(), 1u);

    struct Case {
        std::string filename;
        std::string content;
        std::string message;
    };
    // The two size cases sit on either side of the limit: one byte over is refused for its size,
    // while exactly `MAX_IMPORT_BYTES` passes that check and fails only for its header. The binary
    // sample is built with an explicit length of 8, because its zero bytes would otherwise end the
    // string early. In "offen.csv" the open quote swallows the valid record after it, and the
    // message names the line where it opened.
    const std::vector<Case> cases = {
        {"liste", header + row, "Unterstützt werden CSV- und PDF-Listen."},
        {"liste.txt", header + row, "Unterstützt werden CSV- und PDF-Listen."},
        {"leer.csv", "", "Die Importdatei ist leer oder größer als 10 MB."},
        {"gross.csv", std::string(MAX_IMPORT_BYTES + 1, 'a'),
         "Die Importdatei ist leer oder größer als 10 MB."},
        {"eine-zeile.csv", std::string(MAX_IMPORT_BYTES, 'a'),
         "Die Kopfzeile muss mindestens Rechnungsnummer, Rechnungsdatum und Partner enthalten."},
        {"binaer.csv", std::string("PK\x03\x04\0\0\x14\x00", 8) + header,
         "Die Importdatei enthält Binärdaten und ist keine CSV-Liste."},
        {"nur-leer.csv", "\n\r\n", "Die Liste enthält keine Kopfzeile."},
        {"ohne-betrag.csv", "Rechnungsnummer;Datum;Partner\nRE-1;2024-01-01;A\n",
         "Die Kopfzeile muss einen Netto- oder Bruttobetrag enthalten."},
        {"nur-kopf.csv", header + ";;;\n", "Die Importliste enthält keine Datenzeilen."},
        {"offen.csv", header + row + "RE-2;2024-01-01;\"A;1,00\n" + row,
         "Die CSV-Datei enthält ein Anführungszeichen, das nicht geschlossen wird (ab Zeile 3)."},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(failure_of([&] { parse_import_file(test.filename, test.content, {}); }),
                  test.message)
            << test.filename;
    }
    // The file extension is matched without regard to case.
    EXPECT_EQ(parse_import_file("LISTE.CSV", header + row, {}).source_format, "CSV");
}

TEST(ExchangeImportCsv, CountsEveryDataRecordAgainstTheLimit) {
    const std::string header = "Rechnungsnummer;Datum;Partner;Netto\n";
    std::string thousand = header;
    // Fills the list exactly to the limit, so that the same text serves both as the largest
    // accepted file and, with one more record, as the first refused one.
    for (std::size_t i = 1; i <= MAX_IMPORT_ROWS; ++i) {
        thousand += "RE-" + std::to_string(i) + ";2024-01-01;A;1,00\n";
    }
    const ImportParseResult parsed = parse_import_file("x.csv", thousand, {});
    ASSERT_EQ(parsed.rows.size(), MAX_IMPORT_ROWS);
    // The header is row 1, so the thousandth invoice is row 1001.
    EXPECT_EQ(parsed.rows.back().row_number, 1001);
    // A record of empty cells would give no row, yet it counts as the 1001st data record and tips
    // the list over the limit.
    EXPECT_EQ(failure_of([&] { parse_import_file("x.csv", thousand + ";;;\n", {}); }),
              "Es können höchstens 1000 Zeilen auf einmal geprüft werden.");
}

// A PDF invoice list as our own layout engine writes it: a title, column names and invoice lines.
std::string pdf_list(const std::vector<std::string>& lines) {
    const pdf::ParagraphStyle style{pdf::FontFace::HELVETICA, 10, 14, pdf::BLACK,
                                    pdf::TextAlign::LEFT,     0,  0};
    std::vector<pdf::Flowable> story;
    // One paragraph per entry keeps each invoice on a text line of its own; the row numbers
    // expected from the PDF depend on that.
    for (const std::string& line : lines) story.emplace_back(pdf::Paragraph(style, line));
    pdf::DocumentTemplate document;
    document.page =
        pdf::PageSetup{pdf::PageOrientation::PORTRAIT,
                       pdf::Padding{pdf::mm(20), pdf::mm(20), pdf::mm(20), pdf::mm(20)}};
    return pdf::render_pdf(document, story);
}

TEST(ExchangeImportPdf, ReadsInvoiceLinesOfAPdfList) {
    const std::string bytes =
        pdf_list({"Rechnungsliste Januar", "Nummer Datum Partner Betrag",
                  "RE-2024-001 15.01.2024 Müller GmbH 19 % 119,00",
                  "AR-17 2024-01-20 Kunde AG 8300 Netto 7 % 100,00 107,00 EUR", "Summe 226,00"});
    const ImportParseResult parsed = parse_import_file("Liste.PDF", bytes, {});
    EXPECT_EQ(parsed.source_format, "PDF");
    EXPECT_EQ(parsed.extraction_status, "extracted");
    // Five lines go in, but the title, the column names and the total are not taken for invoices.
    ASSERT_EQ(parsed.rows.size(), 2u);
    expect_row(parsed.rows[0],
               {3,
                {"incoming", "RE-2024-001", "2024-01-15", "Müller GmbH", "100.00", 19, "2024", ""},
                {},
                {PDF_LINE_WARNING, DERIVED}});
    // The line shows both 100,00 and 107,00. The last amount is read as gross, and 107,00 / 1.07
    // gives the net 100.00, hence the warning about a derived net. The row number 4 is the
    // position of the line in the text.
    expect_row(parsed.rows[1],
               {4,
                {"outgoing", "AR-17", "2024-01-20", "Kunde AG", "100.00", 7, "8300", ""},
                {},
                {PDF_LINE_WARNING, DERIVED}});

    // On a PDF line the default type overrides what the line itself suggests: the same first row
    // was incoming without a default.
    const ImportParseResult forced = parse_import_file("Liste.pdf", bytes, typed("outgoing"));
    EXPECT_EQ(forced.rows[0].payload.invoice_type, "outgoing");
}

TEST(ExchangeImportPdf, ReadsSemicolonLinesAsAList) {
    const std::string text =
        "Export aus der Kasse\nRechnungsnummer;Datum;Partner;Netto\nRE-9;2024-05-01;Kiosk;10,00\n";
    // Passes the text in directly, so no PDF has to be rendered to test how it is read.
    const std::vector<ImportRow> rows = parse_pdf_text(text, typed("incoming"));
    ASSERT_EQ(rows.size(), 1u);
    // Counting starts at the column header, so the invoice is row 2 although it stands on the
    // third line of the text.
    EXPECT_EQ(rows[0].row_number, 2);
    EXPECT_EQ(rows[0].payload.net_amount, "10.00");
    // The emptiness check must come first, as it keeps index 0 from being read in an empty list.
    // The line-by-line reading puts its warning first, so its absence there shows that the list
    // reading was used.
    EXPECT_TRUE(rows[0].warnings.empty() || rows[0].warnings[0] != PDF_LINE_WARNING);

    // Lines with ";" but no usable header fall back to the line-by-line reading.
    const std::vector<ImportRow> fallback =
        parse_pdf_text("Hinweis; bitte prüfen\nRG-12 01.06.2024 Post AG 19 % 11,90\n", {});
    // The note with the semicolon gives no row of its own; only the invoice line does.
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].payload.partner_name, "Post AG");
}

TEST(ExchangeImportPdf, RefusesPdfsWithoutInvoiceLines) {
    using kontavia::testing::image_only_pdf;
    using kontavia::testing::text_pdf;
    // Each cause has its own message, so the user can tell an encrypted file, a scan, a damaged
    // file and a letter without invoices apart. The last sample contains a date, which alone does
    // not make a line an invoice.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {text_pdf({{"geheim"}}, "kennwort"), "Die PDF-Liste ist verschlüsselt."},
        {image_only_pdf(), "Die PDF enthält keinen auslesbaren Text und benötigt OCR."},
        {"%PDF-1.7\nkaputt", "Die PDF-Liste konnte nicht gelesen werden."},
        {text_pdf({{"Brief ohne Rechnungen", "Datum 01.02.2024"}}),
         "In der PDF-Liste wurden keine eindeutigen Rechnungszeilen erkannt. Scans benötigen "
         "zuerst OCR."},
    };
    for (const auto& [bytes, message] : cases) {
        EXPECT_EQ(failure_of([&] { parse_import_file("liste.pdf", bytes, {}); }), message);
    }
}

}  // namespace
}  // namespace kontavia::exchange

namespace kontavia::exchange {
namespace {

TEST(ExchangeImportRequest, ReadsTheFileAndTheDefaultsAsText) {
    // "TWFu" is Base64 for "Man". Without a `defaults` object the type is "auto" and the rate 19.
    const ImportPreviewRequest plain =
        read_import_preview_request({{"filename", "Liste.csv"}, {"content_base64", "TWFu"}});
    EXPECT_EQ(plain.filename, "Liste.csv");
    EXPECT_EQ(plain.content, "Man");
    EXPECT_EQ(plain.defaults.invoice_type, "auto");
    EXPECT_EQ(plain.defaults.tax_rate, 19);

    // Account codes may arrive as JSON numbers and become text, so 8300 gives "8300"; null gives
    // an empty code. The request also shows that the file name may be left out.
    const ImportPreviewRequest typed_request =
        read_import_preview_request({{"content_base64", "TWFu"},
                                     {"defaults",
                                      {{"invoice_type", "outgoing"},
                                       {"tax_rate", 7},
                                       {"outgoing_account_code", 8300},
                                       {"incoming_account_code", nullptr}}}});
    EXPECT_EQ(typed_request.defaults.invoice_type, "outgoing");
    EXPECT_EQ(typed_request.defaults.tax_rate, 7);
    EXPECT_EQ(typed_request.defaults.outgoing_account_code, "8300");
    EXPECT_EQ(typed_request.defaults.incoming_account_code, "");
    // The rate may also be text with a decimal comma, as long as it reads as a rate: "7,0" becomes
    // 7.
    EXPECT_EQ(read_import_preview_request(
                  {{"content_base64", "TWFu"}, {"defaults", {{"tax_rate", "7,0"}}}})
                  .defaults.tax_rate,
              7);
}

}  // namespace
}  // namespace kontavia::exchange
