// E-invoice benchmark: the time to read one e-invoice into its record (median over the files of
// the public test material) next to libxml2's own `xmllint --noout` parsing the same files, and
// the time to store a one-page e-invoice PDF as an invoice document next to a plain one-page
// invoice PDF (both through the invoice documents store, without HTTP), and the upload of an
// XML e-invoice (read, checked, laid out as PDF and stored with the text of its layout) next to
// the poppler text extraction of the same PDF that such an upload once added to it, interleaved.
//
//   ./build-test/einvoice_bench ../shared/data/e-invoice   # the folder of the test material
//
// Reading times are the median of 15 reads per file; xmllint parses each file 100 times in one
// process (--repeat), so its start-up is spread over the parses. Needs `xmllint` on the PATH.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/fixtures/pdf/sample_business_documents.h"
#include "kontavia/einvoice/consistency_checks.h"
#include "kontavia/einvoice/e_invoice_pdf.h"
#include "kontavia/einvoice/e_invoice_reader.h"
#include "kontavia/documents/pdf_text.h"
#include "kontavia/pdf/business_document.h"
#include "kontavia/storage/e_invoices_store.h"
#include "kontavia/storage/invoice_documents_store.h"
#include "kontavia/storage/repository.h"

extern char** environ;

namespace {

using namespace kontavia;
using Clock = std::chrono::steady_clock;

constexpr int READS_PER_FILE = 15;
constexpr int XMLLINT_REPEATS = 100;  // fixed by xmllint --repeat
constexpr int UPLOADS = 25;
constexpr const char* SAMPLE =
    "xrechnung-testsuite/business-cases/standard/01.01a-INVOICE_uncefact.xml";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double milliseconds_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time of `xmllint --noout --repeat <file>` divided by its parses.
double xmllint_parse_ms(const std::filesystem::path& file) {
    const std::string path = file.string();
    std::vector<char*> argv{const_cast<char*>("xmllint"), const_cast<char*>("--noout"),
                            const_cast<char*>("--repeat"), const_cast<char*>(path.c_str()),
                            nullptr};
    return milliseconds_of([&] {
               pid_t pid = 0;
               if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv.data(), environ) != 0) {
                   std::fprintf(stderr, "xmllint nicht gefunden\n");
                   std::exit(1);
               }
               int status = 0;
               waitpid(pid, &status, 0);
           }) /
           XMLLINT_REPEATS;
}

std::vector<std::filesystem::path> xml_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void reading(const std::vector<std::filesystem::path>& files) {
    std::vector<double> ours;
    std::vector<double> xmllint;
    for (const auto& file : files) {
        const std::string xml = read_file(file);
        std::vector<double> runs;
        for (int run = 0; run < READS_PER_FILE; ++run) {
            runs.push_back(milliseconds_of([&] { (void)einvoice::read_e_invoice(xml); }));
        }
        ours.push_back(median(runs));
        xmllint.push_back(xmllint_parse_ms(file));
    }
    const double our_median = median(ours);
    const double xmllint_median = median(xmllint);
    std::printf("Lesen einer E-Rechnung (%zu Dateien, Median): %.3f ms\n", files.size(),
                our_median);
    std::printf("xmllint --noout, gleiche Dateien (Median):    %.3f ms\n", xmllint_median);
    std::printf("Verhältnis Lesen / xmllint:                   %.2f\n",
                our_median / xmllint_median);
}

double upload_ms(InvoiceDocumentsStore& store, const std::string& name, const std::string& pdf) {
    std::vector<double> runs;
    for (int run = 0; run < UPLOADS; ++run) {
        runs.push_back(milliseconds_of([&] { (void)store.create_invoice_document({name, pdf}); }));
    }
    return median(runs);
}

void uploading(const std::filesystem::path& material) {
    const std::string xml = read_file(material / SAMPLE);
    const einvoice::EInvoice invoice = einvoice::read_e_invoice(xml);
    const auto warnings = einvoice::check_e_invoice(invoice);
    const std::string with_xml = einvoice::render_e_invoice_pdf(invoice, warnings, xml, "x.xml");
    // A plain one-page PDF: the house invoice layout, as the other benchmarks use it.
    const std::string plain = generate_business_document(pdf::testing::sample_invoice());

    const auto folder = std::filesystem::temp_directory_path() / "kontavia-einvoice-bench";
    std::filesystem::remove_all(folder);
    AccountingRepository repository(folder / "accounting.db");
    InvoiceDocumentsStore store(repository);
    const double e_invoice = upload_ms(store, "e-rechnung.pdf", with_xml);
    const double plain_upload = upload_ms(store, "rechnung.pdf", plain);
    std::printf("Upload 1-seitige E-Rechnungs-PDF (Median):    %.2f ms\n", e_invoice);
    std::printf("Upload 1-seitige PDF ohne XML (Median):       %.2f ms\n", plain_upload);
    std::printf("Verhältnis:                                   %.2f\n", e_invoice / plain_upload);

    // The XML upload as it is now, and the reading back of its PDF with poppler that it used
    // to add (the layout's text replaced it), in alternating rounds.
    EInvoicesStore e_invoices(repository);
    std::vector<double> xml_uploads;
    std::vector<double> read_backs;
    for (int run = 0; run < UPLOADS; ++run) {
        const auto upload_once = [&] {
            xml_uploads.push_back(milliseconds_of(
                [&] { (void)e_invoices.create_e_invoice({"R-" + std::to_string(run) + ".xml", xml}); }));
        };
        const auto read_back_once = [&] {
            read_backs.push_back(milliseconds_of([&] { (void)extract_pdf_text(with_xml); }));
        };
        if (run % 2 == 0) {
            upload_once();
            read_back_once();
        } else {
            read_back_once();
            upload_once();
        }
    }
    const double xml_upload = median(xml_uploads);
    const double read_back = median(read_backs);
    std::printf("Upload XML-E-Rechnung (Median):               %.2f ms\n", xml_upload);
    std::printf("Zurücklesen der PDF mit poppler (Median):     %.2f ms\n", read_back);
    std::printf("Vorher (Upload + Zurücklesen) / jetzt:        %.2f\n",
                (xml_upload + read_back) / xml_upload);
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: einvoice_bench <Ordner mit dem E-Rechnungs-Testmaterial>\n");
        return 2;
    }
    const std::filesystem::path material(argv[1]);
    reading(xml_files(material));
    uploading(material);
    return 0;
}
