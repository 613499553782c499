// The cash-basis profit statement over HTTP: the profile's profit method, the statement of a year
// from posted invoices, their payments, free bookings and the asset register, and its PDF.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/clock.h"
#include "unit/pdf_test_reader.h"

namespace kontavia {
namespace {

namespace json = boost::json;

// Server, cookie and the helpers for posting and paying come from the base class; this fixture
// adds the later date and short forms for bookings and statement lines.
class EurApi : public testing::BookkeepingApiTest {
  protected:
    // The clock must be set before the login, otherwise the new session would start in the older
    // time and be expired as well.
    void SetUp() override {
        // After the payments of January 2027; the session of the older time has run out.
        server.clock().set(parse_utc_timestamp("2027-02-01T10:00:00+00:00"));
        cookie = server.login("inhaber");
    }
    // The amount is gross when a rate is given: 1190 at 19 % is 1,000.00 net and 190.00 tax. The
    // default rate 0 books the amount without tax.
    void book(const std::string& date, const std::string& debit, const std::string& credit,
              const std::string& amount, int rate = 0) {
        expect_post("/api/bookings", json::object{{"booking_date", date},
                                                  {"debit_account_code", debit},
                                                  {"credit_account_code", credit},
                                                  {"amount", amount},
                                                  {"tax_rate", rate},
                                                  {"description", "Buchung"}});
    }
    // Payments are addressed by this id, which the record of a posted invoice carries.
    std::string invoice_id(const json::object& record) {
        return std::string(record.at("id").as_string());
    }
    // Amount per Kennzahl of the lines with an amount.
    std::map<std::string, std::int64_t> amounts(const json::value& statement) {
        // Lines of 0 are left out, so a test lists only the codes it expects, while an unexpected
        // amount still makes the maps differ. If a code appeared twice, the later line would
        // replace the earlier one.
        std::map<std::string, std::int64_t> by_code;
        for (const auto& line : statement.at("lines").as_array()) {
            const std::int64_t cents = line.at("amount_cents").as_int64();
            if (cents != 0) by_code[std::string(line.at("code").as_string())] = cents;
        }
        return by_code;
    }
};

TEST_F(EurApi, ProfitMethodIsAProfileMember) {
    // A profile that was never changed reports balance_sheet, which is also the old value the
    // change log must show.
    EXPECT_EQ(expect_get("/api/profile").at("profit_method"), "balance_sheet");
    // "eur" is no accepted value. The refusal must leave no trace: had it been logged, the entry's
    // new value would fail the check below.
    const testing::HttpResult wrong =
        server.put("/api/profile", json::object{{"profit_method", "eur"}}, cookie);
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.json().at("error"),
              "Die Gewinnermittlungsart (profit_method) muss „balance_sheet“ (Bilanzierung) oder "
              "„cash_basis“ (Einnahmen-Überschuss-Rechnung) sein.");
    const testing::HttpResult saved =
        server.put("/api/profile", json::object{{"profit_method", "cash_basis"}}, cookie);
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.json().at("profit_method"), "cash_basis");
    EXPECT_EQ(expect_get("/api/profile").at("profit_method"), "cash_basis");
    // Other members keep their values.
    EXPECT_EQ(saved.json().at("company_name"), expect_get("/api/profile").at("company_name"));
    // The statement repeats the profile's method, so it must follow the change at once.
    EXPECT_EQ(expect_get("/api/eur?year=2026").at("profit_method"), "cash_basis");
    // The change decides how the profit is computed: the change log keeps it.
    bool logged = false;
    const json::value log = expect_get("/api/change-log");
    // The flag is needed because the loop alone would pass on an empty log; each matching entry
    // must also hold the right old and new values.
    for (const auto& entry : log.at("entries").as_array()) {
        if (entry.at("entity") == "profile" && entry.at("field") == "profit_method") {
            EXPECT_EQ(entry.at("old_value"), "balance_sheet");
            EXPECT_EQ(entry.at("new_value"), "cash_basis");
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(EurApi, StatementOfTheYearByTheDayTheMoneyMoved) {
    // December invoice paid in January; a partial payment of 119.00 on 357.00.
    const auto december = post_invoice(testing::outgoing_invoice("2025-12-20", "1000"));
    // No amount is given, so the invoice is paid in full: 1,190.00 gross, which is 1,000.00 income
    // and 190.00 tax in 2026, although the invoice is dated 2025.
    pay(invoice_id(december), {{"payment_date", "2026-01-15"}, {"payment_account_code", "1200"}});
    const auto february = post_invoice(testing::outgoing_invoice("2026-02-01", "300", "Kunde B"));
    // 119.00 of 357.00 is split in the invoice's proportion into 100.00 net and 19.00 tax; the
    // open rest counts nowhere.
    pay(invoice_id(february), {{"payment_date", "2026-03-01"},
                               {"payment_account_code", "1200"},
                               {"payment_amount", "119"}});
    // This and the next booking differ only in day and amount and lie on either side of the limit:
    // 8 January falls within ten days of the turn of the year, 12 January does not.
    book("2026-01-08", "1780", "1200", "400");       // December prepayment: belongs to 2025
    book("2026-01-12", "1780", "1200", "250");       // after the ten days: 2026
    book("2026-06-30", "1800", "1200", "500");       // withdrawal
    book("2026-03-10", "0650", "1200", "1190", 19);  // furniture with its input tax
    // The laptop is in the asset register without a payment being booked, so it contributes
    // depreciation only. March to December are 10 of 36 months: 1000.00 * 10 / 36 = 277.78.
    expect_post("/api/acquisitions", json::object{{"description", "Laptop"},
                                                  {"acquisition_date", "2026-03-10"},
                                                  {"acquisition_costs", "1000"},
                                                  {"depreciation_enabled", true},
                                                  {"depreciation_method", "linear"},
                                                  {"afa_asset_key", "laptop"}});

    const json::value statement = expect_get("/api/eur?year=2026");
    EXPECT_EQ(statement.at("form_year"), 2026);
    const std::map<std::string, std::int64_t> expected = {
        {"112", 100000 + 10000},                  // 1,000.00 and 119.00 / 1.19
        {"140", 19000 + 1900},   {"130", 27778},  // 1,000.00 over 36 months, 10 in 2026
        {"185", 19000},          {"186", 25000},
    };
    // Equality of the whole map also shows what is absent: the withdrawal of 500.00 and the 400.00
    // assigned to 2025 are in no line. Of the furniture only the 190.00 input tax appears, as code
    // 185.
    EXPECT_EQ(amounts(statement), expected);
    // 1,100.00 net income plus 209.00 tax received.
    EXPECT_EQ(statement.at("income_total").at("amount_cents"), 130900);
    EXPECT_EQ(statement.at("expense_total").at("amount_cents"), 27778 + 19000 + 25000);
    // The expenses add up to 71778, which leaves 59122 cents of profit.
    EXPECT_EQ(statement.at("result_cents"), 130900 - 71778);
    EXPECT_EQ(statement.at("result_type"), "profit");
    EXPECT_EQ(statement.at("private_withdrawals").at("amount_cents"), 50000);
    // Furniture net and laptop cost are both 1,000.00, yet the total is 100000: only one of them
    // is counted.
    EXPECT_EQ(statement.at("asset_purchases_cents"), 100000);
    // Asserted first because the next line reads element 0. The payment of 12 January must not be
    // listed.
    ASSERT_EQ(statement.at("ten_day_payments").as_array().size(), 1u);
    EXPECT_EQ(statement.at("ten_day_payments").at(0).at("assigned_year"), 2025);

    const json::value before = expect_get("/api/eur?year=2025");
    // The December invoice was unpaid in 2025 and adds no income there, so the prepayment of
    // 400.00 stands alone and the result is negative.
    EXPECT_EQ(amounts(before), (std::map<std::string, std::int64_t>{{"186", 40000}}));
    EXPECT_EQ(before.at("result_cents"), -40000);

    const testing::HttpResult download = server.get("/api/eur.pdf?year=2026", cookie);
    ASSERT_EQ(download.status, 200);
    const pdf::testing::ReadPdf read = pdf::testing::read_pdf(download.body);
    ASSERT_FALSE(read.pages.empty());
    // The PDF must show the figures of the JSON statement in German notation on its first page and
    // in the order of the form: 1.309,00 less 717,78 is 591,22.
    EXPECT_TRUE(pdf::testing::appear_in_order(
        read.pages[0].text,
        {"Einnahmen-Überschuss-Rechnung 2026", "Umsatzsteuerpflichtige Betriebseinnahmen",
         "1.100,00 €", "Summe Betriebseinnahmen", "1.309,00 €", "AfA auf bewegliche", "277,78 €",
         "Summe Betriebsausgaben", "717,78 €", "591,22 €"}));

    // A year that is no number is refused with a message and does not fall back to the current
    // year.
    EXPECT_EQ(expect_get("/api/eur?year=zwei", 400).at("error"),
              "Bitte ein gültiges Geschäftsjahr angeben.");
}

}  // namespace
}  // namespace kontavia
