/*
 * Exercises uploading, listing, fetching and deleting loan contracts, mostly over HTTP against a
 * server that each test starts for itself. The fixture logs in an owner and fills in the fields a
 * test leaves out, so a test states only what it is about. Refusals are recognised by status and
 * exact German message, and a look at the list afterwards shows whether anything was stored.
 * Creator checks call the store directly on the server's repository, so their results appear in
 * the same list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kontavia/core/base64.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/errors.h"
#include "kontavia/storage/loan_documents_store.h"
#include "support/test_server.h"
#include "unit/documents_test_pdfs.h"

namespace kontavia {
namespace {

namespace json = boost::json;
using testing::HttpResult;
using testing::TestServer;

// GoogleTest builds a new object for each test, so the server, its data and the upload counter
// start afresh.
class LoansApi : public ::testing::Test {
  protected:
    // A distinct small contract PDF per call, unless the same text is given.
    HttpResult upload(json::object fields, const std::string& text = "") {
        // The counter yields "Vertrag 1", "Vertrag 2" and so on, which keeps uploads from being
        // refused as the same file. It does not advance when a text is given, and the PDF goes
        // unused if the caller supplies content_base64.
        const std::string pdf =
            testing::text_pdf({{text.empty() ? "Vertrag " + std::to_string(++uploads) : text}});
        // Defaults apply only to missing keys. An explicit empty string is sent as it is, which
        // the field checks depend on.
        if (!fields.contains("title")) fields["title"] = "Darlehen";
        if (!fields.contains("filename")) fields["filename"] = "vertrag.pdf";
        if (!fields.contains("content_base64")) fields["content_base64"] = encode_base64(pdf);
        return server.post("/api/loan-documents", fields, cookie);
    }
    std::vector<std::string> listed_titles() {
        std::vector<std::string> titles;
        // Kept in a variable because as_array refers into it; looping over the array of a
        // temporary would leave a dangling reference.
        const json::value list = server.get("/api/loan-documents", cookie).json();
        for (const auto& entry : list.as_array()) {
            titles.emplace_back(entry.at("title").as_string());
        }
        return titles;
    }

    TestServer server;
    // Members are initialised in order of declaration, so the server must stay above the cookie
    // that is obtained from it.
    std::string cookie = server.setup_owner();
    int uploads = 0;
};

// Meant for refused requests only: it throws if the body has no "error" text.
std::string error_of(const HttpResult& answer) {
    return std::string(answer.json().at("error").as_string());
}

TEST_F(LoansApi, UploadAnswersWithTheEntry) {
    const std::string pdf = testing::text_pdf({{"Darlehensvertrag Nr. 4711"}});
    // The input differs from the stored form on purpose: the title is trimmed, "25000,00" becomes
    // 2500000 cents, and the path is cut down to "Kredit.Pdf" with its capitals kept.
    const HttpResult answer = upload({{"title", " Betriebsmittelkredit "},
                                      {"lender", "Sparkasse"},
                                      {"contract_number", "4711"},
                                      {"contract_date", "2024-03-01"},
                                      {"original_amount", "25000,00"},
                                      {"filename", "/tmp/scan/Kredit.Pdf"},
                                      {"content_base64", encode_base64(pdf)}});
    ASSERT_EQ(answer.status, 201) << answer.body;
    const json::value parsed = answer.json();
    const json::object& entry = parsed.as_object();
    // Boost.JSON keeps members in the order they were written, so comparing the keys as a list
    // also fixes their order in the answer.
    std::vector<std::string> keys;
    for (const auto& member : entry) keys.emplace_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id", "title", "lender", "contract_number", "contract_date",
                        "original_amount_cents", "filename", "mime_type", "size_bytes", "sha256",
                        "created_by_user_id", "created_by_name", "created_at"}));
    EXPECT_EQ(entry.at("title"), "Betriebsmittelkredit");
    EXPECT_EQ(entry.at("original_amount_cents"), 2500000);
    EXPECT_EQ(entry.at("filename"), "Kredit.Pdf");
    EXPECT_EQ(entry.at("mime_type"), "application/pdf");
    // The checksum covers the decoded PDF bytes, not the base64 text that was sent.
    EXPECT_EQ(entry.at("sha256"), json::value(sha256_hex(pdf)));
    EXPECT_EQ(entry.at("created_by_name"), "Erika Muster");
    EXPECT_EQ(entry.at("created_at"), "2025-01-15T10:00:00+00:00");

    const std::string id(entry.at("id").as_string());
    const HttpResult file = server.get("/api/loan-documents/" + id + "/file", cookie);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, pdf);
    // Only the file has a GET address. The entry's own address gives the message for an unknown
    // endpoint, which differs from the one for a contract that does not exist.
    EXPECT_EQ(server.get("/api/loan-documents/" + id, cookie).status, 404);
    EXPECT_EQ(error_of(server.get("/api/loan-documents/" + id, cookie)),
              "API-Endpunkt nicht gefunden.");
}

TEST_F(LoansApi, FieldChecksInOrder) {
    struct Case {
        json::object fields;
        std::string error;  // empty: accepted
    };
    // Cases with two wrong fields show which check comes first: lender before file name, amount
    // before file name, file ending before content. Lengths are one above their limit, 201 and
    // 101. February 30 is refused like a date in German notation, and so is a thousands dot in an
    // amount. Empty content gets the message about size.
    const std::vector<Case> cases = {
        {{{"title", ""}}, "Bezeichnung ist erforderlich."},
        {{{"lender", std::string(201, 'x')}, {"filename", "x.txt"}},
         "Darlehensgeber darf höchstens 200 Zeichen enthalten."},
        {{{"contract_number", std::string(101, '1')}},
         "Vertragsnummer darf höchstens 100 Zeichen enthalten."},
        {{{"contract_date", "2024-02-30"}}, "Das Vertragsdatum ist ungültig."},
        {{{"contract_date", "01.03.2024"}}, "Das Vertragsdatum ist ungültig."},
        {{{"original_amount", "25.000,00"}, {"filename", ""}}, "Der Nettobetrag ist ungültig."},
        {{{"original_amount", "0"}}, "Der Nettobetrag muss größer als 0 sein."},
        {{{"filename", "C:"}}, "Bitte einen Darlehensvertrag mit gültigem Dateinamen auswählen."},
        {{{"filename", "vertrag.docx"}, {"content_base64", "%%%"}},
         "Darlehensverträge können nur als PDF gespeichert werden."},
        {{{"content_base64", "JVBE\nRi0="}}, "Der Darlehensvertrag konnte nicht gelesen werden."},
        {{{"content_base64", ""}}, "Der Darlehensvertrag darf höchstens 10 MB groß sein."},
        {{{"content_base64", encode_base64("PK\x03\x04")}},
         "Die ausgewählte Datei ist keine gültige PDF-Datei."},
        {{{"original_amount", 1500.5}}, ""},
    };
    for (const Case& c : cases) {
        // Names the failing case by its fields, since all cases share the same assertions.
        SCOPED_TRACE(json::serialize(c.fields));
        // The defaults fill in the rest, so each case is wrong only in the fields it lists.
        const HttpResult answer = upload(c.fields);
        if (c.error.empty()) {
            EXPECT_EQ(answer.status, 201) << answer.body;
            // A fixed amount suffices because a single case is accepted: the JSON number 1500.5
            // becomes 150050 cents.
            EXPECT_EQ(answer.json().at("original_amount_cents"), 150050);
        } else {
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(error_of(answer), c.error);
        }
    }
    // An amount of blanks counts as not given and is stored as null, whereas "0" is refused above.
    const HttpResult no_amount = upload({{"original_amount", "  "}});
    EXPECT_TRUE(no_amount.json().at("original_amount_cents").is_null());
    // The two entries are the accepted case and the upload with the blank amount; the refused ones
    // left nothing behind.
    EXPECT_EQ(listed_titles().size(), 2u);
}

TEST_F(LoansApi, SameFileIsRefusedUnderAnyTitle) {
    ASSERT_EQ(upload({{"title", "Kredit A"}}, "Derselbe Vertrag").status, 201);
    // The same text yields the same PDF bytes, and only these decide. The new title and file name
    // do not help, and the ending in capitals passes the check for PDF names.
    const HttpResult again =
        upload({{"title", "Kredit B"}, {"filename", "kopie.PDF"}}, "Derselbe Vertrag");
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(error_of(again), "Dieser Darlehensvertrag wurde bereits hochgeladen.");
    EXPECT_EQ(listed_titles(), std::vector<std::string>{"Kredit A"});
}

// Contract date decides first, latest on top, then upload time, newest on top. Two uploads follow
// each step of the clock and share a time, but each pair differs in contract date, so no position
// depends on a full tie.
TEST_F(LoansApi, ListNewestContractFirstUndatedLast) {
    upload({{"title", "ohne Datum, alt"}});
    server.clock().advance(std::chrono::seconds(60));
    upload({{"title", "2023"}, {"contract_date", "2023-05-05"}});
    upload({{"title", "2024 früh hochgeladen"}, {"contract_date", "2024-01-01"}});
    server.clock().advance(std::chrono::seconds(60));
    upload({{"title", "ohne Datum, neu"}});
    upload({{"title", "2024 spät hochgeladen"}, {"contract_date", "2024-01-01"}});
    EXPECT_EQ(listed_titles(),
              (std::vector<std::string>{"2024 spät hochgeladen", "2024 früh hochgeladen", "2023",
                                        "ohne Datum, neu", "ohne Datum, alt"}));
}

TEST_F(LoansApi, CreatorIsCheckedWhenGivenAndLeftEmptyOtherwise) {
    // The callers pass a different text each time, so the check for repeated files cannot
    // interfere with the check of the creator.
    const auto contract = [](const std::string& text) {
        return json::object{{"title", "Darlehen"},
                            {"filename", "vertrag.pdf"},
                            {"content_base64", encode_base64(testing::text_pdf({{text}}))}};
    };
    // Calling the store directly lets the test choose the creator id itself.
    AccountingRepository& repository = server.repository();
    // No creator and an empty creator id are both stored as an unrecorded creator.
    for (const std::optional<std::string>& creator :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(creator ? "empty id" : "no id");
        const json::object entry =
            LoanDocumentsStore(repository)
                .create_loan_document(contract(creator ? "leer" : "ohne"), creator);
        // The missing id is null, but the missing name is an empty string.
        EXPECT_TRUE(entry.at("created_by_user_id").is_null());
        EXPECT_EQ(entry.at("created_by_name"), "");
    }
    try {
        (void)LoanDocumentsStore(repository)
            .create_loan_document(contract("fremd"), std::string("unbekannt"));
        // Reached only if nothing was thrown. An exception of another type passes the handler and
        // fails the test as well.
        ADD_FAILURE() << "an unknown creator must be refused";
    } catch (const AuthenticationError& error) {
        EXPECT_STREQ(error.what(), "Das ausführende Benutzerprofil wurde nicht gefunden.");
    }
    // Only the two contracts from the loop are stored; the refused one is not.
    EXPECT_EQ(listed_titles().size(), 2u);
}

TEST_F(LoansApi, DeleteTwice) {
    const std::string id(upload({}).json().at("id").as_string());
    // Deleting under the file address must leave the contract in place, which the successful
    // delete that follows confirms.
    const HttpResult wrong_path = server.del("/api/loan-documents/" + id + "/file", cookie);
    EXPECT_EQ(wrong_path.status, 404);
    EXPECT_EQ(error_of(wrong_path), "API-Endpunkt nicht gefunden.");
    const HttpResult removed = server.del("/api/loan-documents/" + id, cookie);
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(removed.json(), json::parse(R"({"deleted": true})"));
    // Both requests run in the written order before the loop starts, and both report the missing
    // contract rather than an unknown endpoint.
    for (const HttpResult& gone : {server.del("/api/loan-documents/" + id, cookie),
                                   server.get("/api/loan-documents/" + id + "/file", cookie)}) {
        EXPECT_EQ(gone.status, 404);
        EXPECT_EQ(error_of(gone), "Der Darlehensvertrag wurde nicht gefunden.");
    }
    EXPECT_TRUE(listed_titles().empty());
}

}  // namespace
}  // namespace kontavia
