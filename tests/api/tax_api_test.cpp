// The VAT return through the API: the profile members, a month and a quarter of invoices and
// free bookings, credit notes, the cash basis against the accrual basis, § 19 businesses.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/bookkeeping_test_support.h"
#include "unit/pdf_test_reader.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;
using pdf::testing::appear_in_order;
using pdf::testing::read_pdf;
using pdf::testing::ReadPdf;

// Both helpers go through the HTTP API with the server and cookie of the base fixture. Nothing is
// cached between calls, so a put_profile changes what the next kennzahlen call returns for the
// same period.
class TaxApi : public BookkeepingApiTest {
  protected:
    // "base/tax" of each filled Kennzahl of the return of `period`.
    std::map<std::string, std::string> kennzahlen(const std::string& period) {
        const json::value figures = expect_get("/api/vat-return?period=" + period);
        std::map<std::string, std::string> result;
        for (const auto& field : figures.at("fields").as_array()) {
            const auto& base = field.at("base_euros");
            const auto& tax = field.at("tax_cents");
            // Bases are whole euros and taxes are cents. A member that is not an integer counts as
            // unfilled, like a zero, so an expected map lists just the non-zero fields, and
            // comparing whole maps still catches a field that should be empty.
            const bool filled = (base.is_int64() && base.as_int64() != 0) ||
                                (tax.is_int64() && tax.as_int64() != 0);
            if (!filled) continue;
            // A field without a base, such as 66 or 83, has an empty base_code and is filed under
            // its tax code instead.
            const auto& code = field.at("base_code").as_string().empty() ? field.at("tax_code")
                                                                         : field.at("base_code");
            // 1000 € with 190.00 € tax becomes "1000/19000"; input tax of 19.00 € without a base
            // becomes "-/1900".
            result[std::string(code.as_string())] =
                (base.is_int64() ? std::to_string(base.as_int64()) : "-") + "/" +
                (tax.is_int64() ? std::to_string(tax.as_int64()) : "-");
        }
        return result;
    }
    // Sends just the given members; the others keep their values. A wrong status is recorded
    // without ending the test, and the answer's body is printed with it.
    void put_profile(const json::object& members, int status = 200) {
        const HttpResult answer = server.put("/api/profile", members, cookie);
        EXPECT_EQ(answer.status, status) << answer.body;
    }
};

TEST_F(TaxApi, ProfileMembersHaveDefaultsAndGermanMessages) {
    const json::value profile = expect_get("/api/profile");
    EXPECT_EQ(profile.at("vat_return_period"), "monthly");
    EXPECT_EQ(profile.at("vat_permanent_extension"), false);
    EXPECT_EQ(profile.at("vat_basis"), "accrual");
    EXPECT_TRUE(profile.at("datev_consultant_number").is_null());

    put_profile({{"vat_return_period", "quarterly"},
                 {"vat_basis", "cash"},
                 {"datev_consultant_number", 29098},
                 {"datev_client_number", 55003}});
    const json::value changed = expect_get("/api/profile");
    EXPECT_EQ(changed.at("vat_return_period"), "quarterly");
    EXPECT_EQ(changed.at("vat_basis"), "cash");
    EXPECT_EQ(changed.at("datev_consultant_number"), 29098);
    EXPECT_EQ(changed.at("datev_client_number"), 55003);

    // A refused member leaves everything as it was, also the members sent with it.
    const HttpResult refused = server.put(
        "/api/profile", json::object{{"company_name", "Neu GmbH"}, {"datev_client_number", 0}},
        cookie);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json().at("error"),
              "Die DATEV-Mandantennummer muss eine ganze Zahl von 1 bis 99999 sein.");
    // The status alone would not show that company_name, sent in the same request, was left out,
    // so the profile is read again.
    const json::value after = expect_get("/api/profile");
    EXPECT_EQ(after.at("datev_client_number"), 55003);
    EXPECT_NE(after.at("company_name"), "Neu GmbH");
}

TEST_F(TaxApi, AMonthOfInvoicesCreditNotesAndFreeBookings) {
    put_profile({{"vat_id", "DE123456789"}});  // a credit note needs it
    // The 99 cents are deliberate input for the check below: the invoice books tax on 1000.99 €,
    // while the return computes it on full euros.
    post_invoice(outgoing_invoice("2025-03-05", "1000.99"));          // 19 %: 190.19 € tax
    post_invoice(with(with(outgoing_invoice("2025-03-06", "200"), "tax_rate", 7),
                      "counter_account_code", "8300"));
    post_invoice(incoming_invoice("E-1", "Lieferant AG", "100", "2025-03-07"));  // 19 € input tax
    // A credit note of 100 € on the first invoice.
    const auto invoices = expect_get("/api/invoices").as_array();
    // The credit note needs the id of the invoice it corrects. The date is enough to find it,
    // because no other invoice posted so far is dated 2025-03-05.
    std::string first_id;
    for (const auto& invoice : invoices) {
        if (invoice.at("invoice_date") == "2025-03-05") first_id = invoice.at("id").as_string();
    }
    ASSERT_FALSE(first_id.empty());
    // The credit note carries positive figures; its document_kind makes it reduce turnover. It
    // takes 100 € off the base of 81 and 19.00 € off the booked tax.
    post_invoice({{"invoice_type", "outgoing"},
                  {"invoice_date", "2025-03-10"},
                  {"document_kind", "credit_note"},
                  {"corrects_invoice_id", first_id},
                  {"items", json::array{json::object{{"description", "Gutschrift"},
                                                     {"quantity", "1"},
                                                     {"unit_price", "100"},
                                                     {"tax_rate", 19}}}}});
    // A § 13b purchase and a cash sale as free bookings.
    expect_post("/api/bookings", {{"booking_date", "2025-03-12"},
                                  {"debit_account_code", "3125"},
                                  {"credit_account_code", "1200"},
                                  {"amount", "500"},
                                  {"tax_rate", 19},
                                  {"description", "Leistung aus dem Ausland"}});
    // The amount here includes the tax: 119 € gives a base of 100 € and 19.00 € tax. The § 13b
    // amount above is the base itself: 500 € gives 95.00 € tax on top.
    expect_post("/api/bookings", {{"booking_date", "2025-03-13"},
                                  {"debit_account_code", "1000"},
                                  {"credit_account_code", "8400"},
                                  {"amount", "119"},
                                  {"tax_rate", 19},
                                  {"description", "Barverkauf"}});
    // Outside the month: not counted.
    post_invoice(outgoing_invoice("2025-04-01", "5000"));

    // 19 %: 1000.99 − 100 + 100 = 1000.99 → 1000 €, 190.00 € tax; 7 %: 200 € → 14.00 €.
    EXPECT_EQ(kennzahlen("2025-03"),
              (std::map<std::string, std::string>{{"81", "1000/19000"},
                                                  {"86", "200/1400"},
                                                  {"84", "500/9500"},
                                                  {"66", "-/1900"},
                                                  {"67", "-/9500"},
                                                  {"83", "-/18500"}}));
    const json::value figures = expect_get("/api/vat-return?period=2025-03");
    // Booked: 190.19 − 19.00 + 19.00 + 14.00 + 95.00 (§ 13b) = 299.19 €; computed 299.00 €.
    EXPECT_EQ(figures.at("check").at("booked_output_tax_cents"), 29919);
    // 190.00 + 14.00 + 95.00 = 299.00 €, the taxes of 81, 86 and 84 added up.
    EXPECT_EQ(figures.at("check").at("computed_output_tax_cents"), 29900);
    // The 19 cents are the tax on the 0.99 € cut from the base of 81, so a small difference is
    // expected here and does not point to a wrong booking.
    EXPECT_EQ(figures.at("check").at("difference_cents"), 19);
    EXPECT_EQ(figures.at("payment_booking").at("debit_account_code"), "1780");
    // 299.00 − 19.00 input tax − 95.00 = 185.00 €. The § 13b tax is owed in 84 and deducted again
    // in 67, so it does not change the payment.
    EXPECT_EQ(figures.at("payment_booking").at("amount"), "185.00");
    // The offered booking books as it stands.
    json::object offered = figures.at("payment_booking").as_object();
    // A date in April puts the payment into the next period, where it could distort the figures
    // checked below if it were taken for turnover.
    offered["booking_date"] = "2025-04-10";
    // These two members are dropped before posting. The rest is sent unchanged, so the accounts
    // and the amount text must already have the form that the bookings endpoint accepts.
    offered.erase("kind");
    offered.erase("amount_cents");
    expect_post("/api/bookings", offered);
    EXPECT_EQ(kennzahlen("2025-04").at("81"), "5000/95000");  // the payment is no turnover

    // The quarter holds all of it.
    EXPECT_EQ(kennzahlen("2025-Q1").at("81"), "1000/19000");
    // A month needs two digits: "2025-3" is refused instead of being read as March.
    EXPECT_EQ(expect_get("/api/vat-return?period=2025-3", 400).at("error"),
              "Bitte einen Voranmeldungszeitraum im Format JJJJ-MM (Monat) oder JJJJ-Qn "
              "(Quartal) angeben.");
}

TEST_F(TaxApi, CashBasisCountsPaymentsAgainstTheAccrualReturnOfTheSameMonth) {
    // The id is copied into a string of its own, because the JSON answer it comes from is gone at
    // the end of this statement.
    const std::string id(post_invoice(outgoing_invoice("2025-03-05", "100")).at("id").as_string());
    post_invoice(incoming_invoice("E-2", "Lieferant AG", "10", "2025-03-07"));
    // The amount is written with a decimal comma and is half of the invoice's 119 €.
    pay(id, {{"payment_date", "2025-03-20"},
             {"payment_account_code", "1200"},
             {"payment_amount", "59,50"}});
    // Without payment_amount the rest of 59.50 € is paid, as the April figures below show.
    pay(id, {{"payment_date", "2025-04-02"}, {"payment_account_code", "1200"}});

    // This has to be read before the basis is switched, since the return is worked out for the
    // basis set at the time of the request. The payments already exist, yet the invoice counts in
    // full: 19.00 − 1.90 = 17.10 €.
    const auto accrual = kennzahlen("2025-03");
    EXPECT_EQ(accrual, (std::map<std::string, std::string>{
                           {"81", "100/1900"}, {"66", "-/190"}, {"83", "-/1710"}}));
    // The switch also affects invoices and payments entered earlier; nothing has to be booked
    // again.
    put_profile({{"vat_basis", "cash"}});
    // Half of 119 € paid in March: 50 € and 9.50 €; the input tax stays with the invoice.
    EXPECT_EQ(kennzahlen("2025-03"), (std::map<std::string, std::string>{
                                         {"81", "50/950"}, {"66", "-/190"}, {"83", "-/760"}}));
    // April receives the other half although no invoice is dated in it. It has no 66, because the
    // input tax was already counted in March.
    EXPECT_EQ(kennzahlen("2025-04"),
              (std::map<std::string, std::string>{{"81", "50/950"}, {"83", "-/950"}}));
    const json::value march = expect_get("/api/vat-return?period=2025-03");
    EXPECT_EQ(march.at("vat_basis"), "cash");
    // The booked side of the check follows the cash basis too. Were it still to count the whole
    // invoice, 19.00 € would stand against 9.50 € and the difference would not be zero.
    EXPECT_EQ(march.at("check").at("difference_cents"), 0);
}

TEST_F(TaxApi, SpecialPrepaymentFromLastYear) {
    post_invoice(outgoing_invoice("2024-05-05", "1100"));  // 209 € for 2024
    post_invoice(outgoing_invoice("2025-12-05", "100"));
    // The special prepayment is taken into account when the permanent extension is set, so this
    // comes before the December return is read.
    put_profile({{"vat_permanent_extension", true}});
    const json::value december = expect_get("/api/vat-return?period=2025-12");
    // One eleventh of last year's tax: 209 / 11 = 19.00 €. December's own tax on 100 € is also
    // 19.00 €, chosen so that the two cancel out.
    EXPECT_EQ(december.at("special_prepayment_cents"), 1900);
    EXPECT_EQ(december.at("payable_cents"), 0);
    // With nothing left to pay no booking is offered: the member is present but null.
    EXPECT_TRUE(december.at("payment_booking").is_null());
}

TEST_F(TaxApi, ThePrintFormShowsTheKennzahlenAndTheBasis) {
    post_invoice(outgoing_invoice("2025-03-05", "1234.56"));
    const HttpResult accrual = server.get("/api/vat-return.pdf?period=2025-03", cookie);
    // The body can be read as a PDF just when the request succeeded; otherwise the test stops here
    // and prints the error text.
    ASSERT_EQ(accrual.status, 200) << accrual.body;
    EXPECT_EQ(accrual.header("Content-Type"), "application/pdf");
    const ReadPdf pdf = read_pdf(accrual.body);
    ASSERT_EQ(pdf.pages.size(), 1u);
    const std::string& text = pdf.pages[0].text;
    // The base is cut to 1234 € and the tax computed from that: 1234 × 0.19 = 234.46 €, not the
    // 234.57 € that 1234.56 € would give. The texts must follow each other in this order on the
    // page.
    EXPECT_TRUE(appear_in_order(text, {"Umsatzsteuer-Voranmeldung März 2025",
                                       "Soll-Versteuerung", "Umsätze zum Steuersatz von 19 %",
                                       "81", "1.234 €", "234,46 €", "83", "Abgleich",
                                       "Mein ELSTER"}));
    // The invoice is unpaid, so this part looks at the wording of the form, which has to name the
    // cash basis even without any turnover received.
    put_profile({{"vat_basis", "cash"}});
    const HttpResult cash = server.get("/api/vat-return.pdf?period=2025-03", cookie);
    EXPECT_TRUE(appear_in_order(read_pdf(cash.body).pages.at(0).text,
                                {"Ist-Versteuerung, § 20 UStG", "vereinnahmten Entgelten"}));
}

TEST_F(TaxApi, SmallBusinessesFileNoReturn) {
    put_profile({{"small_business", true}});
    // The JSON endpoint answers with status 200 and a message, so a client can show the notice
    // without handling an error.
    const json::value answer = expect_get("/api/vat-return?period=2025-03");
    EXPECT_EQ(answer.at("small_business"), true);
    EXPECT_EQ(answer.at("message"),
              "Als Kleinunternehmer nach § 19 UStG geben Sie keine Umsatzsteuer-Voranmeldung ab.");
    // There is no form to print in this case, so the PDF endpoint refuses with 400 and gives the
    // same sentence as its error.
    EXPECT_EQ(expect_get("/api/vat-return.pdf?period=2025-03", 400).at("error"),
              "Als Kleinunternehmer nach § 19 UStG geben Sie keine Umsatzsteuer-Voranmeldung ab.");
}

}  // namespace
}  // namespace kontavia::testing
