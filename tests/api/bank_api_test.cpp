/*
 * Drives the bank account and bank statement endpoints through a TestServer and checks status
 * codes, JSON fields and the exact German error texts. Small builders produce MT940, camt.053 and
 * CSV content, which goes Base64-encoded into a JSON body and is posted with the owner's session
 * cookie. After refused or repeated requests the tests also count table rows in the server's
 * SQLite file, so a wrong write shows even when the answer looks right. A statement import needs
 * an existing bank account, so most tests create one first. Closing balances must add up from the
 * opening balance and the lines, except where a test wants the refusal.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

#include "kontavia/core/base64.h"
#include "support/test_server.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// The same account as 37040044/0532013000 in the MT940 text: after DE89 come the eight-digit bank
// code and the ten-digit account number. The two must stay in step, because an import without an
// account id finds its bank account this way.
constexpr const char* IBAN = "DE89370400440532013000";

// at() throws when the answer has no "error" member, so a request that succeeds where a refusal is
// expected fails the test instead of comparing an empty text.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

// An MT940 statement of IBAN's account: opening 100,00, then `lines`, closing as given.
std::string mt940(const std::string& lines, const std::string& closing) {
    // The fixed opening balance is a credit of 100,00, so callers work out `closing` from it: with
    // RENT and two COFFEE lines, 100 - 800 - 5 - 5 gives the debit balance D...710,00.
    return ":20:STARTUMS\n:25:37040044/0532013000\n:28C:1/1\n:60F:C250228EUR100,00\n" + lines +
           ":62F:" + closing + "\n-\n";
}
// In the :61: line, 250303 is the value date, 0303 the entry date and D a debit; the R after it is
// the last letter of EUR, not part of the amount.
const std::string RENT =
    ":61:2503030303DR800,00NMSCNONREF\n:86:177?00DAUERAUFTRAG?20Miete Maerz?32Vermieter\n";
// Plain :86: text without ?-subfields, unlike RENT and PAYMENT, so both styles of the field pass
// through the import.
const std::string COFFEE = ":61:2503050305DR5,00NMSCNONREF\n:86:Kaffee\n";
// EREF+ and SVWZ+ put two references into one :86: text. The import has to separate them: RE-1 is
// expected as end-to-end reference and RE-2025-0001 as remittance text.
const std::string PAYMENT =
    ":61:2503060306CR1190,00NTRFNONREF//"
    "B-77\n:86:166?00GUTSCHRIFT?20EREF+RE-1?21SVWZ+RE-2025-0001\n";

// GoogleTest builds a new fixture object for each test, so every test has its own server and
// owner, and the row counts below do not depend on the order of the tests.
class BankApi : public ::testing::Test {
  protected:
    HttpResult create_account(json::object body) {
        return server.post("/api/bank-accounts", body, cookie);
    }
    HttpResult import(const std::string& bytes, const std::string& account_id = "",
                      const std::string& path = "/api/bank-statements") {
        json::object body{{"filename", "auszug.sta"}, {"content_base64", encode_base64(bytes)}};
        // Leaving the field out, rather than sending an empty string, is what makes the server
        // choose the account by the IBAN in the file.
        if (!account_id.empty()) body["bank_account_id"] = account_id;
        return server.post(path, body, cookie);
    }
    std::int64_t rows(const std::string& table) {
        // Reads the database file directly, past the API, over a second read-only connection. The
        // 5000 is a busy timeout in milliseconds: the count waits for a lock held by the server
        // instead of failing at once.
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY, 5000);
        return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }
    std::string account_id() {
        const HttpResult created =
            create_account({{"iban", "DE89 3704 0044 0532 0130 00"}, {"name", "Girokonto"}});
        // EXPECT instead of ASSERT, because GoogleTest's fatal assertions return without a value
        // and so compile only in functions returning void.
        EXPECT_EQ(created.status, 201) << created.body;
        return std::string(created.json().at("id").as_string());
    }

    // Must stay declared before `cookie`: members are initialised in declaration order, and the
    // cookie's initialiser already calls the server.
    TestServer server;
    std::string cookie = server.setup_owner();
};

TEST_F(BankApi, AccountsTakeCheckedIbansAndTheirLedgerAccounts) {
    // Lower case and blanks are deliberate: the answer must hold the compact upper-case form. No
    // ledger account is sent, so the first bank account falls to 1200.
    const HttpResult first =
        create_account({{"iban", "de89 3704 0044 0532 0130 00"}, {"name", "Girokonto"}});
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(first.json().at("iban"), IBAN);
    EXPECT_EQ(first.json().at("ledger_account_code"), "1200");
    EXPECT_EQ(first.json().at("ledger_account_name"), "Bank");
    // The second account books on 1210, which joins the chart from the catalogue.
    const HttpResult second =
        create_account({{"iban", "DE02120300000000202051"}, {"name", "Tagesgeld"}});
    ASSERT_EQ(second.status, 201) << second.body;
    EXPECT_EQ(second.json().at("ledger_account_code"), "1210");
    EXPECT_EQ(second.json().at("ledger_account_name"), "Bank 2");
    const HttpResult accounts = server.get("/api/accounts", cookie);
    EXPECT_NE(accounts.body.find("\"1210\""), std::string::npos);

    struct Case {
        json::object body;
        std::string message;
    };
    // Both accounts above must exist by now: the duplicate IBAN and the message that 1200 and 1210
    // are taken depend on them. 1400 lies outside the permitted range, while 1220 lies inside it
    // but is in neither chart nor catalogue. The blank name comes without a ledger account too, so
    // its message shows that the name is checked before the ledger account.
    for (const Case& c : {
             Case{{{"iban", "DE88370400440532013000"}, {"name", "X"}},
                  "Die IBAN ist ungültig: Länge oder Prüfziffer stimmen nicht."},
             Case{{{"iban", IBAN}, {"name", "X"}},
                  "Für die IBAN DE89370400440532013000 ist bereits ein Bankkonto angelegt."},
             Case{{{"iban", "NL91ABNA0417164300"}, {"name", "X"}},
                  "Die Sachkonten 1200 und 1210 gehören schon zu Bankkonten. Bitte das Sachkonto "
                  "des neuen "
                  "Bankkontos angeben (1200 bis 1299)."},
             Case{{{"iban", "NL91ABNA0417164300"}, {"name", "X"}, {"ledger_account_code", "1400"}},
                  "Als Sachkonto eines Bankkontos sind die Konten 1200 bis 1299 zulässig."},
             Case{{{"iban", "NL91ABNA0417164300"}, {"name", "X"}, {"ledger_account_code", "1220"}},
                  "Das Sachkonto 1220 steht weder im Kontenplan noch im SKR03-Katalog. Bitte "
                  "zuerst das Konto "
                  "anlegen."},
             Case{{{"iban", "NL91ABNA0417164300"}, {"name", " "}},
                  "Der Name des Bankkontos ist erforderlich."},
         }) {
        const HttpResult answer = create_account(c.body);
        EXPECT_EQ(answer.status, 400) << answer.body;
        EXPECT_EQ(error_of(answer), c.message);
    }
    const HttpResult list = server.get("/api/bank-accounts", cookie);
    ASSERT_EQ(list.status, 200);
    // Still the two accounts from the start, so none of the six refused requests left one behind.
    EXPECT_EQ(list.json().at("bank_accounts").as_array().size(), 2u);
    EXPECT_EQ(server.get("/api/bank-accounts").status, 401);
}

TEST_F(BankApi, EachTransactionIsStoredOnceAcrossRepeatedAndOverlappingFiles) {
    const std::string id = account_id();
    // The two equal COFFEE lines are two real purchases. Duplicates are recognised against what is
    // already stored, not within one file, so three transactions are new and not two.
    const HttpResult imported = import(mt940(RENT + COFFEE + COFFEE, "D250305EUR710,00"), id);
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json().at("source_format"), "MT940");
    EXPECT_EQ(imported.json().at("new_count"), 3);
    EXPECT_EQ(imported.json().at("known_count"), 0);
    EXPECT_EQ(imported.json().at("balances_checked"), true);

    // The same file again adds nothing and leaves no import record behind.
    const HttpResult again = import(mt940(RENT + COFFEE + COFFEE, "D250305EUR710,00"), id);
    // 200 instead of 201 tells the caller that nothing was created; the null import_id below goes
    // with it.
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json().at("new_count"), 0);
    EXPECT_EQ(again.json().at("known_count"), 3);
    EXPECT_TRUE(again.json().at("import_id").is_null());
    EXPECT_EQ(rows("bank_statement_imports"), 1);

    // An overlapping file (same days plus one more) brings only the new payment; without an
    // account id the file's IBAN chooses the account.
    const HttpResult overlap = import(mt940(RENT + COFFEE + COFFEE + PAYMENT, "C250306EUR480,00"));
    ASSERT_EQ(overlap.status, 201) << overlap.body;
    EXPECT_EQ(overlap.json().at("new_count"), 1);
    EXPECT_EQ(overlap.json().at("known_count"), 3);
    EXPECT_EQ(rows("bank_transactions"), 4);

    const HttpResult open = server.get("/api/bank-transactions?status=open&limit=2", cookie);
    ASSERT_EQ(open.status, 200) << open.body;
    // `total` counts all matches and not the page, which `limit` cuts to two.
    EXPECT_EQ(open.json().at("total"), 4);
    // The parsed document gets a name of its own because `page` refers into it; a reference into a
    // temporary would dangle after the statement.
    const json::value open_json = open.json();
    const json::array& page = open_json.at("transactions").as_array();
    ASSERT_EQ(page.size(), 2u);
    // The newest booking comes first, so the payment of 6 March leads although it was imported
    // last.
    EXPECT_EQ(page[0].at("booking_date"), "2025-03-06");
    EXPECT_EQ(page[0].at("amount_cents"), 119000);
    EXPECT_EQ(page[0].at("end_to_end_reference"), "RE-1");
    EXPECT_EQ(page[0].at("remittance_text"), "RE-2025-0001");
    EXPECT_EQ(page[0].at("status"), "open");
    const HttpResult rest = server.get("/api/bank-transactions?offset=2&limit=2", cookie);
    const json::value rest_json = rest.json();
    EXPECT_EQ(rest_json.at("transactions").as_array().size(), 2u);
    EXPECT_EQ(server.get("/api/bank-transactions?status=booked", cookie).json().at("total"), 0);
    EXPECT_EQ(error_of(server.get("/api/bank-transactions?status=done", cookie)),
              "Der Status muss open, matched oder booked sein.");
    EXPECT_EQ(
        server.get("/api/bank-accounts", cookie).json().at("bank_accounts").at(0).at("open_count"),
        4);
}

TEST_F(BankApi, AFailedImportStoresNothingAndNamesTheProblem) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // The balances are right (100 - 5 = 95), so the missing bank account is the only reason left
    // for a refusal.
    const std::string unknown_iban = mt940(COFFEE, "C250305EUR95,00");
    const std::vector<Case> cases = {
        {"no account for the IBAN", unknown_iban,
         "Für die IBAN DE89370400440532013000 des Kontoauszugs ist kein Bankkonto angelegt. Bitte "
         "zuerst "
         "das Bankkonto anlegen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult answer = import(c.bytes);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(error_of(answer), c.message);
    }
    // An import never creates the bank account it lacks.
    EXPECT_EQ(rows("bank_accounts"), 0);

    const std::string id = account_id();
    // Off by a single cent: 100 - 5 + 1.190 = 1.285,00 against a stated 1.285,01. The account
    // exists now, so the refusal comes from the balance check.
    const HttpResult unbalanced = import(mt940(COFFEE + PAYMENT, "C250306EUR1285,01"), id);
    EXPECT_EQ(unbalanced.status, 400);
    EXPECT_EQ(
        error_of(unbalanced),
        "Kontoauszug 1 (1/1) geht nicht auf: Anfangssaldo 100,00 EUR und Umsätze 1.185,00 EUR "
        "ergeben "
        "1.285,00 EUR, der Endsaldo ist aber 1.285,01 EUR. Der Auszug wird nicht eingelesen.");
    // The account id passed with this file belongs to another IBAN. It does not override the IBAN
    // in the file, so the statement cannot land on the wrong account.
    const std::string other =
        ":20:X\n:25:DE02120300000000202051\n:60F:C250228EUR0,\n" + COFFEE + ":62F:D250305EUR5,\n";
    EXPECT_EQ(error_of(import(other, id)),
              "Für die IBAN DE02120300000000202051 des Kontoauszugs ist kein Bankkonto angelegt. "
              "Bitte zuerst "
              "das Bankkonto anlegen.");
    // The reverse case: the file's IBAN has an account, yet an unknown id is refused rather than
    // ignored.
    EXPECT_EQ(error_of(import(mt940(COFFEE, "C250305EUR95,00"), "unbekannt")),
              "Das Bankkonto wurde nicht gefunden.");
    EXPECT_EQ(rows("bank_transactions"), 0);
    EXPECT_EQ(rows("bank_statement_imports"), 0);
}

// A camt.053 of IBAN's account with one entry of `amount` in `currency` (balances in euro).
std::string camt(const std::string& amount, const std::string& currency,
                 const std::string& closing) {
    // The opening balance is fixed at 100.00, so an entry of 50.00 needs a closing of 150.00. The
    // raw string is broken off inside the Ccy attribute, and the ordinary literal after `currency`
    // supplies its closing quote.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.08"><BkToCstmrStmt>
<GrpHdr><MsgId>M</MsgId><CreDtTm>2025-03-31T20:00:00</CreDtTm></GrpHdr><Stmt><Id>S-3</Id>
<Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>
<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">100.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-03-01</Dt></Dt></Bal>
<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">)" +
           closing + R"(</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-03-31</Dt></Dt></Bal>
<Ntry><Amt Ccy=")" +
           currency + "\">" + amount + R"(</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>
<BookgDt><Dt>2025-03-10</Dt></BookgDt><ValDt><Dt>2025-03-10</Dt></ValDt><AcctSvcrRef>R-1</AcctSvcrRef>
<NtryDtls><TxDtls><Refs><EndToEndId>RE-2025-0007</EndToEndId></Refs><RltdPties><Dbtr><Pty><Nm>Muster &amp; Söhne</Nm></Pty></Dbtr>
<DbtrAcct><Id><IBAN>DE02120300000000202051</IBAN></Id></DbtrAcct></RltdPties>
<RmtInf><Ustrd>Rechnung RE-2025-0007</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>)";
}

TEST_F(BankApi, CamtStatementsAreReadAndForeignCurrencyOrHostileXmlIsRefused) {
    const std::string id = account_id();
    // No account id is sent; the IBAN in the XML must lead to the account, which the check of
    // bank_account_id confirms.
    json::object body{{"filename", "camt.xml"},
                      {"content_base64", encode_base64(camt("50.00", "EUR", "150.00"))}};
    const HttpResult imported = server.post("/api/bank-statements", body, cookie);
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json().at("source_format"), "camt.053");
    EXPECT_EQ(imported.json().at("bank_account_id"), json::value(id));
    EXPECT_EQ(imported.json().at("closing_balance").at("amount_cents"), 15000);
    const HttpResult list = server.get("/api/bank-transactions", cookie);
    const json::value list_json = list.json();
    const json::value& transaction = list_json.at("transactions").at(0);
    // The file holds &amp;amp; in escaped form, so a plain & here shows that XML escapes are
    // resolved before storing.
    EXPECT_EQ(transaction.at("counterparty_name"), "Muster & Söhne");
    EXPECT_EQ(transaction.at("counterparty_iban"), "DE02120300000000202051");
    EXPECT_EQ(transaction.at("end_to_end_reference"), "RE-2025-0007");
    EXPECT_EQ(transaction.at("bank_reference"), "R-1");

    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    // In the first case the figures still add up to 150.00, so only the check of the entry's
    // currency can refuse it. The second is refused for declaring an entity at all, before
    // anything is read as a statement.
    const std::vector<Case> cases = {
        {"foreign currency", camt("50.00", "USD", "150.00"),
         "Die Buchung vom 10.03.2025 über 50,00 USD ist keine Euro-Buchung. Das Bankkonto wird in "
         "Euro geführt; Buchungen in Fremdwährung werden nicht eingelesen."},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM "
         "\"file:///etc/passwd\">]><d>&x;</d>",
         "Die XML-Datei deklariert Entitäten und wird deshalb aus Sicherheitsgründen nicht "
         "gelesen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        body["content_base64"] = encode_base64(c.bytes);
        const HttpResult answer = server.post("/api/bank-statements", body, cookie);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(error_of(answer), c.message);
    }
    // Only the one good import from the start of the test remains.
    EXPECT_EQ(rows("bank_transactions"), 1);
    EXPECT_EQ(rows("bank_statement_imports"), 1);
}

TEST_F(BankApi, PreviewShowsCsvColumnsAndTheTransactionsWithoutStoring) {
    const std::string id = account_id();
    // A CSV file names no account of its own, so the body carries the account id. Its headers are
    // not all recognised, which makes the column mapping necessary.
    const std::string csv = "Datum;Empfänger;Zweck;Summe\n05.03.2025;Anna;Miete;-800,00\n";
    json::object body{{"filename", "umsaetze.csv"},
                      {"content_base64", encode_base64(csv)},
                      {"bank_account_id", id}};
    const HttpResult columns = server.post("/api/bank-statements/preview", body, cookie);
    ASSERT_EQ(columns.status, 200) << columns.body;
    EXPECT_EQ(columns.json().at("columns").at("mapping_complete"), false);
    EXPECT_EQ(columns.json().at("columns").at("headers").as_array().size(), 4u);
    // Without a complete mapping the preview stops at the columns and gives no transactions.
    EXPECT_TRUE(columns.json().at("result").is_null());

    // Keys are the server's field names and values the headers in the file. The last request of
    // this test turns this round with an unknown key and is refused.
    body["column_mapping"] = json::object{{"booking_date", "Datum"},
                                          {"amount", "Summe"},
                                          {"counterparty_name", "Empfänger"},
                                          {"remittance_text", "Zweck"}};
    const HttpResult preview = server.post("/api/bank-statements/preview", body, cookie);
    ASSERT_EQ(preview.status, 200) << preview.body;
    const json::value preview_json = preview.json();
    const json::value& result = preview_json.at("result");
    EXPECT_EQ(result.at("new_count"), 1);
    // This CSV carries no opening or closing balance, so there is nothing to check the sum
    // against.
    EXPECT_EQ(result.at("balances_checked"), false);
    EXPECT_EQ(result.at("transactions").at(0).at("amount_cents"), -80000);
    EXPECT_EQ(result.at("transactions").at(0).at("is_new"), true);
    EXPECT_EQ(rows("bank_transactions"), 0);

    // The very body that was previewed is imported; the row count going from 0 to 1 separates the
    // two endpoints.
    const HttpResult imported = server.post("/api/bank-statements", body, cookie);
    ASSERT_EQ(imported.status, 201) << imported.body;
    EXPECT_EQ(imported.json().at("source_format"), "CSV");
    EXPECT_EQ(rows("bank_transactions"), 1);
    body["column_mapping"] = json::object{{"datum", "Datum"}};
    EXPECT_EQ(error_of(server.post("/api/bank-statements", body, cookie)),
              "Die Spaltenzuordnung nennt das unbekannte Feld \"datum\".");
}

}  // namespace
}  // namespace kontavia
