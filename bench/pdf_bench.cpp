// Timing of the PDFs, in process: the sample one-page invoice of the PDF tests, an offer with 60
// positions over several pages and the invoice export table of 2000 invoices (exchange_bench
// times the whole export over HTTP against the sqlite3 shell). Each benchmark is repeated and reported as
// mean, median and deviation; bench/reference_invoice.py times the same invoice layout with
// ReportLab and prints the ratio of the two medians.
//
//   make bench && ./build-bench/pdf_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/pdf/invoice_export_pdf.h"

namespace {

constexpr int REPETITIONS = 25;
constexpr int OFFER_POSITIONS = 60;
constexpr std::size_t DETAILS_EVERY = 3;
constexpr int EXPORT_INVOICES = 2000;

kontavia::BusinessDocumentData offer_data() {
    kontavia::BusinessDocumentData data = kontavia::pdf::testing::sample_offer(OFFER_POSITIONS);
    for (std::size_t i = 0; i < data.items.size(); i += DETAILS_EVERY) {
        data.items[i].details = "Inklusive Anfahrt, Kleinmaterial und Entsorgung.";
    }
    return data;
}

void BM_OnePageInvoice(benchmark::State& state) {
    const kontavia::BusinessDocumentData data = kontavia::pdf::testing::sample_invoice();
    for (auto _ : state) {
        std::string pdf = kontavia::generate_business_document(data);
        benchmark::DoNotOptimize(pdf);
    }
}

void BM_SixtyPositionOffer(benchmark::State& state) {
    const kontavia::BusinessDocumentData data = offer_data();
    for (auto _ : state) {
        std::string pdf = kontavia::generate_business_document(data);
        benchmark::DoNotOptimize(pdf);
    }
}

void BM_InvoiceExport(benchmark::State& state) {
    std::vector<kontavia::exchange::ExportInvoice> invoices(EXPORT_INVOICES);
    for (int i = 0; i < EXPORT_INVOICES; ++i) {
        auto& invoice = invoices[static_cast<std::size_t>(i)];
        invoice.invoice_type = i % 3 == 0 ? "incoming" : "outgoing";
        invoice.invoice_number = "RE-2025-" + std::to_string(10000 + i);
        invoice.invoice_date = "2025-03-05";
        invoice.partner_name = "Kunde " + std::to_string(i % 97) + " Müller & Söhne GmbH";
        invoice.counter_account_code = i % 2 == 0 ? "8400" : "4930";
        invoice.net_cents = 1000 + 37 * i;
        invoice.tax_rate = 19;
        invoice.tax_cents = invoice.net_cents * 19 / 100;
        invoice.gross_cents = invoice.net_cents + invoice.tax_cents;
        invoice.status = i % 4 == 0 ? "paid" : "open";
    }
    for (auto _ : state) {
        std::string pdf = kontavia::pdf::generate_invoice_export_pdf(invoices, "Muster Bau GmbH",
                                                                     "Alle Rechnungen", "2025-03-05");
        benchmark::DoNotOptimize(pdf);
    }
}

BENCHMARK(BM_OnePageInvoice)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_SixtyPositionOffer)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_InvoiceExport)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);

}  // namespace

BENCHMARK_MAIN();
