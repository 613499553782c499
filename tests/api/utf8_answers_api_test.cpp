// Every answer is valid UTF-8, whatever bytes the stored data hold: the route table is walked, so
// that a route added later is covered without touching this test. Text columns are overwritten
// with bytes that are no UTF-8 (Latin-1, a UTF-16 byte-order mark, a cut-off sequence), the way
// an old file or another program could have left them, and every route is called with them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/bookkeeping_test_support.h"
#include "kontavia/core/unicode.h"
#include "kontavia/http/route_table.h"

namespace kontavia::testing {
namespace {

class Utf8AnswersApiTest : public BookkeepingApiTest {};

// The answer bodies that are text for the client: JSON and every text/… answer.
bool is_text_answer(const HttpResult& answer) {
    const std::string type = answer.header("Content-Type");
    return type.starts_with("application/json") || type.starts_with("text/");
}

TEST_F(Utf8AnswersApiTest, EveryRouteAnswersValidUtf8WhateverBytesAreStored) {
    const std::string outgoing =
        std::string(post_invoice(outgoing_invoice("2025-01-10")).at("id").as_string());
    const std::string incoming =
        std::string(post_invoice(incoming_invoice("ER-1")).at("id").as_string());
    const std::string partner = std::string(
        expect_get("/api/partners").as_array().at(0).at("id").as_string());
    // Latin-1 "Müller", a UTF-16 text with its byte-order mark, a sequence cut off at the end,
    // written behind the application's back, past the guards of posted invoices and entries.
    exec_sql("DROP TRIGGER guard_invoices_update");
    exec_sql("DROP TRIGGER guard_journal_entries_update");
    exec_sql("UPDATE partners SET name = CAST(X'4DFC6C6C6572' AS TEXT)");
    exec_sql("UPDATE invoices SET partner_name = CAST(X'FEFF4D' AS TEXT) || invoice_type, "
             "description = CAST(X'42FC726FE282' AS TEXT)");
    exec_sql("UPDATE journal_entries SET description = CAST(X'4BFC6368' AS TEXT)");
    exec_sql("UPDATE users SET company_name = CAST(X'4DFC6C6C657220476D6248' AS TEXT), "
             "city = CAST(X'4BF66C6E' AS TEXT)");
    exec_sql("UPDATE accounts SET name = CAST(X'45726CF67365' AS TEXT) || code");

    // The id an id route is called with: a stored record where there is one of its collection.
    const std::map<std::string, std::string> ids = {
        {"/api/invoices/", outgoing}, {"/api/partners/", partner}};
    const auto id_for = [&](std::string_view pattern) {
        for (const auto& [prefix, id] : ids) {
            if (pattern.starts_with(prefix)) return id;
        }
        return std::string("unbekannt");
    };

    const RouteTable table = build_route_table();
    // GET first, so that what the other methods change or remove has been read before.
    int checked = 0;
    int replaced = 0;
    for (const std::string method : {"GET", "PUT", "POST", "DELETE"}) {
        for (const Route& route : table.routes()) {
            if (route.method != method || route.pattern == "/api/auth/logout") continue;
            std::string path(route.pattern);
            if (const auto at = path.find("<id>"); at != std::string::npos) {
                path.replace(at, 4, id_for(route.pattern));
            }
            const std::string body = method_reads_body(method) ? "{}" : "";
            const HttpResult answer =
                server.request(method, path, body, {{"Cookie", cookie}});
            ASSERT_NE(answer.status, 0) << method << " " << path;
            EXPECT_NE(answer.status, 500) << method << " " << path << ": " << answer.body;
            if (!is_text_answer(answer)) continue;
            ++checked;
            EXPECT_TRUE(is_valid_utf8(answer.body))
                << method << " " << path << ": " << answer.body.substr(0, 200);
            if (answer.body.find("\xEF\xBF\xBD") != std::string::npos) ++replaced;
        }
    }
    EXPECT_GT(checked, 50);
    // The stored bytes did reach the answers (lists, reports, the profile) and were replaced.
    EXPECT_GT(replaced, 5);
    // The invoice list, written row by row, and the profile, written from a tree.
    const std::string invoices = server.get("/api/invoices", cookie).body;
    const std::string fffd = "\xEF\xBF\xBD";
    EXPECT_NE(invoices.find(fffd + fffd + "Moutgoing"), std::string::npos) << invoices;
    EXPECT_NE(invoices.find("B" + fffd + "ro" + fffd), std::string::npos) << invoices;
    EXPECT_NE(server.get("/api/profile", cookie).body.find("M" + fffd + "ller GmbH"),
              std::string::npos);
}

}  // namespace
}  // namespace kontavia::testing
