// The BWA over HTTP: the record computed from posted invoices, signed month sums, the year rules,
// and the PDF download with badge or logo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/base64.h"
#include "kontavia/core/json.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;

// Checks the BWA record and its PDF against invoices posted over HTTP and entries written straight
// into the database. A test first posts invoices through the base fixture, then calls book() for
// postings with a free choice of accounts, and then fetches the report and compares whole month
// rows as JSON text. book() hangs its entries on an existing invoice, so at least one invoice must
// be posted before it. Payloads give amounts in euros as text, while book() and the expected
// records use whole cents. The expected values rest on a server whose current year is 2025.
class BwaApi : public testing::BookkeepingApiTest {
  protected:
    // Without an ORDER BY this may be any invoice, which is enough because the id only fills the
    // invoice_id of a manual entry. On an empty table there is no row to read and SQLiteCpp
    // throws.
    std::string first_invoice_id() {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
        return db.execAndGet("SELECT id FROM invoices LIMIT 1").getString();
    }
    // A hand-made entry on `date` with one debit and one credit line (booked as a payment entry,
    // of which an invoice may have several).
    void book(const std::string& date, const std::string& debit, const std::string& credit,
              int cents) {
        // The quotes are part of the value, so it can be spliced into both statements as an SQL
        // literal, 'manual-1', then 'manual-2'. Counting up keeps the ids distinct within a test.
        const std::string id = "'manual-" + std::to_string(++manual_entries) + "'";
        const std::string amount = std::to_string(cents);
        exec_sql(
            "INSERT INTO journal_entries (id, invoice_id, entry_kind, entry_date, reference, "
            "description, created_at) VALUES (" +
            id + ", '" + first_invoice_id() + "', 'payment', '" + date +
            "', 'M', 'Storno', '2025-01-15T10:00:00+00:00')");
        // Both lines carry the same amount on opposite sides, so the entry balances whatever
        // accounts are passed.
        exec_sql(
            "INSERT INTO journal_lines (journal_entry_id, account_code, debit_cents, "
            "credit_cents, description) VALUES (" +
            id + ", '" + debit + "', " + amount + ", 0, 'Soll'), (" + id + ", '" + credit +
            "', 0, " + amount + ", 'Haben')");
    }
    // GoogleTest builds a new fixture for each test, so the numbering starts again with each one.
    int manual_entries = 0;
};

TEST_F(BwaApi, ReportsTheBookedMonthsOfTheCurrentYear) {
    post_invoice(testing::outgoing_invoice("2025-03-05", "1000"));
    // The last day before the period start, so a filter that is off by one day would add 500000
    // cents to the record.
    post_invoice(testing::outgoing_invoice("2024-12-31", "5000"));  // another year
    post_invoice(testing::incoming_invoice("E-1", "Lieferant AG", "250", "2025-03-20"));
    // A cancellation on the revenue account in May: more debit than credit.
    book("2025-05-02", "8400", "1400", 40000);

    // No year is given, so this also checks that the current year is the default.
    const json::value record = expect_get("/api/bwa");
    EXPECT_EQ(record.at("year"), 2025);
    EXPECT_EQ(record.at("period_start"), "2025-01-01");
    // Index 0 is January. March holds the net 1000,00 without its tax, and May is credit less
    // debit, 0 - 40000 = -40000.
    EXPECT_EQ(write_json(record.at("values").at("revenue")),
              "[0, 0, 100000, 0, -40000, 0, 0, 0, 0, 0, 0, 0]");
    EXPECT_EQ(write_json(record.at("values").at("other_costs")),
              "[0, 0, 25000, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
    // Month by month revenue less costs: 100000 - 25000 = 75000 in March and 0 - 40000 in May.
    EXPECT_EQ(write_json(record.at("totals").at("ebit")),
              "[0, 0, 75000, 0, -40000, 0, 0, 0, 0, 0, 0, 0]");
    // 75000 - 40000 over the whole year.
    EXPECT_EQ(record.at("annual_totals").at("period_result"), 35000);
    // One element per account and month, ordered by account code and then by month. The other side
    // of each booking, such as 1400, does not appear because only expense and revenue accounts
    // feed the report.
    EXPECT_EQ(write_json(record.at("account_assignments")),
              R"([{"code": "4930", "name": "Bürobedarf", "category": "EXPENSE", )"
              R"("bwa_row": "other_costs", "month_number": 3, "amount_cents": 25000}, )"
              R"({"code": "8400", "name": "Erlöse 19 %", "category": "REVENUE", )"
              R"("bwa_row": "revenue", "month_number": 3, "amount_cents": 100000}, )"
              R"({"code": "8400", "name": "Erlöse 19 %", "category": "REVENUE", )"
              R"("bwa_row": "revenue", "month_number": 5, "amount_cents": -40000}])");

    const json::value earlier = expect_get("/api/bwa?year=2024");
    EXPECT_EQ(earlier.at("annual_totals").at("revenue"), 500000);
    // Of a repeated parameter the first counts; next year is allowed and empty.
    const json::value next = expect_get("/api/bwa?year=2026&year=2024");
    EXPECT_EQ(next.at("year"), 2026);
    EXPECT_TRUE(next.at("account_assignments").as_array().empty());
}

TEST_F(BwaApi, SignsExpenseAsDebitLessCreditAndDropsMonthsThatSumToZero) {
    post_invoice(testing::incoming_invoice("E-1", "Lieferant AG", "250", "2025-03-20"));
    // A credit note on the expense account in June: more credit than debit.
    book("2025-06-10", "1600", "4930", 5000);
    // Revenue booked and cancelled within July leaves nothing for that month.
    book("2025-07-01", "1400", "8400", 3000);
    // A different day of the same month, so the two bookings cancel only once they are summed by
    // month: 3000 - 3000 = 0.
    book("2025-07-20", "8400", "1400", 3000);

    const json::value record = expect_get("/api/bwa?year=2025");
    // For an expense account the sign turns round: June has no debit and 5000 credit, 0 - 5000 =
    // -5000.
    EXPECT_EQ(write_json(record.at("values").at("other_costs")),
              "[0, 0, 25000, 0, 0, -5000, 0, 0, 0, 0, 0, 0]");
    EXPECT_EQ(write_json(record.at("totals").at("cost_total")),
              "[0, 0, 25000, 0, 0, -5000, 0, 0, 0, 0, 0, 0]");
    // A negative cost raises the result, so June shows 0 - (-5000) = 5000.
    EXPECT_EQ(write_json(record.at("totals").at("period_result")),
              "[0, 0, -25000, 0, 0, 5000, 0, 0, 0, 0, 0, 0]");
    EXPECT_EQ(write_json(record.at("values").at("revenue")),
              "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]");
    // The month row above still shows 0 for July, but 8400 gets no assignment at all, not one with
    // amount 0.
    EXPECT_EQ(write_json(record.at("account_assignments")),
              R"([{"code": "4930", "name": "Bürobedarf", "category": "EXPENSE", )"
              R"("bwa_row": "other_costs", "month_number": 3, "amount_cents": 25000}, )"
              R"({"code": "4930", "name": "Bürobedarf", "category": "EXPENSE", )"
              R"("bwa_row": "other_costs", "month_number": 6, "amount_cents": -5000}])");
}

TEST_F(BwaApi, RefusesYearsOutsideTheRange) {
    // Text that is no whole number and a year out of range give different messages. With 2025 as
    // the current year, 2026 is still accepted in the first test and 2027 is the first year
    // refused.
    const struct {
        const char* query;
        const char* message;
    } cases[] = {
        {"abc", "Bitte ein gültiges Geschäftsjahr angeben."},
        {"2025.5", "Bitte ein gültiges Geschäftsjahr angeben."},
        {"1999", "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs."},
        {"2027", "Das Geschäftsjahr liegt außerhalb des zulässigen Bereichs."},
    };
    for (const auto& c : cases) {
        // The record and the PDF must apply the same rule and answer with the same message.
        for (const char* route : {"/api/bwa", "/api/bwa.pdf"}) {
            const HttpResult answer = server.get(std::string(route) + "?year=" + c.query, cookie);
            EXPECT_EQ(answer.status, 400) << route << " " << c.query;
            EXPECT_EQ(answer.json().at("error"), c.message) << route << " " << c.query;
        }
    }
    // Sent without the session cookie.
    EXPECT_EQ(server.get("/api/bwa").status, 401);
    EXPECT_EQ(server.get("/api/bwa.pdf").status, 401);
}

TEST_F(BwaApi, DownloadsThePdfWithBadgeOrLogo) {
    post_invoice(testing::outgoing_invoice("2025-02-10", "1234.56"));
    const HttpResult answer = server.get("/api/bwa.pdf?year=2025", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/pdf");
    EXPECT_EQ(answer.header("Content-Disposition"), R"(attachment; filename="BWA-2025.pdf")");
    EXPECT_EQ(answer.header("Cache-Control"), "private, no-store");
    const auto pdf = pdf::testing::read_pdf(answer.body);
    ASSERT_EQ(pdf.pages.size(), 1u);
    EXPECT_EQ(pdf.title, "Betriebswirtschaftliche Auswertung 2025");
    // January's 0,00 € must come before February's 1.234,56 €, so the order also shows that the
    // amount stands in a later column. The creation date comes from the server's clock, not from
    // the invoice.
    EXPECT_TRUE(pdf::testing::appear_in_order(
        pdf.pages[0].text, {"BWA", "Finanzübersicht", "Geschäftsjahr 2025 | Erstellt am 15.01.2025",
                            "Umsatzerlöse", "0,00 €", "1.234,56 €", "Seite 1"}));
    const std::string company = std::string(pdf.author);
    EXPECT_FALSE(company.empty());
    // Looks for the word by its font size as well as its text, so a "BWA" set in another size on
    // the page does not count as the badge.
    const auto badge = [](const pdf::testing::ReadPdf& read) {
        for (const auto& word : read.pages[0].words) {
            if (word.text == "BWA" && std::abs(word.font_size - 12) < 0.1) return true;
        }
        return false;
    };
    EXPECT_TRUE(badge(pdf));

    const std::string logo = pdf::testing::make_png(60, 30, 0x3366CC, 255);
    const HttpResult uploaded = server.post("/api/profile/logo",
                                            {{"filename", "logo.png"},
                                             {"mime_type", "image/png"},
                                             {"content_base64", encode_base64(logo)}},
                                            cookie);
    ASSERT_EQ(uploaded.status, 201) << uploaded.body;
    const HttpResult with_logo = server.get("/api/bwa.pdf?year=2025", cookie);
    ASSERT_EQ(with_logo.status, 200);
    // The same request as before the upload. The logo is checked through the missing badge, not by
    // looking for the image itself.
    EXPECT_FALSE(badge(pdf::testing::read_pdf(with_logo.body)));
}

}  // namespace
}  // namespace kontavia
