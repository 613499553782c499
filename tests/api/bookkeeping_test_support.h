// Helpers shared by the bookkeeping API tests: a logged-in test server, invoice payloads and
// direct access to the test database for the rows that other areas write (finalized years,
// uploaded documents).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>

#include "support/test_server.h"

namespace kontavia::testing {

class BookkeepingApiTest : public ::testing::Test {
  protected:
    TestServer server;
    std::string cookie = server.setup_owner();

    // The answer of `target`, expected with `status`.
    boost::json::value expect_post(const std::string& target, const boost::json::object& body,
                                   int status = 201) {
        const HttpResult answer = server.post(target, body, cookie);
        EXPECT_EQ(answer.status, status) << target << ": " << answer.body;
        return answer.json();
    }
    boost::json::value expect_get(const std::string& target, int status = 200) {
        const HttpResult answer = server.get(target, cookie);
        EXPECT_EQ(answer.status, status) << target << ": " << answer.body;
        return answer.json();
    }
    // The error message of a request that must fail with `status`.
    std::string post_error(const std::string& target, const boost::json::object& body,
                           int status = 400) {
        return std::string(expect_post(target, body, status).at("error").as_string());
    }

    static constexpr int TEST_BUSY_TIMEOUT_MS = 10000;

    boost::json::object post_invoice(const boost::json::object& body) {
        return expect_post("/api/invoices", body).as_object();
    }
    boost::json::object pay(const std::string& invoice_id, const boost::json::object& body) {
        return expect_post("/api/invoices/" + invoice_id + "/pay", body).as_object();
    }

    // Runs `sql` on the test database (for rows written by other areas). Like the server's own
    // connections these wait for a busy database instead of failing at once, so that a test may
    // look while requests are still writing.
    void exec_sql(const std::string& sql) {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READWRITE,
                            TEST_BUSY_TIMEOUT_MS);
        db.exec(sql);
    }
    std::int64_t count_rows(const std::string& table) {
        SQLite::Database db(server.database_path().string(), SQLite::OPEN_READONLY,
                            TEST_BUSY_TIMEOUT_MS);
        return db.execAndGet("SELECT COUNT(*) FROM " + table).getInt64();
    }
};

// An outgoing invoice of `net` at 19 % on 8400.
inline boost::json::object outgoing_invoice(const std::string& date, const std::string& net = "100",
                                            const std::string& partner = "Muster GmbH") {
    return {{"invoice_type", "outgoing"},
            {"invoice_number", "vom Client"},
            {"invoice_date", date},
            {"partner_name", partner},
            {"counter_account_code", "8400"},
            {"net_amount", net},
            {"tax_rate", 19}};
}

// An incoming invoice of `net` at 19 % on 4930.
inline boost::json::object incoming_invoice(const std::string& number,
                                            const std::string& partner = "Lieferant AG",
                                            const std::string& net = "100",
                                            const std::string& date = "2025-03-05") {
    return {{"invoice_type", "incoming"},
            {"invoice_number", number},
            {"invoice_date", date},
            {"partner_name", partner},
            {"counter_account_code", "4930"},
            {"net_amount", net},
            {"tax_rate", 19}};
}

// A copy of `payload` with `key` set to `value`.
inline boost::json::object with(boost::json::object payload, const std::string& key,
                                boost::json::value value) {
    payload[key] = std::move(value);
    return payload;
}

}  // namespace kontavia::testing
