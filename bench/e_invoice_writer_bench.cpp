// E-invoice writer benchmark: writing the XRechnung XML (CII and UBL) of a 50-position invoice
// next to reading it back with our reader, and writing the ZUGFeRD PDF (PDF/A-3 with embedded
// fonts, output intent, XMP and the XML) next to writing today's invoice PDF of the same invoice.
// Goal: each ratio at most 1.5.
//
//   ./build-test/e_invoice_writer_bench
//
// Each figure is the median of 101 runs after 5 warm-up runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/einvoice/e_invoice_writer.h"
#include "kontavia/pdf/business_document.h"

namespace {

using namespace kontavia;
using Clock = std::chrono::steady_clock;

// An odd count leaves a true middle value: after sorting, index 101 / 2 = 50 has 50 runs on either
// side. With an even count, median_ms would return the upper of the two middle runs instead of
// their mean.
constexpr int RUNS = 101;
constexpr int WARM_UP = 5;
// A multiple of five keeps the mix of rates exact: 50 positions give 40 at 19 % and 10 at 7 %. The
// PDF figures do not use this count.
constexpr int POSITIONS = 50;

// Calls `work` 106 times in all and times only the last 101, each on its own, so one slow run
// shifts the sort order but not the result much. `work` must be repeatable and leave nothing
// behind that makes later runs cheaper or dearer. An exception from it ends the measurement.
double median_ms(const std::function<void()>& work) {
    for (int run = 0; run < WARM_UP; ++run) work();
    std::vector<double> runs;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        work();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A complete XRechnung record with `positions` positions at 19 % and 7 %.
einvoice::OutgoingEInvoice invoice_with(int positions) {
    einvoice::OutgoingEInvoice out;
    einvoice::EInvoice& record = out.record;
    record.profile = std::string(einvoice::XRECHNUNG_PROFILE);
    record.type_code = "380";
    record.invoice_number = "05-03-2025-0001";
    record.issue_date = "2025-03-05";
    record.due_date = "2025-03-19";
    record.currency = "EUR";
    record.buyer_reference = "04011000-12345-67";
    // The braces fill the members by position, so the order must follow the declaration of the
    // party type; two swapped strings would still compile.
    record.seller = {"Müller Bau GmbH",
                     "DE123456789",
                     "27/123/45678",
                     {"Hauptstraße 12", "", "", "10115", "Berlin", "", "DE"},
                     {"Anna Müller", "+49 30 1234567", "rechnung@mueller-bau.de"},
                     "rechnung@mueller-bau.de",
                     "EM"};
    record.buyer = {"Kunde Nord AG",
                    "DE987654321",
                    "",
                    {"Am Hafen 3", "", "", "20457", "Hamburg", "", "DE"},
                    {},
                    "einkauf@kunde-nord.de",
                    "EM"};
    // The last value repeats the invoice number set above; change both together.
    record.payment = {"58", "DE89370400440532013000", "COBADEFFXXX", "", "05-03-2025-0001"};
    record.delivery.date = "2025-03-05";
    // Net sums in cents per rate: index 0 for 19 %, index 1 for 7 %.
    std::int64_t net[2] = {0, 0};
    for (int i = 1; i <= positions; ++i) {
        const bool reduced = i % 5 == 0;
        einvoice::InvoiceLine line;
        line.id = std::to_string(i);
        line.name = "Position " + std::to_string(i) + ": Fliesen verlegen inklusive Material";
        // Quantity, price, `net_cents`, `net_amount` and the amount added to `net` are separate
        // literals for one product, 246.788544 rounded to 246.79. Changing one means changing the
        // others, or the lines no longer match the totals.
        line.quantity = "12.3456";
        line.unit_code = "MTK";
        line.net_price = "19.99";
        line.price_base_quantity = "1";
        line.net_cents = 24679;  // 12.3456 × 19.99 = 246.788544
        line.net_amount = "246.79";
        line.tax_category = "S";
        line.tax_rate = reduced ? "7" : "19";
        net[reduced ? 1 : 0] += 24679;
        record.lines.push_back(std::move(line));
    }
    // Adding 50 before the integer division rounds half a cent up, without floating point. With 50
    // positions, 987160 cents at 19 % give 187560.4, so 187560; 246790 cents at 7 % give 17275.3,
    // so 17275.
    const std::int64_t tax19 = (net[0] * 19 + 50) / 100;
    const std::int64_t tax7 = (net[1] * 7 + 50) / 100;
    record.tax_breakdown = {{"S", "19", net[0], tax19, "", ""}, {"S", "7", net[1], tax7, "", ""}};
    // Nothing is added to or taken off the lines, so line total and tax basis are equal: 1233950
    // cents for 50 positions, 1438785 with tax, all of it still due.
    record.totals.line_total_cents = net[0] + net[1];
    record.totals.tax_basis_cents = net[0] + net[1];
    record.totals.tax_total_cents = tax19 + tax7;
    record.totals.grand_total_cents = net[0] + net[1] + tax19 + tax7;
    record.totals.amount_due_cents = record.totals.grand_total_cents;
    // Repeats `due_date` as text.
    record.payment_terms = "Zahlbar ohne Abzug bis 19.03.2025.";
    return out;
}

void xml_figures() {
    const einvoice::OutgoingEInvoice invoice = invoice_with(POSITIONS);
    for (const auto syntax : {einvoice::InvoiceSyntax::CII, einvoice::InvoiceSyntax::UBL}) {
        const char* name = einvoice::syntax_name(syntax).data();
        // Written once outside the timing, so the read figure holds no writing time.
        const std::string xml = einvoice::checked_e_invoice(invoice, syntax);
        const double write = median_ms([&] { (void)einvoice::write_e_invoice(invoice, syntax); });
        const double read = median_ms([&] { (void)einvoice::read_e_invoice(xml); });
        // Printed for information only; the ratio below divides plain writing by reading.
        const double checked =
            median_ms([&] { (void)einvoice::checked_e_invoice(invoice, syntax); });
        std::printf(
            "%s, %d Positionen (%zu Bytes): schreiben %.3f ms, lesen %.3f ms, "
            "Verhältnis %.2f; schreiben mit Rücklesen %.3f ms\n",
            name, POSITIONS, xml.size(), write, read, write / read, checked);
    }
}

void pdf_figures() {
    const BusinessDocumentData data = pdf::testing::sample_invoice();
    FacturXAttachment attachment;
    // Prepared before the timing, so the PDF ratio leaves out the cost of writing the XML. The XML
    // has one position of its own and is not derived from `data`.
    attachment.xml = einvoice::write_e_invoice(invoice_with(1), einvoice::InvoiceSyntax::CII);
    attachment.timestamp = "2025-03-05T10:00:00Z";
    // These two results serve only for the sizes in the printout; the timed runs generate their
    // own.
    const std::string archived = generate_factur_x_document(data, attachment);
    const std::string plain = generate_business_document(data);
    const double factur_x = median_ms([&] { (void)generate_factur_x_document(data, attachment); });
    const double today = median_ms([&] { (void)generate_business_document(data); });
    std::printf(
        "ZUGFeRD-PDF (PDF/A-3, %zu Bytes): %.3f ms; Rechnungs-PDF (%zu Bytes): %.3f ms; "
        "Verhältnis %.2f\n",
        archived.size(), factur_x, plain.size(), today, factur_x / today);
}

}  // namespace

// The ratios are printed, not compared with the goal, so exit status 0 only means that both parts
// ran through.
int main() {
    xml_figures();
    pdf_figures();
    return 0;
}
