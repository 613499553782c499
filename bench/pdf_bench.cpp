// Timing of the business document PDFs, in process: a one-page invoice and an offer with 60
// positions over several pages. Each benchmark is repeated and reported as mean, median and
// deviation; bench/reference_invoice.py times the same invoice layout with ReportLab and prints
// the ratio of the two medians.
//
//   make bench && ./build-bench/pdf_bench
#include <benchmark/benchmark.h>

#include <string>

#include "kontavia/pdf/business_document.h"

namespace {

constexpr int REPETITIONS = 25;
constexpr int OFFER_POSITIONS = 60;

kontavia::BusinessDocumentData invoice_data() {
    kontavia::BusinessDocumentData data;
    data.kind = "invoice";
    data.document_number = "05-03-2025-0001";
    data.document_date = "2025-03-05";
    data.company_name = "Müller Bau GmbH";
    data.company_address = "Hauptstraße 12\n10115 Berlin";
    data.first_name = "Anna";
    data.last_name = "Müller";
    data.vat_id = "DE123456789";
    data.recipient_name = "Müller & Söhne <Nord>";
    data.recipient_address = "Am Hafen 3\n20457 Hamburg";
    data.subject = "Rechnung 05-03-2025-0001";
    data.description = "Dachsanierung inklusive Material, Anfahrt und Entsorgung der Altbestände";
    data.net_cents = 123456;
    data.tax_rate = 19;
    data.tax_cents = 23457;
    data.gross_cents = 146913;
    return data;
}

kontavia::BusinessDocumentData offer_data() {
    kontavia::BusinessDocumentData data = invoice_data();
    data.kind = "offer";
    data.valid_until = "2025-04-04";
    data.recipient_number = "K-0007";
    data.subject = "Sanierung Dachgeschoss";
    data.offer_text = "Sehr geehrte Damen und Herren,\nvielen Dank für Ihre Anfrage.";
    for (int i = 1; i <= OFFER_POSITIONS; ++i) {
        kontavia::BusinessDocumentItem item;
        item.position_number = i;
        item.description = "Position " + std::to_string(i) + " Dachlatten montieren";
        if (i % 3 == 0) item.details = "Inklusive Anfahrt, Kleinmaterial und Entsorgung.";
        item.quantity = i % 2 == 0 ? "1.5" : "12";
        item.unit = i % 2 == 0 ? "m²" : "Stck";
        item.unit_price_cents = 1999;
        item.line_total_cents = i % 2 == 0 ? 2999 : 23988;
        data.items.push_back(item);
    }
    return data;
}

void BM_OnePageInvoice(benchmark::State& state) {
    const kontavia::BusinessDocumentData data = invoice_data();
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

BENCHMARK(BM_OnePageInvoice)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_SixtyPositionOffer)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);

}  // namespace

BENCHMARK_MAIN();
