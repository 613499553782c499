// The audit export through the API: the archive unpacked, index.xml after the GDPdU description
// standard, and each CSV file compared with what the API answers for the same data.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/dates.h"
#include "kontavia/core/zip_archive.h"

namespace kontavia::testing {
namespace {

namespace json = boost::json;

using Row = std::vector<std::string>;
using kontavia::format_german_date;

// UTF-8 CSV with ";", CR LF and quoted text, read by a reader of its own.
std::vector<Row> read_csv(const std::string& text) {
    // Reads character by character with three pieces of state: the finished cells of the current
    // row, the cell being read, and whether the position is inside quotes. Empty text gives no
    // rows and passes the check at the end, so callers that need rows must test for them.
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, and the second is
            // skipped. This must be tested before the closing quote, or "Müller ""Nord""; GmbH"
            // would end its quoted part too early.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                // Semicolons and line breaks inside quotes are plain text, so a description such
                // as "Kontoführung\nMai" stays in one cell.
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // The last cell of a row has no semicolon after it, so the line end has to store it
            // before the row is closed.
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field.push_back(c);
        }
    }
    // Cells left over here mean the text stopped without a line end. That row is missing from the
    // result, and the check reports it.
    EXPECT_TRUE(row.empty() && field.empty()) << "the last line ends with CR LF";
    return rows;
}

// Writes an amount the way the CSV files do, with a decimal comma and no thousands separator: 1250
// becomes "12,50" and 5 becomes "0,05". Expects amounts of zero or more.
std::string cents_text(std::int64_t cents) {
    const std::int64_t rest = cents % 100;
    return std::to_string(cents / 100) + "," + (rest < 10 ? "0" : "") + std::to_string(rest);
}

TEST_F(BookkeepingApiTest, AuditExportUnpackedMatchesTheApi) {
    // The name holds both quotes and a semicolon, the characters that break a CSV file when they
    // are not escaped.
    const std::string customer(expect_post("/api/partners", {{"partner_type", "customer"},
                                                             {"name", "Müller \"Nord\"; GmbH"}})
                                   .at("id")
                                   .as_string());
    const auto invoice = post_invoice(with(outgoing_invoice("2025-03-05", "100"), "partner_id",
                                           json::value(customer)));
    pay(std::string(invoice.at("id").as_string()),
        {{"payment_date", "2025-03-20"}, {"payment_account_code", "1200"}});
    post_invoice(incoming_invoice("E-1", "Lieferant AG", "10", "2025-04-01"));
    expect_post("/api/bookings", {{"booking_date", "2025-05-02"},
                                  {"debit_account_code", "4970"},
                                  {"credit_account_code", "1200"},
                                  {"amount", "12.50"},
                                  {"description", "Kontoführung\nMai"}});
    post_invoice(outgoing_invoice("2024-12-30", "1"));  // another year: not exported
    // The document is written straight into the table with a short made-up checksum. Finding
    // "ab12" again in belege.csv shows that the export hands on the stored value.
    exec_sql("INSERT INTO invoice_documents (id, filename, mime_type, content, size_bytes, sha256, "
             "extraction_status, created_at) VALUES ('d-1', 'beleg.pdf', 'application/pdf', "
             "x'25504446', 4, 'ab12', 'done', '2025-06-01T10:00:00+00:00')");

    const HttpResult answer = server.get("/api/audit-export.zip?year=2025", cookie);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.header("Content-Type"), "application/zip");
    std::map<std::string, std::string> files;
    for (const ZipEntry& entry : read_zip(answer.body, 10'000'000)) files[entry.name] = entry.content;
    const std::set<std::string> expected_names = {
        "index.xml", "journal.csv", "konten.csv", "partner.csv", "rechnungen.csv",
        "rechnungspositionen.csv", "bankumsaetze.csv", "belege.csv"};
    std::set<std::string> names;
    for (const auto& [name, content] : files) names.insert(name);
    // Must stop the test on a difference: files[...] below would silently create an empty entry
    // for a missing name.
    ASSERT_EQ(names, expected_names);

    // index.xml names every file with its columns.
    const std::string& index = files["index.xml"];
    EXPECT_NE(index.find("<!DOCTYPE DataSet SYSTEM \"gdpdu-01-09-2004.dtd\">"), std::string::npos);
    for (const std::string& name : expected_names) {
        if (name == "index.xml") continue;
        EXPECT_NE(index.find("<URL>" + name + "</URL>"), std::string::npos);
    }
    EXPECT_NE(index.find("<Numeric><Accuracy>2</Accuracy></Numeric>"), std::string::npos);
    EXPECT_NE(index.find("<From>01.01.2025</From>"), std::string::npos);

    // Journal: every line of the year's entries of /api/journal, with its amounts.
    const std::vector<Row> journal = read_csv(files["journal.csv"]);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0].size(), 13u);
    // Index 12 is the last of the 13 columns. A SHA-256 has 32 bytes, which take 64 characters in
    // hexadecimal.
    EXPECT_EQ(journal[1][12].size(), 64u);  // the entry's SHA-256 of the hash chain
    // A multiset, because two journal lines may have the same text and a set would hide the loss
    // of one. The order of the lines is not compared.
    std::multiset<std::string> from_file;
    for (std::size_t i = 1; i < journal.size(); ++i) {
        const Row& row = journal[i];
        // The key is entry id, date, account, debit, credit and description. The loop over the API
        // answer must build it in the same order and format, or nothing matches.
        from_file.insert(row[1] + " " + row[2] + " " + row[6] + " " + row[7] + " " + row[8] +
                         " " + row[9]);
    }
    std::multiset<std::string> from_api;
    // Kept in a variable because as_array() refers into it while the loop runs.
    const json::value journal_answer = expect_get("/api/journal");
    for (const auto& entry : journal_answer.as_array()) {
        const std::string date(entry.at("entry_date").as_string());
        // The journal route is asked without a year and also returns the 2024 invoice's entry. Its
        // dates start with the year, so rfind at position 0 works as a "starts with" test.
        if (date.rfind("2025", 0) != 0) continue;
        for (const auto& line : entry.at("lines").as_array()) {
            from_api.insert(std::string(entry.at("id").as_string()) + " " + format_german_date(date) +
                            " " + std::string(line.at("account_code").as_string()) + " " +
                            cents_text(line.at("debit_cents").as_int64()) + " " +
                            cents_text(line.at("credit_cents").as_int64()) + " " +
                            std::string(line.at("description").as_string()));
        }
    }
    EXPECT_EQ(from_file, from_api);

    // Accounts and partners: the whole lists.
    std::set<std::string> account_codes;
    for (const Row& row : read_csv(files["konten.csv"])) account_codes.insert(row[0]);
    // The heading was collected along with the data and is taken out by its text. A renamed
    // heading, or extra bytes before it, would stay in the set and fail the comparison.
    account_codes.erase("Konto");
    std::set<std::string> api_codes;
    const json::value accounts_answer = expect_get("/api/accounts");
    for (const auto& account : accounts_answer.as_array()) {
        api_codes.insert(std::string(account.at("code").as_string()));
    }
    EXPECT_EQ(account_codes, api_codes);
    std::set<std::string> partner_names;
    for (const Row& row : read_csv(files["partner.csv"])) partner_names.insert(row[3]);
    partner_names.erase("Name");
    std::set<std::string> api_partners;
    const json::value partners_answer = expect_get("/api/partners");
    for (const auto& partner : partners_answer.as_array()) {
        api_partners.insert(std::string(partner.at("name").as_string()));
    }
    EXPECT_EQ(partner_names, api_partners);
    // The comparison above would also hold if both lists lacked this partner, so the name is
    // looked up itself, with quotes and semicolon intact.
    EXPECT_EQ(partner_names.count("Müller \"Nord\"; GmbH"), 1u);

    // Invoices of the year with their amounts, and their positions.
    std::set<std::string> invoices;
    for (const Row& row : read_csv(files["rechnungen.csv"])) {
        invoices.insert(row[3] + " " + row[4] + " " + row[10]);
    }
    // The heading row passed through the same joining of cells 3, 4 and 10, so it is removed in
    // its joined form. This also pins the names of those columns.
    invoices.erase("Rechnungsnummer Rechnungsdatum Brutto");
    std::set<std::string> api_invoices;
    const json::value invoices_answer = expect_get("/api/invoices");
    for (const auto& entry : invoices_answer.as_array()) {
        const std::string date(entry.at("invoice_date").as_string());
        if (date.rfind("2025", 0) != 0) continue;
        api_invoices.insert(std::string(entry.at("invoice_number").as_string()) + " " +
                            format_german_date(date) + " " +
                            cents_text(entry.at("gross_cents").as_int64()));
    }
    EXPECT_EQ(invoices, api_invoices);
    // The heading plus two positions, from the outgoing and the incoming invoice of 2025. A
    // position of the 2024 invoice would make it four rows.
    EXPECT_EQ(read_csv(files["rechnungspositionen.csv"]).size(), 1u + 2u);

    const std::vector<Row> documents = read_csv(files["belege.csv"]);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[1][2], "beleg.pdf");
    EXPECT_EQ(documents[1][5], "ab12");
    EXPECT_EQ(read_csv(files["bankumsaetze.csv"]).size(), 1u);  // the heading: no statements

    // A year that is not a number throughout is refused with 400, not read up to the first letter.
    EXPECT_EQ(expect_get("/api/audit-export.zip?year=20x5", 400).at("error"),
              "Bitte ein gültiges Geschäftsjahr angeben.");
}

}  // namespace
}  // namespace kontavia::testing
