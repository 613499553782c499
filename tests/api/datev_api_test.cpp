// The DATEV export through the API: the Buchungsstapel read back field by field and checked
// against the format (field counts, lengths, allowed characters, dates inside the header's
// range), the sum of the export against the journal, personal accounts, BU keys, the CP1252
// replacements, the partners file and the checks of the settings.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <regex>
#include <string>
#include <vector>

#include "api/bookkeeping_test_support.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using Row = std::vector<std::string>;

// A reader of its own for DATEV's CSV: ";" between fields, CR LF after each line, text in
// double quotes with doubled quotes inside. Quotes are kept off the field value; `quoted`
// tells which fields had them.
std::vector<Row> read_datev(const std::string& bytes, std::vector<std::vector<bool>>* quoted) {
    // The outer loop cuts the bytes into lines and the inner one walks a line character by
    // character, tracking whether it is inside quotes.
    std::vector<Row> rows;
    std::size_t position = 0;
    while (position < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", position);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // Without this stop, npos + 2 would wrap round to 1 and the loop would start over near the
        // beginning.
        if (end == std::string::npos) break;
        const std::string line = bytes.substr(position, end - position);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        Row row;
        std::vector<bool> flags;
        std::string field;
        // in_quotes follows the current position, while was_quoted remembers for the whole field
        // that it had quotes. An empty quoted field can thus be told from an empty bare one.
        bool in_quotes = false;
        bool was_quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (in_quotes) {
                // Must be tested before the closing quote, since both begin with the same
                // character. The extra step skips the second quote of the pair, so "a ""b""" reads
                // as a "b".
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else if (c == '"') {
                    in_quotes = false;
                } else {
                    // A semicolon inside quotes also lands here and stays part of the value.
                    field.push_back(c);
                }
            } else if (c == '"') {
                in_quotes = true;
                was_quoted = true;
            } else if (c == ';') {
                row.push_back(field);
                flags.push_back(was_quoted);
                field.clear();
                was_quoted = false;
            } else {
                field.push_back(c);
            }
        }
        // The last field has no semicolon after it and is added here, so a line with 124
        // separators gives 125 fields.
        row.push_back(field);
        flags.push_back(was_quoted);
        rows.push_back(row);
        // Kept in step with the rows, so that (*quoted)[i][j] describes rows[i][j].
        if (quoted) quoted->push_back(flags);
        position = end + 2;
    }
    return rows;
}

// Reads "53,50" as 53 × 100 + 50 = 5350. It relies on a comma with exactly two digits after it:
// "1,5" would come out as 105. The test matches each amount against that pattern before it adds
// them up.
std::int64_t cents_of(const std::string& amount) {
    const std::size_t comma = amount.find(',');
    return std::stoll(amount.substr(0, comma)) * 100 + std::stoll(amount.substr(comma + 1));
}

class DatevApi : public BookkeepingApiTest {
  protected:
    void SetUp() override {
        // The exports refuse to run without both DATEV numbers, so they are stored before each
        // test. A fatal failure here makes GoogleTest skip the test body.
        const HttpResult answer = server.put(
            "/api/profile",
            json::object{{"datev_consultant_number", 1234567}, {"datev_client_number", 42},
                         {"vat_id", "DE123456789"}},
            cookie);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    // Creates a partner and returns its id. The address, VAT id and IBAN are the same for all of
    // them, so the tests tell partners apart by name and account.
    std::string partner(const std::string& type, const std::string& name) {
        return std::string(expect_post("/api/partners", {{"partner_type", type},
                                                         {"name", name},
                                                         {"street", "Hauptstraße"},
                                                         {"house_number", "1"},
                                                         {"postal_code", "10115"},
                                                         {"city", "Berlin"},
                                                         {"vat_id", "DE987654321"},
                                                         {"iban", "DE89370400440532013000"}})
                               .at("id")
                               .as_string());
    }
    std::int64_t sql_number(const std::string& sql) {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY,
                            TEST_BUSY_TIMEOUT_MS);
        // A SUM over no rows is NULL, which SQLite hands back as 0 when it is read as an integer.
        return db.execAndGet(sql).getInt64();
    }
};

TEST_F(DatevApi, TheBuchungsstapelReadsBackFieldByFieldAndSumsToTheJournal) {
    const std::string customer = partner("customer", "Müller & Söhne \"Nord\"");
    const std::string supplier = partner("supplier", "Papier AG");
    // The partner_id ties the invoice to the existing customer, although the payload still carries
    // the name "Muster GmbH".
    post_invoice(with(outgoing_invoice("2025-03-05", "100"), "partner_id", json::value(customer)));
    post_invoice(with(with(outgoing_invoice("2025-03-06", "50"), "tax_rate", 7),
                      "counter_account_code", "8300"));  // creates its partner "Muster GmbH"
    post_invoice(with(incoming_invoice("E-7", "Papier AG", "10", "2025-03-07"), "partner_id",
                      json::value(supplier)));
    // Under § 13b the buyer owes the tax, so 95,00 is booked on top of the 500,00, once as input
    // tax and once as tax due.
    expect_post("/api/bookings", {{"booking_date", "2025-03-12"},
                                  {"debit_account_code", "3125"},
                                  {"credit_account_code", "1200"},
                                  {"amount", "500"},
                                  {"tax_rate", 19},
                                  {"description", "Leistung aus Polen – Łódź"}});
    // The amount is gross: 11,90 splits into 10,00 of expense and 1,90 of input tax. Reference and
    // description are chosen to break the format, the first with a space and brackets, the second
    // by its length.
    expect_post("/api/bookings", {{"booking_date", "2025-03-13"},
                                  {"debit_account_code", "4930"},
                                  {"credit_account_code", "1000"},
                                  {"amount", "11.90"},
                                  {"tax_rate", 19},
                                  {"reference", "Q-17 (Bar)"},
                                  {"description", std::string(70, 'x') + " € bar"}});

    const HttpResult answer = server.get("/api/datev/bookings.csv?from=2025-03-01&to=2025-03-31",
                                         cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    std::vector<std::vector<bool>> quoted;
    const std::vector<Row> rows = read_datev(answer.body, &quoted);
    // The header, the column names and one row for each of the five entries, however many journal
    // lines an entry has.
    ASSERT_EQ(rows.size(), 2u + 5u);

    // The header: 31 fields.
    const Row& header = rows[0];
    ASSERT_EQ(header.size(), 31u);
    EXPECT_EQ(header[0], "EXTF");
    EXPECT_EQ(header[1], "700");
    EXPECT_EQ(header[2], "21");
    EXPECT_EQ(header[3], "Buchungsstapel");
    EXPECT_EQ(header[4], "13");
    EXPECT_TRUE(std::regex_match(header[5], std::regex(R"(\d{17})"))) << header[5];
    EXPECT_EQ(header[10], "1234567");
    EXPECT_EQ(header[11], "42");
    // The start of the fiscal year, not of the period, which follows in the next date fields as 1
    // to 31 March.
    EXPECT_EQ(header[12], "20250101");
    EXPECT_EQ(header[13], "4");
    EXPECT_EQ(header[14], "20250301");
    EXPECT_EQ(header[15], "20250331");
    EXPECT_LE(header[16].size(), 30u);
    EXPECT_EQ(header[20], "0");
    EXPECT_EQ(header[21], "EUR");
    EXPECT_EQ(header[26], "03");
    // Text fields must be in quotes even when they hold digits, like "03", and numbers must be
    // bare.
    EXPECT_TRUE(quoted[0][0] && quoted[0][3] && quoted[0][26]);
    EXPECT_FALSE(quoted[0][1] || quoted[0][10]);

    const Row& names = rows[1];
    ASSERT_EQ(names.size(), 125u);
    EXPECT_EQ(names[0], "Umsatz (ohne Soll/Haben-Kz)");
    EXPECT_EQ(names[13], "Buchungstext");
    EXPECT_EQ(names[114], "Leistungsdatum");

    // No sign and no thousands separator: the direction of a booking is told by the S or H in the
    // next field.
    const std::regex amount(R"(\d{1,10},\d{2})");
    const std::regex account(R"(\d{4,9})");
    const std::regex document(R"([A-Za-z0-9$&%*+\-/]{0,36})");
    std::int64_t total = 0;
    std::vector<std::string> summary;
    // Bookings start at index 2, behind the header and the names, and quoted uses the same index.
    for (std::size_t i = 2; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(row.size(), 125u);
        EXPECT_TRUE(std::regex_match(row[0], amount)) << row[0];
        EXPECT_TRUE(row[1] == "S" || row[1] == "H");
        EXPECT_EQ(row[2], "EUR");
        EXPECT_TRUE(std::regex_match(row[6], account)) << row[6];
        EXPECT_TRUE(std::regex_match(row[7], account)) << row[7];
        EXPECT_TRUE(row[8].empty() || row[8] == "2" || row[8] == "3" || row[8] == "8" ||
                    row[8] == "9");
        // Day and month without a year, so 5 March is "0503". The length is asserted first because
        // substr(2) throws on a text shorter than two characters.
        ASSERT_EQ(row[9].size(), 4u);  // TTMM inside the header's range
        EXPECT_EQ(row[9].substr(2), "03");
        EXPECT_GE(std::stoi(row[9].substr(0, 2)), 1);
        EXPECT_LE(std::stoi(row[9].substr(0, 2)), 31);
        EXPECT_TRUE(std::regex_match(row[10], document)) << row[10];
        EXPECT_LE(row[13].size(), 60u);  // CP1252: one byte per character
        EXPECT_TRUE(row[114].empty() || std::regex_match(row[114], std::regex(R"(\d{8})")));
        EXPECT_FALSE(quoted[i][0] || quoted[i][6] || quoted[i][7] || quoted[i][9]);
        EXPECT_TRUE(quoted[i][1] && quoted[i][10] && quoted[i][13]);
        // Added up without regard to S or H, just as the debit side of the journal counts every
        // entry as a positive amount.
        total += cents_of(row[0]);
        summary.push_back(row[0] + " " + row[1] + " " + row[6] + "/" + row[7] + " " + row[8]);
    }
    // Amount, side, account/contra account and BU key. An empty key leaves the space at the end.
    // Debtors and creditors share one running number, 10001, 10002 and 70003. It does not follow
    // the order of creation, since "Papier AG" was made before "Muster GmbH".
    EXPECT_EQ(summary, (std::vector<std::string>{
                           "119,00 S 10001/8400 ",   // the customer's debtor account, gross
                           "53,50 S 10002/8300 ",    // the partner the invoice created
                           "11,90 H 70003/4930 9",   // the supplier, input tax by BU key
                           "500,00 S 3125/1200 ",    // § 13b: DATEV's automatic computes both
                           "11,90 H 1000/4930 9"}));
    // The sum of the export is the journal of the month, less the § 13b tax DATEV computes.
    const std::int64_t journal = sql_number(
        "SELECT SUM(l.debit_cents) FROM journal_lines l JOIN journal_entries e "
        "ON e.id = l.journal_entry_id WHERE e.entry_date BETWEEN '2025-03-01' AND '2025-03-31'");
    const std::int64_t reverse_charge_tax = sql_number(
        "SELECT SUM(l.debit_cents) FROM journal_lines l JOIN journal_entries e "
        "ON e.id = l.journal_entry_id WHERE l.account_code = '1577' "
        "AND e.entry_date BETWEEN '2025-03-01' AND '2025-03-31'");
    // 791,30 less the 95,00 on 1577 leaves 696,30, the sum of the five exported amounts.
    EXPECT_EQ(total, journal - reverse_charge_tax);

    // Text: CP1252 bytes, quotes doubled, cut at 60, what CP1252 lacks replaced and reported.
    EXPECT_NE(rows[2][13].find("M\xFCller"), std::string::npos);  // ü as one CP1252 byte
    // The dash exists in CP1252 as the single byte 96, so only the letter after it becomes a
    // question mark.
    EXPECT_EQ(rows[5][13].substr(0, 22), "Leistung aus Polen \x96 ?");
    EXPECT_EQ(rows[6][13], std::string(60, 'x'));
    // Characters that the document field does not allow are dropped, not replaced, and so are not
    // counted in the report below.
    EXPECT_EQ(rows[6][10], "Q-17Bar");
    const json::value check = expect_get("/api/datev/check?from=2025-03-01&to=2025-03-31");
    EXPECT_EQ(check.at("line_count"), 5);
    EXPECT_EQ(check.at("amount_cents"), total);
    ASSERT_EQ(check.at("replaced_characters").as_array().size(), 2u);  // Ł and ź; ó stays
    EXPECT_EQ(check.at("replaced_characters").at(0),
              "„Buchungstext“ in Zeile 6: „Ł“ (U+0141) wurde durch „?“ ersetzt.");
    // The download itself carries the count, so a client learns of the replacements without asking
    // for the check.
    EXPECT_EQ(answer.header("X-Kontavia-Replaced-Characters"), "2");
}

TEST_F(DatevApi, PartnersSettingsAndPeriods) {
    partner("customer", "Kunde GmbH");
    partner("supplier", "Lieferant KG");
    const HttpResult answer = server.get("/api/datev/partners.csv", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const std::vector<Row> rows = read_datev(answer.body, nullptr);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][2], "16");
    EXPECT_EQ(rows[0][3], "Debitoren/Kreditoren");
    EXPECT_EQ(rows[0][4], "5");
    const Row& names = rows[1];
    // A row of another width would put values under the wrong column names.
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), names.size());
    EXPECT_EQ(names[0], "Konto");
    EXPECT_EQ(names[44], "IBAN-Nr. 1");
    EXPECT_EQ(rows[2][0], "10001");
    EXPECT_EQ(rows[2][1], "Kunde GmbH");
    // The VAT id is split into its country code and the rest, DE and 987654321.
    EXPECT_EQ(rows[2][8], "DE");
    EXPECT_EQ(rows[2][9], "987654321");
    // The literal is split because "e" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(rows[2][15], "Hauptstra\xDF" "e 1");  // ß as one CP1252 byte
    EXPECT_EQ(rows[2][44], "DE89370400440532013000");
    // The second partner in the shared numbering, so it is 70002 and not 70001.
    EXPECT_EQ(rows[3][0], "70002");

    EXPECT_EQ(expect_get("/api/datev/bookings.csv?from=2025-03-01", 400).at("error"),
              "Bitte Beginn und Ende des Zeitraums angeben.");
    // The header has room for just one fiscal year start, so a period across the turn of the year
    // cannot be exported.
    EXPECT_EQ(expect_get("/api/datev/bookings.csv?from=2024-12-01&to=2025-01-31", 400).at("error"),
              "Der Zeitraum muss innerhalb eines Geschäftsjahres liegen.");
    // Null clears the stored number. This comes last because the exports need both numbers.
    ASSERT_EQ(server.put("/api/profile", json::object{{"datev_client_number", nullptr}}, cookie)
                  .status,
              200);
    EXPECT_EQ(expect_get("/api/datev/partners.csv", 400).at("error"),
              "Bitte zuerst die DATEV-Beraternummer und die DATEV-Mandantennummer im Profil "
              "hinterlegen.");
}

}  // namespace
}  // namespace kontavia::testing
