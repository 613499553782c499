// Timing of the business document PDFs, in process: the sample one-page invoice of the PDF tests
// and an offer with 60 positions over several pages. Each benchmark is repeated and reported as
// mean, median and deviation; bench/reference_invoice.py times the same invoice layout with
// ReportLab and prints the ratio of the two medians.
//
//   make bench && ./build-bench/pdf_bench
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "kontavia/pdf/business_document.h"

namespace {

constexpr int REPETITIONS = 25;
constexpr int OFFER_POSITIONS = 60;
constexpr std::size_t DETAILS_EVERY = 3;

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

BENCHMARK(BM_OnePageInvoice)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_SixtyPositionOffer)->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS);

}  // namespace

BENCHMARK_MAIN();
