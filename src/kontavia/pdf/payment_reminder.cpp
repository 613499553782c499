// The payment reminder layout: letterhead block with the title and the reminder data,
// recipient, subject, the level's text, the invoice table with the open amount, the payment
// request with the bank data, and a footer with the invoice number and the page number.
#include "kontavia/pdf/payment_reminder.h"

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/pdf/business_layouts.h"
#include "kontavia/pdf/display_format.h"
#include "kontavia/pdf/document.h"

namespace kontavia {
namespace {

using namespace pdf;

// The side margins of 20 mm match FOOTER_LEFT, so the body and the footer rule start at the same
// left edge; change them together.
constexpr Padding REMINDER_MARGINS{mm(18), mm(20), mm(20), mm(20)};
constexpr ParagraphStyle BODY{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle SMALL{FontFace::HELVETICA, 7.5, 10, MUTED, TextAlign::LEFT, 6, 0};
constexpr ParagraphStyle HEADING{FontFace::HELVETICA_BOLD, 20, 24, GREEN_DARK, TextAlign::RIGHT,
                                 0,                        0};
constexpr ParagraphStyle SUBJECT{FontFace::HELVETICA_BOLD, 13, 17, INK, TextAlign::LEFT, 12, 7};
constexpr ParagraphStyle RIGHT{FontFace::HELVETICA, 9.5, 14, INK, TextAlign::RIGHT, 6, 0};
constexpr ParagraphStyle RIGHT_BOLD{FontFace::HELVETICA_BOLD, 9.5, 14, GREEN_DARK,
                                    TextAlign::RIGHT,         6,   0};
constexpr ParagraphStyle CELL{FontFace::HELVETICA, 9, 12, INK, TextAlign::LEFT, 0, 0};
constexpr ParagraphStyle CELL_RIGHT{FontFace::HELVETICA, 9, 12, INK, TextAlign::RIGHT, 0, 0};
constexpr ParagraphStyle CELL_BOLD{FontFace::HELVETICA_BOLD, 9, 12, GREEN_DARK, TextAlign::LEFT,
                                   0,                        0};
constexpr ParagraphStyle CELL_BOLD_RIGHT{FontFace::HELVETICA_BOLD, 9, 12, GREEN_DARK,
                                         TextAlign::RIGHT,         0, 0};

// Widths that must agree: 92 + 78 = 170 mm here, 120 + 50 = 170 mm in AMOUNT_COLUMNS, and 190 - 20
// = 170 mm for the footer rule. Changing one alone makes the right edges of the page drift apart.
const std::vector<double> HEADER_COLUMNS{mm(92), mm(78)};
// 31 + 47 = 78 mm, the second header column, because this table is nested in a cell of that
// column.
const std::vector<double> INFO_COLUMNS{mm(31), mm(47)};
const std::vector<double> AMOUNT_COLUMNS{mm(120), mm(50)};
constexpr Padding HEADER_PADDING{0, 0, mm(2), 0};
constexpr Padding INFO_PADDING{mm(1.5), 0, mm(1.5), 0};
constexpr Padding AMOUNT_PADDING{mm(2.5), mm(3), mm(2.5), mm(3)};
constexpr double INFO_LINE_WIDTH = 0.4;
constexpr double AMOUNT_LINE_WIDTH = 0.8;

constexpr double FOOTER_LINE_Y = mm(14);
constexpr double FOOTER_BASELINE = mm(9.5);
constexpr double FOOTER_LEFT = mm(20);
constexpr double FOOTER_RIGHT = mm(190);
constexpr TextStyle FOOTER_TEXT{FontFace::HELVETICA, 7, MUTED};
constexpr std::size_t FOOTER_MAX_CHARACTERS = 115;

// Sender and recipient share this block: a bold name and plain lines in a single paragraph, so the
// line spacing is that of BODY throughout.
Paragraph name_block(const std::string& name, const std::vector<std::string>& lines) {
    std::vector<TextRun> runs{bold_run(name)};
    // The line feed leads each run instead of ending the one before, as a trailing one would add
    // an empty line to the block. Name "A" with lines "B" and "C" gives the runs "A", "\nB", "\nC"
    // and so three lines.
    for (const std::string& line : lines) runs.push_back(plain_run("\n" + line));
    return Paragraph(BODY, std::move(runs));
}

// The text of the level: friendly at first, firmer with each Mahnung.
std::string level_text(const PaymentReminderData& data) {
    const std::string invoice = "unsere Rechnung " + data.invoice_number + " vom " +
                                format_german_date(data.invoice_date);
    const std::string due = format_german_date(data.due_date);
    // The texts begin in lower case because they continue the salutation, which ends in a comma.
    switch (data.level) {
        case 1:
            return "sicher ist es Ihrer Aufmerksamkeit entgangen: " + invoice + " war am " + due +
                   " fällig, ein Zahlungseingang ist bei uns bisher nicht vollständig verbucht. "
                   "Sollten Sie die Zahlung inzwischen veranlasst haben, betrachten Sie dieses "
                   "Schreiben bitte als gegenstandslos.";
        // Refers to the Zahlungserinnerung as already sent, without consulting data.earlier; the
        // caller picks level 2 only after a level 1.
        case 2:
            return "trotz unserer Zahlungserinnerung ist " + invoice + " (fällig am " + due +
                   ") noch nicht vollständig beglichen. Wir bitten Sie, den offenen Betrag "
                   "umgehend zu überweisen.";
        // Takes level 3 and any value outside 1 to 3, the same fallback as reminder_title, so
        // title and text agree. The deadline "unten" is the one in the payment request that
        // reminder_story places after the amount table.
        default:
            return "leider haben Sie auf unsere bisherigen Schreiben zu " + invoice +
                   " (fällig am " + due +
                   ") nicht reagiert. Wir fordern Sie letztmalig auf, den offenen Betrag bis zur "
                   "unten genannten Frist zu zahlen. Danach behalten wir uns weitere Schritte "
                   "vor.";
    }
}

// A grid of two rows: sender block and title on top, then an empty cell and the nested table of
// reminder data, which thereby sits below the title at the right.
Table header_block(const PaymentReminderData& data) {
    std::vector<std::string> company_lines = text_lines(data.company_address);
    const std::string contact = contact_name(data.first_name, data.last_name);
    // Contact and VAT ID are added only when they hold text, since an empty entry would print as a
    // blank line. The VAT ID is trimmed first, so one made of blanks counts as missing.
    if (!contact.empty()) company_lines.push_back(contact);
    const std::string vat_id = trim_unicode(data.vat_id);
    if (!vat_id.empty()) company_lines.push_back("USt-IdNr.: " + vat_id);
    Table info(INFO_COLUMNS,
               {{Paragraph(SMALL, "Datum"), Paragraph(RIGHT, format_german_date(data.reminder_date))},
                {Paragraph(SMALL, "Rechnungsnummer"), Paragraph(RIGHT_BOLD, data.invoice_number)},
                {Paragraph(SMALL, "Rechnungsdatum"),
                 Paragraph(RIGHT, format_german_date(data.invoice_date))},
                {Paragraph(SMALL, "Fällig seit"), Paragraph(RIGHT, format_german_date(data.due_date))}});
    // Negative indices count from the end: the line runs below each row except the last,
    // separating the rows without closing off the table.
    info.style.padding({}, INFO_PADDING)
        .vertical_align({}, VerticalAlign::TOP)
        .line_below({0, 0, -1, -2}, INFO_LINE_WIDTH, LINE);
    Table header(HEADER_COLUMNS, {{name_block(data.company_name, company_lines),
                                   Paragraph(HEADING, std::string(reminder_title(data.level)))},
                                  {TableCell(), std::move(info)}});
    header.style.padding({}, HEADER_PADDING).vertical_align({}, VerticalAlign::TOP);
    return header;
}

// The amounts are printed as given and not recalculated, so the caller must supply figures that
// add up: gross 119000 less settled 19000 cents needs open 100000.
Table amount_table(const PaymentReminderData& data) {
    const auto row = [](std::string label, std::int64_t cents, bool strong) {
        return std::vector<TableCell>{
            Paragraph(strong ? CELL_BOLD : CELL, std::move(label)),
            Paragraph(strong ? CELL_BOLD_RIGHT : CELL_RIGHT, format_money(cents))};
    };
    std::vector<std::vector<TableCell>> rows;
    rows.push_back(row("Rechnungsbetrag (Rechnung " + data.invoice_number + ")", data.gross_cents,
                       false));
    // Without payments or credits the table has just two rows. The sign is flipped so that 19000
    // settled cents read as a deduction, -19000.
    if (data.settled_cents > 0) {
        rows.push_back(row("Bereits gezahlt oder gutgeschrieben", -data.settled_cents, false));
    }
    rows.push_back(row("Offener Betrag", data.open_cents, true));
    Table table(AMOUNT_COLUMNS, std::move(rows));
    // The highlight addresses the last row from the end because the open amount is the second or
    // the third row, depending on the settled one.
    table.style.padding({}, AMOUNT_PADDING)
        .background({0, -1, -1, -1}, GREEN_SOFT)
        .line_above({0, -1, -1, -1}, AMOUNT_LINE_WIDTH, GREEN);
    return table;
}

// Builds the body in reading order. The order carries meaning: the level's text and the request
// both speak of the open amount shown in the table between them.
std::vector<Flowable> reminder_story(const PaymentReminderData& data) {
    std::vector<Flowable> story;
    story.emplace_back(header_block(data));
    story.emplace_back(Spacer{mm(9)});
    story.emplace_back(name_block(data.recipient_name, text_lines(data.recipient_address)));
    story.emplace_back(Spacer{mm(12)});
    story.emplace_back(Paragraph(SUBJECT, std::string(reminder_title(data.level)) +
                                              " zur Rechnung " + data.invoice_number));
    story.emplace_back(Paragraph(BODY, "Sehr geehrte Damen und Herren,"));
    story.emplace_back(Paragraph(BODY, level_text(data)));
    story.emplace_back(Spacer{mm(5)});
    story.emplace_back(amount_table(data));
    story.emplace_back(Spacer{mm(5)});
    std::string request = "Bitte überweisen Sie den offenen Betrag bis zum " +
                          format_german_date(data.payment_deadline);
    const std::string iban = trim_unicode(data.iban);
    // BIC and bank name appear only together with an IBAN, as they complete the phrase about the
    // account. Without one the sentence ends after the deadline.
    if (!iban.empty()) {
        request += " auf unser Konto IBAN " + iban;
        if (!trim_unicode(data.bic).empty()) request += ", BIC " + trim_unicode(data.bic);
        if (!trim_unicode(data.bank_name).empty()) request += " (" + trim_unicode(data.bank_name) + ")";
    }
    // The leading full stop closes the first sentence in both cases, with or without bank data.
    request += ". Bitte geben Sie dabei die Rechnungsnummer " + data.invoice_number + " an.";
    story.emplace_back(Paragraph(BODY, request));
    // Each earlier letter is titled by its own level, in the order given: "Zahlungserinnerung vom
    // 04.03.2025, 1. Mahnung vom 20.03.2025." An empty list leaves the paragraph out.
    if (!data.earlier.empty()) {
        std::string earlier = "Bisherige Schreiben zu dieser Rechnung: ";
        for (std::size_t i = 0; i < data.earlier.size(); ++i) {
            if (i > 0) earlier += ", ";
            earlier += std::string(reminder_title(data.earlier[i].level)) + " vom " +
                       format_german_date(data.earlier[i].reminder_date);
        }
        story.emplace_back(Paragraph(SMALL, earlier + "."));
    }
    story.emplace_back(Spacer{mm(5)});
    story.emplace_back(Paragraph(BODY, "Mit freundlichen Grüßen"));
    story.emplace_back(Paragraph(BODY, data.company_name));
    return story;
}

}  // namespace

// The views point to string literals and stay valid for the whole run. Callers copy them into a
// std::string before joining them with other text.
std::string_view reminder_title(int level) {
    switch (level) {
        case 1:
            return "Zahlungserinnerung";
        case 2:
            return "1. Mahnung";
        default:
            return "2. Mahnung";
    }
}

std::string render_payment_reminder(const PaymentReminderData& data) {
    DocumentTemplate document;
    document.page = PageSetup{PageOrientation::PORTRAIT, REMINDER_MARGINS};
    document.title = std::string(reminder_title(data.level)) + " " + data.invoice_number;
    document.author = data.company_name;
    // Cut from the end and counted in code points, so "ü" counts once despite its two bytes. The
    // fixed middle part takes 22 characters; with a 12-character invoice number a company name of
    // up to 81 fits uncut.
    const std::string footer = first_code_points(
        data.company_name + "  |  Rechnungsnummer: " + data.invoice_number, FOOTER_MAX_CHARACTERS);
    // The callback holds a reference to the local footer, so it may run only while this function
    // does. Rendering below happens before the return; handing the document out for later use
    // would need a copy instead.
    document.decorate_page = [&footer](PageCanvas& canvas, int page_number) {
        canvas.draw_line(FOOTER_LEFT, FOOTER_LINE_Y, FOOTER_RIGHT, FOOTER_LINE_Y, 1, LINE);
        canvas.draw_text(footer, FOOTER_LEFT, FOOTER_BASELINE, FOOTER_TEXT);
        // Right-aligned at the end of the rule, so page numbers with more digits grow to the left.
        canvas.draw_text("Seite " + std::to_string(page_number), FOOTER_RIGHT, FOOTER_BASELINE,
                         FOOTER_TEXT, TextAlign::RIGHT);
    };
    return render_pdf(document, reminder_story(data));
}

}  // namespace kontavia
