// Posting cost of the invoice model: an outgoing invoice with 50 positions at two rates (with its
// PDF) against the one-amount invoice of the old shape (with its PDF), both through the
// invoicing store on a real database file. Prints the median of each and their ratio; the goal
// is a ratio of at most 2.
//
//   make bench && ./build-bench/invoice_posting_bench
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kontavia/booking/invoice_request.h"
#include "kontavia/storage/invoicing_store.h"
#include "kontavia/storage/partners_store.h"
#include "kontavia/storage/repository.h"
#include "kontavia/storage/users_store.h"

namespace {

namespace json = boost::json;
using Clock = std::chrono::steady_clock;

// Untimed calls made before the first sample, so that first-use costs such as cold caches stay out
// of the median. When the callable posts, these calls write real invoices too.
constexpr int WARM_UP = 20;
constexpr int ROUNDS = 200;
constexpr int POSITIONS = 50;

// Takes its own copy, so sorting leaves the caller's order alone. For an even count this is the
// upper of the two middle values: 200 samples give index 100, the 101st smallest. The list must
// not be empty, which ROUNDS above zero ensures.
double median_microseconds(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Runs `post` 220 times in a row and times the last 200 one by one, so a single slow call shifts
// one sample and hardly moves the median. Whatever `post` writes stays in the database for the
// calls that follow.
template <typename Post>
double time_postings(Post post) {
    for (int i = 0; i < WARM_UP; ++i) post();
    std::vector<double> samples;
    samples.reserve(ROUNDS);
    for (int i = 0; i < ROUNDS; ++i) {
        const auto start = Clock::now();
        post();
        // The clock is read before push_back runs, so storing the sample is not timed. The
        // double-based duration keeps fractions of a microsecond.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return median_microseconds(std::move(samples));
}

}  // namespace

// The two medians on a database in `base`.
static void measure(const std::filesystem::path& base, const char* where) {
    // The process id keeps simultaneous runs apart; removing the folder first clears leftovers of
    // an earlier process that had the same id.
    const auto folder = base / ("kontavia-invoice-posting-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // Both medians live outside the block because they are printed after the repository is gone.
    double old_shape = 0;
    double positions = 0;
    {
        // The enclosing block destroys the repository and its stores before the folder with the
        // database file is deleted.
        kontavia::AccountingRepository repository(folder / "accounting.db");
        const json::object user = kontavia::UsersStore(repository)
                                      .register_user({{"username", "bench"},
                                                      {"password", "geheim123"},
                                                      {"password_confirmation", "geheim123"},
                                                      {"first_name", "Erika"},
                                                      {"last_name", "Muster"},
                                                      {"street", "Hauptstraße"},
                                                      {"house_number", "5"},
                                                      {"postal_code", "10115"},
                                                      {"city", "Berlin"},
                                                      {"company_name", "Muster Bau GmbH"},
                                                      {"vat_id", "DE123456789"},
                                                      {"iban", "DE89370400440532013000"}});
        kontavia::PartnerRequest customer;
        customer.partner_type = "customer";
        customer.name = "Kunde GmbH";
        customer.address = "Weg 2\n12345 Ort";
        // Both requests refer to this one customer by id, so creating the partner stays outside
        // the timing.
        const std::string customer_id(
            kontavia::PartnersStore(repository).create_partner(customer).at("id").as_string());
        kontavia::InvoicingStore invoicing(repository);

        const json::object one = {{"invoice_type", "outgoing"},
                                  {"invoice_date", "2025-03-05"},
                                  {"partner_id", customer_id},
                                  {"counter_account_code", "8400"},
                                  {"net_amount", "1234,56"},
                                  {"tax_rate", 19},
                                  {"description", "Dachsanierung inklusive Material"}};
        json::array items;
        // Every fifth position, starting with the first, carries 7 %: 10 positions at 7 % and 40
        // at 19 %. Each is 12.5 × 42.3456 = 529.32 net, so the 50 add up to 26466.00.
        for (int i = 0; i < POSITIONS; ++i) {
            items.push_back(json::object{{"description", "Position " + std::to_string(i + 1) +
                                                             ": Fliesen legen inklusive Kleber"},
                                         {"quantity", "12,5"},
                                         {"unit", i % 2 == 0 ? "MTK" : "HUR"},
                                         {"unit_price", "42,3456"},
                                         {"tax_rate", i % 5 == 0 ? 7 : 19}});
        }
        // Besides the positions, this request carries a service period and a cash discount that
        // the one-amount request lacks, so the ratio includes their cost as well.
        const json::object fifty = {{"invoice_type", "outgoing"},
                                    {"invoice_date", "2025-03-06"},
                                    {"partner_id", customer_id},
                                    {"items", items},
                                    {"service_period_start", "2025-02-01"},
                                    {"service_period_end", "2025-02-28"},
                                    {"cash_discount_percent", "2"},
                                    {"cash_discount_days", 7}};
        // The request is read at the edge as the route reads it, inside the timing.
        old_shape = time_postings([&] {
            (void)invoicing.post_invoice(kontavia::read_invoice_request(one, user, false));
        });
        // Runs on the same database after the 220 one-amount postings, so the two series do not
        // start from the same number of stored invoices.
        positions = time_postings([&] {
            (void)invoicing.post_invoice(kontavia::read_invoice_request(fifty, user, false));
        });
        // The checks and sums without PDF and writes, for where the time goes.
        const double old_preview = time_postings([&] {
            (void)invoicing.preview_invoice(kontavia::read_invoice_request(one, user, false));
        });
        const double fifty_preview = time_postings([&] {
            (void)invoicing.preview_invoice(kontavia::read_invoice_request(fifty, user, false));
        });
        std::printf("  preview (no PDF, no writes): one amount %.0f us, 50 positions %.0f us\n",
                    old_preview, fifty_preview);
    }
    std::filesystem::remove_all(folder);
    std::printf("%s\n", where);
    std::printf("  one-amount invoice (old shape, with PDF):  median %.0f us\n", old_shape);
    std::printf("  50-position invoice (two rates, with PDF):  median %.0f us\n", positions);
    // Medians of 5000 us and 9000 us would print 1.80. The goal is only printed, not enforced: a
    // higher ratio does not change the exit status.
    std::printf("  ratio 50 positions / one amount:            %.2f (goal <= 2)\n",
                positions / old_shape);
}

int main() {
    // On disk every commit waits for its sync; in memory the work of the posting itself shows.
    measure(std::filesystem::temp_directory_path(), "database in the temp folder (disk syncs):");
    // A missing path yields false here, so systems without /dev/shm print the disk figures alone.
    if (std::filesystem::is_directory("/dev/shm")) {
        measure("/dev/shm", "database in /dev/shm (memory, no sync cost):");
    }
    return 0;
}
