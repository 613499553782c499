/*
 * Checks the way from an invoice payload to a balanced booking proposal: reading the tax rate,
 * rounding the tax, choosing the booking lines and writing the record. proposal_of() runs the
 * request reader and then the proposal builder, so payload errors surface before account errors.
 * The payload and account builders give valid defaults that the cases override, and the account
 * constants are shared read-only by the tables through pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/booking/booking_proposal.h"
#include "kontavia/booking/invoice_request.h"
#include "kontavia/booking/tax.h"
#include "kontavia/core/json.h"
#include "unit/booking_test_support.h"

namespace kontavia {
namespace {

using testing::failure_of;

// The proposal of a payload as a route submits it: the small-business flag travels in the
// payload here and stands for the user's profile.
BookingProposal proposal_of(const boost::json::object& payload,
                            const boost::json::object& account) {
    // The flag is copied unconverted and only when present, so the reader meets the raw forms such
    // as "TRUE", " 1 " or 0, and also a user without the key, which must read as false.
    boost::json::object user{{"id", "u-1"}};
    if (const auto* flag = payload.if_contains("small_business")) user["small_business"] = *flag;
    return build_booking_proposal(read_invoice_request(payload, user, true), account);
}

// The key allowed_tax_rate is written in either case: a number limits the account to that rate,
// null leaves the rate open.
boost::json::object account(const char* code, bool selectable, const char* usage,
                            std::optional<int> allowed_tax_rate) {
    boost::json::object record{{"code", code},
                               {"name", "Konto"},
                               {"category", "EXPENSE"},
                               {"selectable", selectable},
                               {"usage", usage}};
    if (allowed_tax_rate) {
        record["allowed_tax_rate"] = *allowed_tax_rate;
    } else {
        record["allowed_tax_rate"] = nullptr;
    }
    return record;
}

const boost::json::object ACCOUNT_0400 = account("0400", true, "INCOMING", std::nullopt);
// A limit of 0 is not the same as no limit: this account takes 0 % and refuses 19 %.
const boost::json::object ACCOUNT_8100 = account("8100", true, "OUTGOING", 0);
const boost::json::object ACCOUNT_8400 = account("8400", true, "OUTGOING", 19);
// Cannot be booked directly. Paired with a broken payload it shows that the payload checks run
// first, since its own refusal would otherwise appear.
const boost::json::object ACCOUNT_1400 = account("1400", false, "SYSTEM", std::nullopt);

// The defaults are 100,00 net at 19 %, which give 1900 tax and 11900 gross in cents. A key in
// extra replaces the default of the same name.
boost::json::object invoice(const char* type, boost::json::object extra = {}) {
    boost::json::object payload{{"invoice_type", type},          {"invoice_number", "RE-1"},
                                {"partner_name", "Muster GmbH"}, {"invoice_date", "2025-03-05"},
                                {"net_amount", "100,00"},        {"tax_rate", 19}};
    for (const auto& member : extra) payload[member.key()] = member.value();
    return payload;
}

using Line = std::tuple<std::string, std::int64_t, std::int64_t, std::string>;

// Flattens the lines into tuples so that one comparison covers their number, order, accounts,
// sides and texts.
std::vector<Line> lines_of(const BookingProposal& proposal) {
    std::vector<Line> lines;
    for (const auto& line : proposal.lines) {
        lines.emplace_back(line.account_code, line.debit_cents, line.credit_cents,
                           line.description);
    }
    return lines;
}

// A rate is accepted by value, not by spelling: "19,00", 19.0 and "1.9e1" are all 19. The rows
// also separate three refusals: a fraction, NaN or infinity is not whole; 16, -7 and 1e30 are
// whole but unsupported; null, blank text, words and booleans are no number at all.
TEST(BookingTaxRate, ReadsWholeSupportedRates) {
    const char* const NOT_WHOLE = "Der Steuersatz muss 0, 7 oder 19 Prozent betragen.";
    const char* const UNSUPPORTED = "Unterstützt werden aktuell 0 %, 7 % und 19 %.";
    const char* const INVALID = "Der Steuersatz ist ungültig.";
    // Each key is JSON source text, so a quoted 19 is a string and a bare one a number. The value
    // holds either the expected rate or the expected message.
    const std::pair<const char*, std::variant<int, const char*>> cases[] = {
        {"19", 19},
        {R"("19")", 19},
        {R"("19.0")", 19},
        {R"("19,00")", 19},
        {R"("7,0")", 7},
        {R"(" 0 ")", 0},
        {"19.0", 19},
        {R"("1.9e1")", 19},
        {R"("7.5")", NOT_WHOLE},
        {R"("19.5")", NOT_WHOLE},
        {R"("NaN")", NOT_WHOLE},
        {R"("Infinity")", NOT_WHOLE},
        {R"("16")", UNSUPPORTED},
        {R"("-7")", UNSUPPORTED},
        {R"("1e30")", UNSUPPORTED},
        {"null", INVALID},
        {R"("")", INVALID},
        {R"("abc")", INVALID},
        {"true", INVALID},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        // The result is dereferenced at once, so every text in the table has to be valid JSON.
        const auto value = *parse_json_text(json);
        if (std::holds_alternative<int>(expected)) {
            EXPECT_EQ(parse_tax_rate(value), std::get<int>(expected));
        } else {
            EXPECT_EQ(failure_of([&] { (void)parse_tax_rate(value); }),
                      std::get<const char*>(expected));
        }
    }
}

// Tax is net times rate divided by 100, rounded to whole cents. 3 at 19 % is 0.57 and gives 1, 2
// at 19 % is 0.38 and gives 0, and 250 at 7 % is 17.5 and gives 18. The negative amount mirrors
// this with -18, where rounding halves upwards would give -17.
TEST(BookingTaxRate, TaxRoundsHalvesAwayFromZero) {
    const std::tuple<std::int64_t, int, std::int64_t> cases[] = {
        {1000, 19, 190}, {3, 19, 1},     {2, 19, 0},   {250, 7, 18},
        {1, 19, 0},      {-250, 7, -18}, {5000, 0, 0},
    };
    for (const auto& [net, rate, tax] : cases) {
        EXPECT_EQ(calculate_tax_cents(net, rate), tax) << net << " at " << rate;
    }
}

// An incoming invoice of a small business books the gross 11900 on the chosen account with no
// input tax line, while the proposal still reports 1900 tax. An outgoing one is forced to 0 %
// although the payload says 19. For one cent net the tax is 0.19 cents, which rounds to 0, and the
// tax line is left out.
TEST(BookingProposal, WorkedExamplesGiveBalancedLines) {
    struct Case {
        const char* name;
        boost::json::object payload;
        // Points at one of the account constants above, which live as long as the program.
        const boost::json::object* account;
        int tax_rate;
        std::int64_t net, tax, gross;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"incoming",
         invoice("incoming"),
         &ACCOUNT_0400,
         19,
         10000,
         1900,
         11900,
         {{"0400", 10000, 0, "Nettobetrag Eingangsrechnung"},
          {"1576", 1900, 0, "Vorsteuer 19 %"},
          {"1600", 0, 11900, "Verbindlichkeit aus Lieferung/Leistung"}}},
        {"incoming small business",
         invoice("incoming", {{"small_business", "TRUE"}}),
         &ACCOUNT_0400,
         19,
         10000,
         1900,
         11900,
         {{"0400", 11900, 0, "Bruttobetrag Eingangsrechnung (kein Vorsteuerabzug)"},
          {"1600", 0, 11900, "Verbindlichkeit aus Lieferung/Leistung"}}},
        {"incoming 7 %",
         invoice("incoming", {{"tax_rate", "7"}}),
         &ACCOUNT_0400,
         7,
         10000,
         700,
         10700,
         {{"0400", 10000, 0, "Nettobetrag Eingangsrechnung"},
          {"1571", 700, 0, "Vorsteuer 7 %"},
          {"1600", 0, 10700, "Verbindlichkeit aus Lieferung/Leistung"}}},
        {"incoming 0 %",
         invoice("incoming", {{"tax_rate", 0}}),
         &ACCOUNT_0400,
         0,
         10000,
         0,
         10000,
         {{"0400", 10000, 0, "Nettobetrag Eingangsrechnung"},
          {"1600", 0, 10000, "Verbindlichkeit aus Lieferung/Leistung"}}},
        {"outgoing",
         invoice(" OUTGOING "),
         &ACCOUNT_8400,
         19,
         10000,
         1900,
         11900,
         {{"1400", 11900, 0, "Forderung aus Lieferung/Leistung"},
          {"8400", 0, 10000, "Nettobetrag Ausgangsrechnung"},
          {"1776", 0, 1900, "Umsatzsteuer 19 %"}}},
        {"outgoing small business ignores the rate",
         invoice("outgoing", {{"small_business", " 1 "}, {"tax_rate", 19}}),
         &ACCOUNT_8100,
         0,
         10000,
         0,
         10000,
         {{"1400", 10000, 0, "Forderung aus Lieferung/Leistung"},
          {"8100", 0, 10000, "Nettobetrag Ausgangsrechnung"}}},
        {"one cent books no tax line",
         invoice("outgoing", {{"net_amount", "0,01"}}),
         &ACCOUNT_8400,
         19,
         1,
         0,
         1,
         {{"1400", 1, 0, "Forderung aus Lieferung/Leistung"},
          {"8400", 0, 1, "Nettobetrag Ausgangsrechnung"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BookingProposal proposal = proposal_of(c.payload, *c.account);
        EXPECT_EQ(proposal.net_cents, c.net);
        EXPECT_EQ(proposal.tax_rate, c.tax_rate);
        EXPECT_EQ(proposal.tax_cents, c.tax);
        EXPECT_EQ(proposal.gross_cents, c.gross);
        // Debit and credit are both held against the gross amount, which also proves that they
        // equal each other.
        EXPECT_EQ(proposal.debit_total_cents, c.gross);
        EXPECT_EQ(proposal.credit_total_cents, c.gross);
        EXPECT_EQ(lines_of(proposal), c.lines);
    }
}

TEST(BookingProposal, RecordKeepsKeyOrderAndTrimmedValues) {
    std::string umlauts;  // 200 characters, 400 bytes
    // The limit of 200 counts characters; a count of bytes would refuse this name.
    for (int i = 0; i < 200; ++i) umlauts += "ä";
    // The trailing space makes the date 11 characters long, so it passes the limit of 10 only if
    // trimming comes first.
    auto payload = invoice("Incoming", {{"invoice_date", "2025-01-05 "},
                                        {"partner_name", umlauts},
                                        {"unknown", "ignored"}});
    // A missing rate defaults to 19, whereas an explicit null is refused, as FirstFailingCheckWins
    // shows.
    payload.erase("tax_rate");
    const auto record = proposal_of(payload, ACCOUNT_0400).to_json();
    std::vector<std::string> keys;
    for (const auto& member : record) keys.emplace_back(member.key());
    // Compared as a list because the order of the keys is part of the record; the unknown payload
    // key must not appear in it.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "invoice_type", "invoice_number", "invoice_date", "partner_name",
                        "counter_account_code", "net_cents", "tax_rate", "tax_cents", "gross_cents",
                        "small_business", "debit_total_cents", "credit_total_cents", "lines"}));
    EXPECT_EQ(record.at("invoice_type"), "incoming");
    EXPECT_EQ(record.at("invoice_date"), "2025-01-05");
    EXPECT_EQ(record.at("partner_name"), umlauts.c_str());
    EXPECT_EQ(record.at("tax_rate"), 19);  // absent rate
    EXPECT_EQ(record.at("small_business"), false);
    EXPECT_EQ(write_json(record.at("lines").at(0)),
              R"({"account_code": "0400", "debit_cents": 10000, "credit_cents": 0, )"
              R"("description": "Nettobetrag Eingangsrechnung"})");
}

TEST(BookingProposal, FirstFailingCheckWins) {
    std::string umlauts;
    // Exactly at the limit; the case that appends one more "ä" reaches 201 characters and is
    // refused.
    for (int i = 0; i < 200; ++i) umlauts += "ä";
    struct Case {
        boost::json::object payload;
        const boost::json::object* account;
        const char* failure;
    };
    // Small-business rows work through the rate: true forces 0 %, which account 8400 refuses,
    // while "yes" and 0 do not count as true, so 19 % stays and account 8100 refuses it. In the
    // last row the net is 9223372036854775800 cents, which still fits in 64 bits with 7 to spare,
    // so adding the tax overflows and the net amount is reported as invalid.
    const Case cases[] = {
        // Every field broken: the invoice type is checked first.
        {{{"invoice_type", "gutschrift"}, {"net_amount", "x"}},
         &ACCOUNT_1400,
         "Rechnungsart muss Eingangs- oder Ausgangsrechnung sein."},
        {{{"invoice_type", "incoming"}, {"net_amount", "x"}},
         &ACCOUNT_1400,
         "Rechnungsnummer ist erforderlich."},
        {invoice("incoming", {{"invoice_number", std::string(101, '1')}}), &ACCOUNT_0400,
         "Rechnungsnummer darf höchstens 100 Zeichen enthalten."},
        {invoice("incoming", {{"partner_name", " "}, {"invoice_date", "x"}}), &ACCOUNT_0400,
         "Geschäftspartner ist erforderlich."},
        {invoice("incoming", {{"partner_name", umlauts + "ä"}}), &ACCOUNT_0400,
         "Geschäftspartner darf höchstens 200 Zeichen enthalten."},
        {invoice("incoming", {{"invoice_date", "2025-1-5"}, {"net_amount", "x"}}), &ACCOUNT_0400,
         "Das Rechnungsdatum muss ein gültiges ISO-Datum sein."},
        {invoice("incoming", {{"invoice_date", "2025-02-29"}}), &ACCOUNT_0400,
         "Das Rechnungsdatum muss ein gültiges ISO-Datum sein."},
        {invoice("incoming", {{"invoice_date", "31-01-2025"}}), &ACCOUNT_0400,
         "Das Rechnungsdatum muss ein gültiges ISO-Datum sein."},
        {invoice("incoming", {{"invoice_date", "2025-001-05"}}), &ACCOUNT_0400,
         "Rechnungsdatum darf höchstens 10 Zeichen enthalten."},
        {invoice("incoming", {{"net_amount", "-5"}, {"tax_rate", "16"}}), &ACCOUNT_1400,
         "Der Nettobetrag muss größer als 0 sein."},
        {invoice("incoming", {{"tax_rate", nullptr}}), &ACCOUNT_1400,
         "Der Steuersatz ist ungültig."},
        {invoice("incoming", {{"tax_rate", "7.5"}}), &ACCOUNT_1400,
         "Der Steuersatz muss 0, 7 oder 19 Prozent betragen."},
        {invoice("incoming", {{"tax_rate", "16"}}), &ACCOUNT_1400,
         "Unterstützt werden aktuell 0 %, 7 % und 19 %."},
        // Account rules: selectable before usage before the allowed rate.
        {invoice("incoming"), &ACCOUNT_1400,
         "Das gewählte Konto darf nicht direkt bebucht werden."},
        {invoice("incoming"), &ACCOUNT_8400,
         "Das gewählte Konto ist für diese Rechnungsart nicht freigegeben."},
        {invoice("outgoing", {{"tax_rate", 7}}), &ACCOUNT_8400,
         "Das Konto 8400 ist nur für 19 % vorgesehen."},
        {invoice("outgoing", {{"small_business", true}}), &ACCOUNT_8400,
         "Das Konto 8400 ist nur für 19 % vorgesehen."},
        {invoice("outgoing", {{"small_business", "yes"}}), &ACCOUNT_8100,
         "Das Konto 8100 ist nur für 0 % vorgesehen."},
        {invoice("outgoing", {{"small_business", 0}}), &ACCOUNT_8100,
         "Das Konto 8100 ist nur für 0 % vorgesehen."},
        // Net and tax together would leave 64-bit cents.
        {invoice("outgoing", {{"net_amount", "92233720368547758"}}), &ACCOUNT_8400,
         "Der Nettobetrag ist ungültig."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(write_json(c.payload));
        // Reading and building run inside the one action, so a case can expect a message from
        // either stage.
        EXPECT_EQ(failure_of([&] { (void)proposal_of(c.payload, *c.account); }), c.failure);
    }
}

}  // namespace
}  // namespace kontavia
