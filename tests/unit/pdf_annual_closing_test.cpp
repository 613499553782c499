// The annual closing PDF read back with poppler: texts of a draft and a finalized closing, the
// placeholder rows, money texts, the profile lines and the neutral company name, long lists with
// repeated header rows, the landscape page, footers and the file name.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kontavia/pdf/annual_closing_layout.h"
#include "kontavia/pdf/geometry.h"
#include "pdf_test_reader.h"

namespace kontavia {
namespace {

using pdf::mm;
using pdf::testing::appear_in_order;
using pdf::testing::occurrences;
using pdf::testing::read_pdf;
using pdf::testing::ReadPdf;

// Builds annual closings from hand-made ledger sums, turns them into PDF bytes and reads those
// back as pages of text and placed words, so the checks see what a reader of the document sees.
// Ledger sums pass through `draft_annual_closing`, for the locked state also through
// `finalized_closing`, and then through `generate`, which adds a profile and a fixed creation
// date. The tests share no state; each builds its own closing. The first pages carry the summary
// with the profit and loss table, the later ones the list of balances. Many expectations depend on
// column widths, since texts wrap inside their cells.
ClosingProfile sample_profile() {
    return ClosingProfile{"Müller Bau GmbH", "Anna",   "Müller",     "Hauptstraße", "5",
                          "10115",           "Berlin", "DE123456789"};
}

// Only the year is set, so both account lists stay empty and the counts keep their defaults. This
// drives the placeholder rows and the zero amounts.
AnnualClosing empty_draft(int year) {
    ClosingLedgerSums sums;
    sums.year = year;
    return draft_annual_closing(sums);
}

// A year with revenue, expense, a receivable and tax; `revenue_cents` sets the result.
AnnualClosing booked_year(std::int64_t revenue_cents, std::int64_t expense_cents) {
    // The three accounts need not balance: with 100000 and 10000 cents the debits are 119000 +
    // 10000 = 129000 and the credits 100000. Different totals show whether the debit and credit
    // sums are printed beside the right labels.
    ClosingLedgerSums sums;
    sums.year = 2025;
    // The accounts are given out of order on purpose of the checks: 8400 comes before 1400 here,
    // while the balance list is expected to begin with 1400. A list that merely kept the input
    // order would fail.
    sums.cumulative_accounts = {{"8400", "Erlöse 19 %", "REVENUE", 0, revenue_cents},
                                {"1400", "Forderungen", "ASSET", 119000, 0},
                                {"4930", "Bürobedarf", "EXPENSE", expense_cents, 0}};
    // The year's movements equal the cumulative ones, so nothing is carried in from earlier years
    // and both tables show the same amounts for an account.
    sums.year_accounts = sums.cumulative_accounts;
    // Entries and invoices get different counts, 4 and 3, so that a mix-up of the two summary rows
    // shows in the finalized test.
    sums.entry_count = 4;
    sums.invoice_count = 3;
    return draft_annual_closing(sums);
}

// The creation date is passed in rather than read from a clock, which keeps the printed "Erstellt
// am 05.01.2026" the same on every run.
ReadPdf generate(const AnnualClosing& closing, const ClosingProfile& profile = sample_profile()) {
    return read_pdf(generate_annual_closing_pdf(closing, profile, "2026-01-05"));
}

TEST(AnnualClosingPdf, DraftOfAnEmptyYear) {
    const AnnualClosing closing = empty_draft(2025);
    const ReadPdf pdf = generate(closing);
    // Even without bookings the balance list takes a page of its own, so two pages is the smallest
    // document these tests meet.
    ASSERT_EQ(pdf.pages.size(), 2u);
    EXPECT_NEAR(pdf.pages[0].width, mm(297), 0.5);
    EXPECT_NEAR(pdf.pages[0].height, mm(210), 0.5);
    EXPECT_EQ(pdf.title, "Jahresabschlussentwurf 2025");
    EXPECT_EQ(pdf.author, "Müller Bau GmbH");
    EXPECT_EQ(annual_closing_file_name(closing), "Jahresabschlussentwurf-2025.pdf");

    const std::string& summary = pdf.pages[0].text;
    // Texts that wrap in a narrow cell are listed word by word, as "Keine", "GuV-wirksamen",
    // "Buchungen", because other text may be read between their lines. Texts that stay on one line
    // are listed whole.
    EXPECT_TRUE(appear_in_order(
        summary, {"Jahresabschlussentwurf",
                  "Müller Bau GmbH | Geschaeftsjahr 2025 | Erstellt am 05.01.2026",
                  "Anna Müller | Hauptstraße 5, 10115 Berlin | DE123456789",
                  "Dokumentstatus",
                  "ENTWURF - nicht festgestellt",
                  "Zeitraum",
                  "01.01.2025 bis 31.12.2025",
                  "Buchungen",
                  "Belege",
                  "Erloese",
                  "Aufwendungen",
                  "Ergebnis",
                  "Summe Soll",
                  "Summe Haben",
                  "0,00 EUR",
                  "Vorlaeufige Gewinn- und Verlustrechnung",
                  "Konto",
                  "Bezeichnung",
                  "Bereich",
                  "GuV-Beitrag",
                  "Keine",
                  "GuV-wirksamen",
                  "Buchungen",
                  "im",
                  "Geschaeftsjahr.",
                  "Offene Abschlussarbeiten",
                  "- Inventur und Vollständigkeit des Anlage- und Umlaufvermögens prüfen.",
                  "Dieser automatisch erzeugte Entwurf ersetzt keine Inventur",
                  "Müller Bau GmbH - Jahresabschlussentwurf 2025",
                  "Entwurf - nicht festgestellt | Seite 1"}));
    // The five zeros belong to revenue, expenses, result, total debit and total credit. A sixth
    // would mean that the placeholder row also prints an amount.
    EXPECT_EQ(occurrences(summary, "0,00 EUR"), 5u);
    // The legal references are expected in the finalized closing only, so a draft must not show
    // them.
    EXPECT_EQ(occurrences(summary, "Rechtsgrundlagen"), 0u);

    // Each placeholder sits in the first cell of its row, the other cells stay empty: its words
    // wrap inside the "Konto" column and end left of the "Bezeichnung" column.
    for (const std::size_t page : {std::size_t{0}, std::size_t{1}}) {
        const pdf::testing::PdfWord* first = pdf.find_word(page, "Keine");
        const pdf::testing::PdfWord* second_column = pdf.find_word(page, "Bezeichnung");
        // Both pointers are dereferenced below, so a missing word has to end the test here.
        ASSERT_TRUE(first && second_column) << page;
        std::size_t words_on_first_line = 0;
        for (const pdf::testing::PdfWord& word : pdf.pages[page].words) {
            // The window runs from 1 point above the placeholder's first word to 40 points below
            // it, enough for its wrapped lines. Text in another cell of the same row would also
            // fall into it and fail the check against the second column.
            if (word.top < first->top - 1 || word.top > first->top + 40) continue;
            if (word.x < first->x - 1) continue;
            EXPECT_LT(word.x + word.width, second_column->x) << page << ": " << word.text;
            if (std::abs(word.top - first->top) < 1) ++words_on_first_line;
        }
        // "Keine" must stand alone on its line: the next word is too long for the rest of the
        // narrow column. A second word here would mean that the text runs across the cells.
        EXPECT_EQ(words_on_first_line, 1u) << page;
    }

    const std::string& balances = pdf.pages[1].text;
    // "Kontenbewe-" and "gungen bis" are the two halves of one word that is broken with a hyphen,
    // as it is wider than the first column.
    EXPECT_TRUE(appear_in_order(
        balances,
        {"Summen- und Saldenliste zum 31.12.",
         "Müller Bau GmbH | Geschaeftsjahr 2025 | Arbeitsgrundlage", "Konto", "Abschlussposition",
         "Saldo", "Keine", "Kontenbewe-", "gungen bis", "Entwurf - nicht festgestellt | Seite 2"}));
}

TEST(AnnualClosingPdf, FinalizedYearWithBookings) {
    // Finalizing starts from the same draft that `booked_year` gives, so the amounts stay those of
    // the draft while status, headings, title and file name change.
    const AnnualClosing closing =
        finalized_closing(booked_year(100000, 10000), "2026-01-05T09:00:00+00:00", "u-1", "Anna");
    const ReadPdf pdf = generate(closing);
    ASSERT_EQ(pdf.pages.size(), 2u);
    EXPECT_EQ(pdf.title, "Jahresabschluss 2025");
    // The status label is wider than its column and wraps inside it.
    EXPECT_EQ(annual_closing_file_name(closing), "Jahresabschluss-2025.pdf");

    const std::string& summary = pdf.pages[0].text;
    // The amounts follow from the cents passed in: revenue 1.000,00 less expense 100,00 gives the
    // result 900,00; then come total debit 1.290,00 and total credit 1.000,00. The receivable
    // counts in the totals but has no row in the profit and loss table.
    EXPECT_TRUE(appear_in_order(
        summary, {"Jahresabschluss",
                  "SYSTEMINTERN ABGESCHLOSSEN - Zeitraum",
                  "gesperrt",
                  "Buchungen",
                  "4",
                  "Belege",
                  "3",
                  "1.000,00 EUR",
                  "100,00 EUR",
                  "900,00 EUR",
                  "1.290,00 EUR",
                  "1.000,00 EUR",
                  "Gewinn- und Verlustrechnung",
                  "8400",
                  "Erlöse 19 %",
                  "Erloes",
                  "1.000,00 EUR",
                  "4930",
                  "Bürobedarf",
                  "Aufwand",
                  "100,00 EUR",
                  "Pruef- und Dokumentationshinweise",
                  "Rechtsgrundlagen des Aufstellungsrahmens: Paragraphen 242, 243 und 246 HGB.",
                  "Systemintern abgeschlossen - nicht automatisch festgestellt | Seite 1"}));
    // The heading loses its "Vorlaeufige", and the placeholder gives way once the table has rows.
    EXPECT_EQ(occurrences(summary, "Vorlaeufige"), 0u);
    EXPECT_EQ(occurrences(summary, "GuV-wirksamen"), 0u);

    // Balance list: receivables (22) before revenue (40) before expense (58); the position cell
    // has the side over the group.
    EXPECT_TRUE(
        appear_in_order(pdf.pages[1].text,
                        {"1400", "Forderungen", "Aktiva", "1.190,00 EUR Soll", "B. Umlaufvermögen",
                         "8400", "Erträge", "1.000,00 EUR Haben", "1. Umsatzerlöse", "4930",
                         "Aufwendungen", "100,00 EUR Soll",
                         "Systemintern abgeschlossen - nicht automatisch festgestellt | Seite 2"}));
}

TEST(AnnualClosingPdf, NegativeResultAndNeutralCompany) {
    ClosingProfile profile;
    // 10000 - 133456 = -123456 cents, which must print as -1.234,56 EUR. The value tests the minus
    // sign together with the thousands point and the decimal comma.
    const ReadPdf pdf = generate(booked_year(10000, 133456), profile);
    EXPECT_EQ(pdf.author, "Unternehmen");
    const std::string& summary = pdf.pages[0].text;
    EXPECT_TRUE(appear_in_order(summary, {"Ergebnis", "-1.234,56 EUR"}));
    EXPECT_TRUE(appear_in_order(summary, {"Unternehmen | Geschaeftsjahr 2025 | Erstellt am",
                                          "Unternehmen - Jahresabschlussentwurf 2025"}));
    EXPECT_TRUE(appear_in_order(pdf.pages[1].text,
                                {"Unternehmen | Geschaeftsjahr 2025 | Arbeitsgrundlage"}));
}

TEST(AnnualClosingPdf, LongListsContinueWithTheirHeaderRow) {
    ClosingLedgerSums sums;
    sums.year = 2025;
    // Each round adds one revenue and one asset account, so the profit and loss table gets 70 rows
    // and the balance list 140. Both are then too long for one landscape page.
    for (int i = 0; i < 70; ++i) {
        const std::string code = std::to_string(8000 + i);
        sums.cumulative_accounts.push_back({code, "Erlöskonto " + code, "REVENUE", 0, 100});
        // The bank names carry the revenue code too, so searches below use "Erlöskonto 8069" in
        // full; 8069 alone would also match "Bank 8069".
        sums.cumulative_accounts.push_back(
            {std::to_string(1000 + i), "Bank " + code, "ASSET", 100, 0});
    }
    sums.year_accounts = sums.cumulative_accounts;
    const ReadPdf pdf = generate(draft_annual_closing(sums));
    ASSERT_GE(pdf.pages.size(), 4u);

    // The profit and loss table runs over the first pages, each with its header row.
    std::size_t balance_start = 0;
    // The loop also stops at the end of the document when the heading is missing. `balance_start`
    // then equals the page count and the upper bound asserted below fails before the index is
    // used.
    while (balance_start < pdf.pages.size() &&
           occurrences(pdf.pages[balance_start].text, "Summen- und Saldenliste") == 0) {
        ++balance_start;
    }
    // The two bounds make sure that each list really covers at least two pages; otherwise the
    // loops over repeated headers would check nothing.
    ASSERT_GE(balance_start, 2u);
    ASSERT_LT(balance_start, pdf.pages.size() - 1);
    for (std::size_t page = 0; page < balance_start; ++page) {
        EXPECT_TRUE(appear_in_order(pdf.pages[page].text, {"Konto", "Bereich", "GuV-Beitrag"}))
            << page;
    }
    // The section with the open tasks closes the first part, so it belongs on the last page before
    // the balance list.
    EXPECT_EQ(occurrences(pdf.pages[balance_start - 1].text, "Offene Abschlussarbeiten"), 1u);
    // The last row is counted over all pages of the table: 0 would mean that it was lost at a page
    // break, 2 that it was printed again.
    std::size_t last_revenue_rows = 0;
    for (std::size_t page = 0; page < balance_start; ++page) {
        last_revenue_rows += occurrences(pdf.pages[page].text, "Erlöskonto 8069");
    }
    EXPECT_EQ(last_revenue_rows, 1u);
    // The balance list starts at the top of its own page and repeats its header row.
    EXPECT_TRUE(appear_in_order(pdf.pages[balance_start].text,
                                {"Summen- und Saldenliste zum 31.12.", "Abschlussposition"}));
    for (std::size_t page = balance_start + 1; page < pdf.pages.size(); ++page) {
        EXPECT_TRUE(appear_in_order(pdf.pages[page].text, {"Konto", "Abschlussposition", "Saldo"}))
            << page;
        // Only the header row repeats on the following pages, not the heading of the list. `page`
        // counts from zero, so the footer number is one higher.
        EXPECT_EQ(occurrences(pdf.pages[page].text, "Summen- und Saldenliste"), 0u);
        EXPECT_EQ(occurrences(pdf.pages[page].text, "Seite " + std::to_string(page + 1)), 1u);
    }
    // Assets come before revenue in the list, so the highest revenue code is its last row and must
    // be on the last page.
    EXPECT_EQ(occurrences(pdf.pages.back().text, "Erlöskonto 8069"), 1u);
}

}  // namespace
}  // namespace kontavia
