/*
 * Exercises the bank statement readers end to end: bytes of camt.053, MT940 or CSV, taken from the
 * shared sample folder or assembled by small string builders, go through a reader into a
 * StatementFile holding statements and their transactions with signed cent amounts. That result is
 * compared field by field, passed to check_statement_file, which throws if balances, currency or
 * IBAN do not fit, or to transaction_identities for the keys that tell entries apart. Refusals are
 * compared by their German message text, so a changed wording fails a test just as a changed rule
 * does. The tests share no state and can run in any order, but need the sample files under
 * KONTAVIA_SHARED_DATA at run time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "kontavia/bank/bank_csv_reader.h"
#include "kontavia/bank/camt053_reader.h"
#include "kontavia/core/iban.h"
#include "kontavia/bank/mt940_reader.h"
#include "kontavia/bank/statement_checks.h"
#include "kontavia/bank/statement_file.h"
#include "kontavia/bank/transaction_identity.h"
#include "kontavia/core/errors.h"

namespace kontavia::bank {
namespace {

namespace json = boost::json;
using ::testing::HasSubstr;

// Binary mode matters here: the readers must see the file's own line ends and encoding, not
// translated ones. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value, so an unreadable file records a failure and the caller goes on
// with an empty string.
std::string shared_file(const std::string& relative) {
    const auto path = std::filesystem::path(KONTAVIA_SHARED_DATA) / "bank" / relative;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "nicht lesbar: " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Turns a refusal into a string that can be compared. An action that does not throw yields "(kein
// Fehler)", so a missing refusal shows up as a plain mismatch. An exception of another type is not
// caught here and fails the test through gtest.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const AccountingError& error) {
        // The text is copied into the returned string before the exception object goes away.
        return error.what();
    }
    return "(kein Fehler)";
}

// A camt.053.001.02 document with one statement of account DE89370400440532013000 around `entries`.
std::string camt(const std::string& entries, const std::string& opening = "100.00",
                 const std::string& closing = "100.00") {
    // Both default balances are 100.00, so a document with entries that do not cancel out can be
    // read with them but would fail check_statement_file; tests that call the check pass a closing
    // balance that fits. The opening balance is given as PRCD, not OPBD, so these tests also
    // depend on the reader accepting PRCD as the opening balance.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"><BkToCstmrStmt>
<GrpHdr><MsgId>M1</MsgId><CreDtTm>2025-03-31T18:00:00</CreDtTm></GrpHdr>
<Stmt><Id>2025-03</Id><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>
<Bal><Tp><CdOrPrtry><Cd>PRCD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">)" +
           opening + R"(</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-02-28</Dt></Dt></Bal>
<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">)" +
           closing + R"(</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2025-03-31</Dt></Dt></Bal>
)" + entries +
           "</Stmt></BkToCstmrStmt></Document>";
}

// The amount is written without a sign; CRDT or DBIT in the indicator decides it. Both dates are
// fixed, so two calls with the same arguments give identical XML, which the identity test relies
// on. `extra` is raw XML for elements such as RvslInd or AcctSvcrRef, and empty `details` leave an
// empty NtryDtls.
std::string entry(const std::string& amount, const std::string& indicator,
                  const std::string& details, const std::string& extra = "",
                  const std::string& currency = "EUR") {
    return "<Ntry><Amt Ccy=\"" + currency + "\">" + amount + "</Amt><CdtDbtInd>" + indicator +
           "</CdtDbtInd>" + extra +
           "<Sts>BOOK</Sts><BookgDt><Dt>2025-03-05</Dt></BookgDt><ValDt><Dt>2025-03-06</Dt></ValDt>"
           "<NtryDtls>" +
           details + "</NtryDtls></Ntry>\n";
}

// One payment inside an entry. The name appears twice, as the debtor and within the end-to-end
// reference "E-" + name, so a test can see that both came from the same detail. The debtor is the
// other party when money is received, and "Wir GmbH" stands for the account holder. Nothing is
// escaped: a name or text with & or < would make the XML malformed.
std::string detail(const std::string& amount, const std::string& name, const std::string& text) {
    return "<TxDtls><Refs><EndToEndId>E-" + name +
           "</EndToEndId></Refs><AmtDtls><TxAmt><Amt Ccy=\"EUR\">" + amount +
           "</Amt></TxAmt></AmtDtls><RltdPties><Dbtr><Nm>" + name +
           "</Nm></Dbtr><DbtrAcct><Id><IBAN>DE02120300000000202051</IBAN></Id></DbtrAcct>"
           "<Cdtr><Nm>Wir GmbH</Nm></Cdtr></RltdPties><RmtInf><Ustrd>" +
           text + "</Ustrd></RmtInf></TxDtls>";
}

// Covers the three helpers: normalising a typed IBAN, validating one, and building a German one
// from bank code and account number.
TEST(BankIban, ChecksDigitsLengthAndForm) {
    EXPECT_EQ(normalize_iban(" de89 3704 0044 0532 0130 00"), "DE89370400440532013000");
    struct Case {
        const char* iban;
        bool valid;
    };
    // Each invalid case breaks one rule. DE88 leaves remainder 0 instead of 1 in the modulo 97
    // check, the next German one has 21 characters instead of 22, and the Polish one has the right
    // 28 characters but leaves remainder 68. The hyphen is refused as a character, and the empty
    // string is simply invalid.
    for (const Case& c :
         {Case{"DE89370400440532013000", true}, Case{"DE88370400440532013000", false},
          Case{"DE8937040044053201300", false}, Case{"NL26VAYB8060476890", true},
          Case{"NL91ABNA0417164300", true}, Case{"PL25106000760000888888888888", false},
          Case{"DE89-370400440532013000", false}, Case{"", false}}) {
        EXPECT_EQ(is_valid_iban(c.iban), c.valid) << c.iban;
    }
    // The nine-digit account number is filled up to ten digits with a leading zero, 0532013000,
    // before the check digits are computed. A bank code of seven digits or an account number of
    // eleven gives no IBAN rather than a guessed one.
    EXPECT_EQ(german_iban("37040044", "532013000"), "DE89370400440532013000");
    EXPECT_EQ(german_iban("3704004", "532013000"), std::nullopt);
    EXPECT_EQ(german_iban("37040044", "12345678901"), std::nullopt);
}

// The public camt.053 files against the values another reader found in them (the JSON beside
// each): entry amounts with their sign, booking dates, bank references, reversal flags, the
// account and the opening and closing balances.
TEST(BankCamt053, PublicFilesGiveTheExpectedValues) {
    for (const char* name :
         {"camt053.v2.all-balance-types", "camt053.v2.five.decimals", "camt053.v2.minimal",
          "camt053.v2.minimal.ultimate", "camt053.v2.multi.statement",
          "camt053.v2.with-account-name", "camt053.v2.with-party-ids", "camt053.v8"}) {
        // Names the sample in the output of a failing check, since the same assertions run for
        // each file.
        SCOPED_TRACE(name);
        const StatementFile file =
            read_camt053(shared_file(std::string("camt053/") + name + ".xml"));
        const json::value expected =
            json::parse(shared_file(std::string("camt053/") + name + ".json"));
        // The JSON lists the entries of the file's last statement (with that statement's account
        // and balances).
        std::vector<const BankTransaction*> transactions;
        // Runs in parallel to `transactions`: owners[i] is the statement that holds
        // transactions[i]. Both store pointers into `file`, so `file` must stay alive and
        // unchanged while they are used.
        std::vector<const BankStatement*> owners;
        for (const BankTransaction& transaction : file.statements.back().transactions) {
            transactions.push_back(&transaction);
            owners.push_back(&file.statements.back());
        }
        const json::array& entries = expected.at("getEntries").as_array();
        // Must stop the test on a mismatch, because the loop below uses one index for both lists
        // and would otherwise read past the end of the shorter one.
        ASSERT_EQ(transactions.size(), entries.size());
        for (std::size_t index = 0; index < entries.size(); ++index) {
            const json::object& entry = entries[index].as_object();
            const BankTransaction& transaction = *transactions[index];
            // The JSON holds amounts as strings of signed cents, so the cents are turned into text
            // for the comparison; a debit has to carry its minus sign to match.
            EXPECT_EQ(std::to_string(transaction.amount_cents),
                      entry.at("getAmount").at("getAmount").as_string());
            EXPECT_EQ(transaction.currency,
                      entry.at("getAmount").at("getCurrency").at("getCode").as_string());
            // The JSON value is longer than a date; its first ten characters are the YYYY-MM-DD
            // part that the reader delivers.
            EXPECT_EQ(transaction.booking_date,
                      std::string(entry.at("getBookingDate").at("0").as_string()).substr(0, 10));
            const json::value& reference = entry.at("getAccountServicerReference");
            // A missing reference is null in the JSON but an empty string in the transaction.
            EXPECT_EQ(transaction.bank_reference, reference.is_null() ? "" : reference.as_string());
            EXPECT_EQ(transaction.reversal, entry.at("getReversalIndicator").as_bool());
            EXPECT_EQ(owners[index]->iban,
                      entry.at("getRecord").at("getAccount").at("getIdentification").as_string());
            // The statement of each entry states the balances; the other reader calls PRCD an
            // opening balance too, after OPBD, which counts first.
            std::set<std::string> seen;
            for (const json::value& balance : entry.at("getRecord").at("getBalances").as_array()) {
                const std::string type(balance.at("getType").as_string());
                // The first balance of each type counts and later ones are skipped: for opening,
                // opening, closing the first and third are compared. The order of the conditions
                // matters little for the result, but it keeps other balance types out of `seen`.
                if ((type != "opening" && type != "closing") || !seen.insert(type).second) continue;
                const auto& ours = type == "opening" ? owners[index]->opening_balance
                                                     : owners[index]->closing_balance;
                ASSERT_TRUE(ours.has_value()) << type;
                EXPECT_EQ(std::to_string(ours->amount_cents),
                          balance.at("getAmount").at("getAmount").as_string());
                EXPECT_EQ(ours->currency,
                          balance.at("getAmount").at("getCurrency").at("getCode").as_string());
            }
        }
    }
    // The loop above looks at the last statement of a file, so the first statement of this one is
    // checked separately.
    const StatementFile multi = read_camt053(shared_file("camt053/camt053.v2.multi.statement.xml"));
    ASSERT_EQ(multi.statements.size(), 2u);
    EXPECT_EQ(multi.statements[0].transactions.at(0).amount_cents, 885);

    // Checks fields the JSON comparison leaves out: references, the other party, the text, the
    // value date and the transaction code, whose three parts are joined with slashes.
    const StatementFile v8 = read_camt053(shared_file("camt053/camt053.v8.xml"));
    const BankTransaction& received = v8.statements.at(0).transactions.at(0);
    EXPECT_EQ(received.end_to_end_reference, "MUELL/FINP/RA12345");
    EXPECT_EQ(received.counterparty_name, "NAME NAME");
    EXPECT_EQ(received.counterparty_iban, "NL56AGDH9619008421");
    EXPECT_EQ(received.remittance_text, "4654654654654654");
    EXPECT_EQ(received.transaction_code, "PMNT/RCDT/BOOK");
    EXPECT_EQ(received.value_date, "2015-01-02");

    // A camt.053 file without a statement is an error and not an empty result, so an import cannot
    // look successful while bringing nothing.
    EXPECT_EQ(message_of([] { (void)read_camt053(shared_file("camt053/camt053.v2.wrong.xml")); }),
              "Die camt.053-Datei enthält keinen Kontoauszug.");
}

// Shows when one entry becomes several transactions, how a reversal is read and that fractions of
// a cent are refused.
TEST(BankCamt053, BatchEntriesReversalsAndExactCents) {
    // The details add up to the entry, 100.00 + 50.00 = 150.00, so the reader splits it into two
    // transactions, each with its own name, text and reference.
    const std::string batch =
        entry("150.00", "CRDT",
              detail("100.00", "Anna", "RE-2025-0001") + detail("50.00", "Bert", "RE-2025-0002"),
              "<AcctSvcrRef>SAMMLER-1</AcctSvcrRef>");
    // Details whose amounts do not add up to the entry leave the entry whole.
    const std::string uneven =
        entry("30.00", "CRDT", detail("10.00", "Carl", "A") + detail("10.00", "Dora", "B"));
    // The bank takes back a direct debit it had booked: money comes back from the creditor.
    const std::string reversal = entry(
        "25.00", "CRDT",
        "<TxDtls><RltdPties><Dbtr><Nm>Wir GmbH</Nm></Dbtr><Cdtr><Nm>Stadtwerke</Nm></Cdtr>"
        "<CdtrAcct><Id><IBAN>DE02120300000000202051</IBAN></Id></CdtrAcct></RltdPties></TxDtls>",
        "<RvslInd>true</RvslInd>");
    // Not booked yet (PDNG), so it must not become a transaction. Its large amount would also
    // upset the balance check below if it were counted.
    const std::string pending =
        "<Ntry><Amt Ccy=\"EUR\">999.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts>PDNG</Sts>"
        "<BookgDt><Dt>2025-03-07</Dt></BookgDt></Ntry>";
    // The closing balance follows from the booked entries: 100.00 + 150.00 + 30.00 + 25.00 =
    // 305.00.
    const StatementFile file =
        read_camt053(camt(batch + uneven + reversal + pending, "100.00", "305.00"));
    const auto& transactions = file.statements.at(0).transactions;
    // Two transactions from the batch, one from the uneven entry and one from the reversal.
    ASSERT_EQ(transactions.size(), 4u);
    EXPECT_EQ(transactions[0].amount_cents, 10000);
    EXPECT_EQ(transactions[0].counterparty_name, "Anna");
    EXPECT_EQ(transactions[0].remittance_text, "RE-2025-0001");
    EXPECT_EQ(transactions[0].end_to_end_reference, "E-Anna");
    EXPECT_EQ(transactions[0].bank_reference, "SAMMLER-1");
    // Details of a split entry are counted from 1; an entry left whole has index 0, as
    // transactions[2] shows.
    EXPECT_EQ(transactions[0].detail_index, 1);
    EXPECT_EQ(transactions[1].amount_cents, 5000);
    EXPECT_EQ(transactions[1].counterparty_name, "Bert");
    EXPECT_EQ(transactions[1].detail_index, 2);
    EXPECT_EQ(transactions[2].amount_cents, 3000);
    EXPECT_EQ(transactions[2].detail_index, 0);
    // The sign still comes from CRDT, so the reversal is positive and the flag does not flip it.
    // What the flag changes is the other party: the parties keep their roles from the original
    // debit, so it is the creditor here and not the debtor as in an ordinary credit.
    EXPECT_TRUE(transactions[3].reversal);
    EXPECT_EQ(transactions[3].amount_cents, 2500);
    EXPECT_EQ(transactions[3].counterparty_name, "Stadtwerke");
    EXPECT_NO_THROW(check_statement_file(file, "DE89370400440532013000"));
    // The batch's details share the entry's reference but keep identities of their own.
    const auto identities = transaction_identities(file);
    EXPECT_NE(identities[0], identities[1]);

    // Half a cent is refused instead of rounded, since a rounded amount could no longer be
    // reconciled with the stated balances.
    EXPECT_THAT(message_of([] { (void)read_camt053(camt(entry("0.005", "CRDT", ""))); }),
                HasSubstr("Betrag \"0.005\" ist kein Betrag in ganzen Cent"));
    // Without a known indicator the amount has no sign, so the entry is refused instead of being
    // taken as a credit.
    EXPECT_THAT(message_of([] { (void)read_camt053(camt(entry("1.00", "XXXX", ""))); }),
                HasSubstr("Soll/Haben-Kennzeichen"));
}

// In each refused case a single thing is wrong, so the message shows which check fired. The texts
// are compared in full, including German dates and decimal commas.
TEST(BankStatementChecks, RefusesWhatDoesNotAddUpOrIsNotInEuro) {
    const std::string in = entry("20.00", "CRDT", detail("20.00", "Anna", "X"));
    EXPECT_EQ(
        message_of([&] {
            // One cent off: 100.00 + 20.00 = 120.00 against a stated 119.99. There is no
            // tolerance, and the message gives the statement's position in the file and its Id.
            check_statement_file(read_camt053(camt(in, "100.00", "119.99")),
                                 "DE89370400440532013000");
        }),
        "Kontoauszug 1 (2025-03) geht nicht auf: Anfangssaldo 100,00 EUR und Umsätze 20,00 EUR "
        "ergeben 120,00 EUR, der Endsaldo ist aber 119,99 EUR. Der Auszug wird nicht eingelesen.");
    EXPECT_EQ(
        message_of([] {
            // The balances do add up, 120.00 - 120.00 = 0.00, so the refusal comes from the
            // entry's currency alone.
            check_statement_file(
                read_camt053(camt(entry("120.00", "DBIT", "", "", "USD"), "120.00", "0.00")),
                "DE89370400440532013000");
        }),
        "Die Buchung vom 05.03.2025 über -120,00 USD ist keine Euro-Buchung. Das Bankkonto wird "
        "in Euro geführt; Buchungen in Fremdwährung werden nicht eingelesen.");
    EXPECT_EQ(
        message_of([&] {
            // The amounts fit here and the expected IBAN is valid, but it belongs to a different
            // account than the statement.
            check_statement_file(read_camt053(camt(in, "100.00", "120.00")),
                                 "DE02120300000000202051");
        }),
        "Kontoauszug 1 (2025-03) gehört zur IBAN DE89370400440532013000, das Bankkonto hat die "
        "IBAN DE02120300000000202051.");
    // The counterpart to the cases above: same entry, fitting balance, matching IBAN, no
    // exception.
    EXPECT_NO_THROW(
        check_statement_file(read_camt053(camt(in, "100.00", "120.00")), "DE89370400440532013000"));
}

// Each input must end in an AccountingError with its own message, reached through
// read_statement_file and thus through format detection as well.
TEST(BankCamt053, HostileXmlIsRefusedBeforeItCanDoHarm) {
    // Fully expanded, c would be 6 x 6 x 10 = 360 characters, which is small. The refusal
    // therefore rests on entities being declared at all, not on the size they grow to.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><Document>&c;</Document>";
    // The entity names a local file. It is refused with the same message as the case above, at the
    // declaration, so the namespace that marks a camt.053 document makes no difference.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.02\">&x;</Document>";
    std::string deep;
    // One level more than allowed, with the tags never closed. The depth message is expected, not
    // the one for malformed XML, so the depth has to be checked before the missing end tags are
    // noticed.
    for (int level = 0; level < MAX_XML_DEPTH + 1; ++level) deep += "<a>";
    // The blanks alone fill the limit; the two tags put it seven bytes over.
    const std::string oversized = "<a>" + std::string(MAX_STATEMENT_BYTES, ' ') + "</a>";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message;
    };
    for (const Case& c : {Case{"entity bomb", bomb, "deklariert Entitäten"},
                          Case{"external entity", external, "deklariert Entitäten"},
                          Case{"deep nesting", deep, "zu tief verschachtelt"},
                          Case{"oversized", oversized, "höchstens 10 MB"},
                          Case{"not camt", "<Invoice/>", "kein Kontoauszug im Format camt.053"},
                          Case{"broken", "<Document><Stmt>", "nicht wohlgeformt"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(message_of([&] { (void)read_statement_file(c.bytes, {}); }),
                    HasSubstr(c.message));
    }
}

// The German SEPA statement of the public material: reversals ("RC"), funds codes, the :86:
// subfields and SEPA tags, balances that add up.
TEST(BankMt940, PublicSepaStatementGivesItsFieldsAndAddsUp) {
    const StatementFile file = read_mt940(shared_file("mt940/betterplace/sepa_mt9401.sta"));
    // The second statement is used further down, so the test stops here if it is missing.
    ASSERT_GE(file.statements.size(), 2u);
    const BankStatement& first = file.statements[0];
    // Amounts are cents, so this is -1.234.718,36. The closing balance is 290987 cents lower,
    // which is what the seven entries have to total for the check below to pass.
    EXPECT_EQ(first.opening_balance->amount_cents, -123471836);
    EXPECT_EQ(first.opening_balance->date, "2007-09-03");
    EXPECT_EQ(first.closing_balance->amount_cents, -123762823);
    ASSERT_EQ(first.transactions.size(), 7u);
    const BankTransaction& returned = first.transactions[0];
    EXPECT_EQ(returned.amount_cents, 30000);
    EXPECT_EQ(returned.value_date, "2007-09-04");
    EXPECT_EQ(returned.booking_date, "2007-09-04");
    EXPECT_EQ(returned.transaction_code, "159");
    EXPECT_EQ(returned.booking_text, "RETOURE");
    // The reference runs on into the bank's free text, as the other reader found too: SEPA tags
    // may span subfields, so a subfield boundary does not end one.
    EXPECT_THAT(returned.end_to_end_reference, ::testing::StartsWith("TFNR 40005 00005MTLG:Grund"));
    EXPECT_EQ(returned.customer_reference, "TFNr 40005 MSGID");
    EXPECT_EQ(returned.bank_reference, "0724710345313905");
    // The reversal of a credit takes money off the account, so its amount is negative.
    EXPECT_TRUE(first.transactions[5].reversal);
    EXPECT_EQ(first.transactions[5].amount_cents, -20488);
    EXPECT_EQ(first.transactions[6].amount_cents, -99994695);
    EXPECT_EQ(first.transactions[4].remittance_text, "");
    // The file holds statements of two accounts; each adds up.
    for (const BankStatement& statement : file.statements) {
        // check_statement_file compares a whole file with one IBAN, so a file with two accounts
        // would fail. Each statement is therefore copied into a file of its own and checked
        // against its own IBAN.
        StatementFile one{file.format, {statement}};
        EXPECT_NO_THROW(check_statement_file(one, statement.iban)) << statement.statement_id;
    }

    const BankTransaction& credit = file.statements[1].transactions.at(0);
    EXPECT_EQ(credit.amount_cents, 1500005);
    EXPECT_EQ(credit.end_to_end_reference, "EndToEndIdTFNR2000400001");
    EXPECT_THAT(credit.remittance_text,
                ::testing::StartsWith("TO 13 TFNr 20004 Eingangskanal Mint"));
    EXPECT_EQ(credit.counterparty_bic, "PBNKDEFF100");
    EXPECT_EQ(credit.counterparty_iban, "DE42100100100043921105");
    EXPECT_EQ(credit.counterparty_name, "Richter Renate 70 Zeichen Beginn Fuellzeichen xxxxxxxx");
    EXPECT_THAT(file.statements[1].transactions.at(1).customer_reference,
                ::testing::StartsWith("TFNr 01005 PayId CTSc-01 EBB"));
}

// Two entries that add up: 100,00 + 119,00 - 19,00 = 200,00. The first amount, "119,", has no
// digits after the comma, and the R in CR and DR is the funds code, not part of the amount. `name`
// is inserted as raw bytes in two places, the tag ABWA+ and subfield ?32, so the caller chooses
// the encoding. The first :86: is divided into subfields, the second is plain text.
std::string own_mt940(const std::string& name) {
    return ":20:STARTUMS\r\n:25:37040044/0532013000EUR\r\n:28C:00012/"
           "001\r\n:60F:C250228EUR100,00\r\n"
           ":61:2503050305CR119,NTRFNONREF//BANK-1\r\n"
           ":86:166?00GUTSCHRIFT?109310?20EREF+RE-2025-0001?21MREF+M-7?22CRED+"
           "DE98ZZZ09999999999\r\n"
           "?23SVWZ+Rechnung RE-2025-0001 ?24danke?25ABWA+" +
           name +
           " Holding\r\n"
           "?30COBADEFFXXX?31DE02120300000000202051?32" +
           name +
           " GmbH\r\n"
           ":61:2503060306DR19,00NMSCNONREF\r\n:86:Kontofuehrung Maerz\r\n"
           ":62F:C250306EUR200,00\r\n-\r\n";
}

TEST(BankMt940, Utf8AndLatin1GiveTheSameTransactions) {
    // The same ü as two bytes in UTF-8 and one in Latin-1. A hex escape takes in all hex digits
    // that follow it; "l" ends it here, but a name going on with a letter from a to f would need
    // the literal split.
    const std::string utf8 = own_mt940("M\xC3\xBCller");
    const std::string latin1 = own_mt940("M\xFCller");
    for (const std::string& bytes : {utf8, latin1}) {
        const StatementFile file = read_statement_file(bytes, {});
        ASSERT_EQ(file.format, StatementFormat::MT940);
        const BankStatement& statement = file.statements.at(0);
        // Field :25: holds a bank code and an account number, from which the reader builds the
        // IBAN.
        EXPECT_EQ(statement.iban, "DE89370400440532013000");
        ASSERT_EQ(statement.transactions.size(), 2u);
        const BankTransaction& t = statement.transactions[0];
        EXPECT_EQ(t.counterparty_name, "Müller GmbH");
        EXPECT_EQ(t.ultimate_counterparty_name, "Müller Holding");
        EXPECT_EQ(t.end_to_end_reference, "RE-2025-0001");
        EXPECT_EQ(t.mandate_reference, "M-7");
        EXPECT_EQ(t.creditor_id, "DE98ZZZ09999999999");
        // The text runs over ?23 and ?24 and ends where the next tag, ABWA+, begins.
        EXPECT_EQ(t.remittance_text, "Rechnung RE-2025-0001 danke");
        EXPECT_EQ(t.bank_reference, "BANK-1");
        // NONREF is the format's way of saying there is no reference, so it is read as empty and
        // not as a value.
        EXPECT_EQ(t.customer_reference, "");
        EXPECT_EQ(statement.transactions[1].remittance_text, "Kontofuehrung Maerz");
        EXPECT_EQ(statement.transactions[1].amount_cents, -1900);
        EXPECT_NO_THROW(check_statement_file(file, "DE89370400440532013000"));
    }
    // Reading the same bytes twice must give the same keys, or a repeated import could not
    // recognise its transactions.
    EXPECT_EQ(transaction_identities(read_mt940(utf8)), transaction_identities(read_mt940(utf8)));

    // An IBAN in :25: is taken over as it stands. The reader does not verify check digits:
    // is_valid_iban refuses this very number in the IBAN test above.
    EXPECT_EQ(read_mt940(":20:X\n:25:PL25106000760000888888888888\n:60F:C250101PLN1,\n")
                  .statements[0]
                  .iban,
              "PL25106000760000888888888888");
    // The mark after the dates must say credit or debit, and X does neither. Lines are counted
    // from 1, so the :61: line is the third.
    EXPECT_THAT(
        message_of([] { (void)read_mt940(":20:X\n:60F:C250101EUR1,\n:61:2501010101X1,00NTRF\n"); }),
        HasSubstr("Zeile 3"));
    EXPECT_EQ(message_of([] { (void)read_mt940(":86:nur Text\n"); }),
              "Die MT940-Datei enthält keinen Kontoauszug.");
}

TEST(BankMt940, EveryPublicSampleIsReadOrRefusedWithAMessage) {
    // Walks the folder, so a newly added .sta sample is covered without touching the test. The
    // order of the files is unspecified and does not matter, as each is read on its own.
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(KONTAVIA_SHARED_DATA) / "bank/mt940/betterplace")) {
        if (entry.path().extension() != ".sta") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string name = entry.path().filename().string();
        const std::string bytes = shared_file("mt940/betterplace/" + name);
        // Both outcomes are accepted, but a success must contain a statement and a refusal must
        // name the format. Another kind of exception is not caught and fails the test.
        try {
            const StatementFile file = read_mt940(bytes);
            EXPECT_FALSE(file.statements.empty());
        } catch (const AccountingError& error) {
            EXPECT_THAT(error.what(), HasSubstr("MT940")) << name;
        }
    }
}

TEST(BankCsv, CsvCamtColumnsAndAMappingForOtherBanks) {
    // Three rows in Latin-1 (\xFC is ü): a credit, a fee with the placeholder NOTPROVIDED as its
    // reference, and a pending row marked "Umsatz vorgemerkt".
    const std::string camt_csv =
        "\"Auftragskonto\";\"Buchungstag\";\"Valutadatum\";\"Buchungstext\";\"Verwendungszweck\";"
        "\"Glaeubiger ID\";\"Mandatsreferenz\";\"Kundenreferenz (End-to-End)\";\"Sammlerreferenz\";"
        "\"Lastschrift Ursprungsbetrag\";\"Auslagenersatz Ruecklastschrift\";"
        "\"Beguenstigter/Zahlungspflichtiger\";\"Kontonummer/IBAN\";\"BIC "
        "(SWIFT-Code)\";\"Betrag\";"
        "\"Waehrung\";\"Info\"\r\n"
        "\"DE89370400440532013000\";\"05.03.25\";\"06.03.25\";\"GUTSCHR. "
        "UEBERWEISUNG\";\"RE-2025-0001\";"
        "\"\";\"\";\"E2E-1\";\"\";\"\";\"\";\"M\xFCller "
        "GmbH\";\"DE02120300000000202051\";\"BYLADEM1001\";"
        "\"1.190,00\";\"EUR\";\"Umsatz gebucht\"\r\n"
        "\"DE89370400440532013000\";\"06.03.25\";\"06.03.25\";\"ENTGELT\";\"Kontofuehrung\";\"\";"
        "\"\";"
        "\"NOTPROVIDED\";\"\";\"\";\"\";\"\";\"\";\"\";\"-9,90\";\"EUR\";\"Umsatz gebucht\"\r\n"
        "\"DE89370400440532013000\";\"07.03.25\";\"07.03.25\";\"LASTSCHRIFT\";\"bald\";\"\";\"\";"
        "\"\";"
        "\"\";\"\";\"\";\"\";\"\";\"\";\"-5,00\";\"EUR\";\"Umsatz vorgemerkt\"\r\n";
    // csv_columns shows the raw rows for a preview, so the pending row is among its three; the
    // reader below drops that row and returns two transactions.
    const CsvColumns columns = csv_columns(camt_csv);
    EXPECT_TRUE(columns.complete);
    EXPECT_EQ(columns.rows.size(), 3u);
    const StatementFile file = read_statement_file(camt_csv, {});
    ASSERT_EQ(file.format, StatementFormat::CSV);
    const BankStatement& statement = file.statements.at(0);
    EXPECT_EQ(statement.iban, "DE89370400440532013000");
    // The CSV carries no balances, so whether the entries add up cannot be checked for it.
    EXPECT_FALSE(balances_stated(statement));
    ASSERT_EQ(statement.transactions.size(), 2u);
    // The dot groups thousands and the comma marks decimals: "1.190,00" gives 119000 cents. The
    // two-digit year 25 becomes 2025.
    EXPECT_EQ(statement.transactions[0].amount_cents, 119000);
    EXPECT_EQ(statement.transactions[0].booking_date, "2025-03-05");
    EXPECT_EQ(statement.transactions[0].counterparty_name, "Müller GmbH");
    EXPECT_EQ(statement.transactions[0].end_to_end_reference, "E2E-1");
    EXPECT_EQ(statement.transactions[1].amount_cents, -990);
    // NOTPROVIDED stands for a missing end-to-end reference and is read as empty.
    EXPECT_EQ(statement.transactions[1].end_to_end_reference, "");

    // A different layout: commas between the fields, ISO dates, a decimal point and headers that
    // are not all recognised. Without a mapping the reader refuses it and asks for one.
    const std::string other = "Datum,Empfänger,Zweck,Summe\n2025-03-05,Anna,Miete,-800.00\n";
    EXPECT_FALSE(csv_columns(other).complete);
    EXPECT_THAT(message_of([&] { (void)read_bank_csv(other, {}); }),
                HasSubstr("Bitte in der Vorschau zuordnen"));
    // The mapping names columns and nothing else; separator, date form and decimal sign are found
    // without it, so "-800.00" still gives -80000 cents.
    const CsvMapping mapping = {{CsvField::BOOKING_DATE, "Datum"},
                                {CsvField::AMOUNT, "Summe"},
                                {CsvField::COUNTERPARTY_NAME, "Empfänger"},
                                {CsvField::REMITTANCE_TEXT, "Zweck"}};
    const StatementFile mapped = read_bank_csv(other, mapping);
    ASSERT_EQ(mapped.statements.at(0).transactions.size(), 1u);
    EXPECT_EQ(mapped.statements[0].transactions[0].amount_cents, -80000);
    EXPECT_EQ(mapped.statements[0].transactions[0].counterparty_name, "Anna");
    // A mapping to a header that the file does not have is refused, naming both the header and the
    // field it was meant for.
    EXPECT_EQ(message_of([&] {
                  (void)read_bank_csv(
                      other, {{CsvField::BOOKING_DATE, "Tag"}, {CsvField::AMOUNT, "Summe"}});
              }),
              "Die CSV-Datei hat keine Spalte \"Tag\" (für Buchungstag).");
    EXPECT_EQ(
        message_of([] {
            (void)read_bank_csv("Datum;Betrag\n31.02.2025;1,00\n",
                                {{CsvField::BOOKING_DATE, "Datum"}, {CsvField::AMOUNT, "Betrag"}});
        }),
        "Die CSV-Datei ist fehlerhaft (Zeile 2, Spalte \"Datum\"): \"31.02.2025\" ist kein Datum.");
}

// With two amount columns the sign comes from the column: 800,00 under Soll gives -80000 and
// 1.190,00 under Haben gives 119000.
TEST(BankCsv, DebitAndCreditColumnsGiveTheSign) {
    const std::string csv =
        "Buchungstag;Verwendungszweck;Soll;Haben\n"
        "01.03.2025;Miete;800,00;\n"
        "02.03.2025;Zahlung RE-1;;1.190,00\n"
        "03.03.2025;Gebühr;-2,50;0,00\n";
    const CsvColumns columns = csv_columns(csv);
    EXPECT_TRUE(columns.complete);
    const StatementFile file = read_bank_csv(csv, {});
    const auto& transactions = file.statements.at(0).transactions;
    ASSERT_EQ(transactions.size(), 3u);
    EXPECT_EQ(transactions[0].amount_cents, -80000);
    EXPECT_EQ(transactions[1].amount_cents, 119000);
    // A debit already written with a minus stays negative, -250, and is not turned into a credit.
    // The 0,00 under Haben counts as no amount, so the row is not taken for one with two.
    EXPECT_EQ(transactions[2].amount_cents, -250);
    // Two amounts other than zero leave the sign open, so the row is refused instead of being
    // netted to 1,00.
    EXPECT_EQ(
        message_of(
            [] { (void)read_bank_csv("Buchungstag;Soll;Haben\n01.03.2025;1,00;2,00\n", {}); }),
        "Die CSV-Datei ist fehlerhaft (Zeile 2, Spalte \"Haben\"): die Zeile hat Beträge in Soll "
        "und Haben.");
}

TEST(BankIdentity, EqualEntriesOfOneDayStayApartAndKeepTheirKeys) {
    // Two identical entries, such as two coffees bought on one day, are two real payments: 100.00
    // - 5.00 - 5.00 = 90.00. Nothing in their content differs, so the keys must also take into
    // account that the entry occurs again.
    const std::string same = entry("5.00", "DBIT", detail("5.00", "Kiosk", "Kaffee"));
    const StatementFile file = read_camt053(camt(same + same, "100.00", "90.00"));
    const auto identities = transaction_identities(file);
    // Both keys are indexed below, so the test must stop if one is missing.
    ASSERT_EQ(identities.size(), 2u);
    EXPECT_NE(identities[0], identities[1]);
    // The first of the two is the same transaction in a file that holds only it.
    EXPECT_EQ(transaction_identities(read_camt053(camt(same, "100.00", "95.00")))[0],
              identities[0]);
}

}  // namespace
}  // namespace kontavia::bank
