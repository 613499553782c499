// The route table on its own: how a pattern matches a path and cuts out its id, and which entries
// it refuses at start-up (so that no path can reach two routes, whatever the order of the areas).
#include "kontavia/http/route_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace kontavia::testing {
namespace {

using enum Access;
using enum BodyLimit;

ApiResponse answer(const RouteContext&) { return send_json(boost::json::object{}); }

Route route(std::string_view method, std::string_view pattern, BodyLimit limit = NONE) {
    return {method, pattern, USER, limit, {}, {}, answer};
}

TEST(RouteTable, MatchesByTheTextAroundTheIdAndCutsItOutByTheSegmentCount) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"/api/invoices", "/api/invoices", true, std::nullopt},
        {"/api/invoices", "/api/invoices/", false, std::nullopt},
        {"/api/invoice-documents/<id>", "/api/invoice-documents/abc/", true, "abc"},
        {"/api/invoice-documents/<id>", "/api/invoice-documents/", true, std::nullopt},
        {"/api/invoice-documents/<id>", "/api/invoice-documents/a/b", true, std::nullopt},
        {"/api/invoices/<id>/pdf", "/api/invoices//pdf", true, ""},
        {"/api/invoices/<id>/pdf", "/api/invoices/pdf", true, std::nullopt},
        {"/api/invoices/<id>/pdf", "/api/invoices/9/pdf/", false, std::nullopt},
        {"/api/loan-documents/<id>/file", "/api/loan-documents/7/x/file", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const Route entry = route("GET", c.pattern);
        EXPECT_EQ(entry.matches(c.path), c.matches) << c.pattern << " " << c.path;
        if (c.matches && entry.has_id()) {
            EXPECT_EQ(entry.id_in(c.path), c.id) << c.pattern << " " << c.path;
        }
    }
}

TEST(RouteTable, RefusesEntriesThatBreakItsRules) {
    const Route refused[] = {
        route("PATCH", "/api/x", STANDARD),
        route("GET", "/x"),
        route("GET", "/api/x/"),
        route("GET", "/api/<id>"),
        route("GET", "/api/x/y/<id>"),
        route("GET", "/api/x/<id>/<id>"),
        route("GET", "/api/x/a<id>"),
        route("GET", "/api/x", STANDARD),
        route("POST", "/api/x", NONE),
        {"GET", "/api/x", USER, NONE, {}, {"unknown_feature"}, answer},
        {"GET", "/api/x", USER, NONE, {}, {}, nullptr},
        // Overlapping what the table below holds already.
        route("GET", "/api/invoices"),
        route("GET", "/api/invoices/next/pdf"),
        // An id route of another segment count competes when it would answer the paths of
        // neither count differently (access or body limit); see the test below.
        {"GET", "/api/invoices/<id>", PUBLIC, NONE, {}, {}, answer},
        route("GET", "/api/invoices/<id>/pdf"),
    };
    for (const Route& entry : refused) {
        RouteTable table;
        table.add(route("GET", "/api/invoices"));
        table.add(route("GET", "/api/invoices/<id>/pdf"));
        EXPECT_THROW(table.add(entry), std::logic_error) << entry.method << " " << entry.pattern;
    }

    RouteTable table;
    table.add(route("GET", "/api/invoices"));
    table.add(route("GET", "/api/invoices/<id>/pdf"));
    table.add(route("GET", "/api/invoices/next-number"));
    table.add(route("GET", "/api/invoice-documents/<id>"));
    table.add(route("POST", "/api/invoices/<id>/pay", STANDARD));
    table.add(route("DELETE", "/api/invoices/<id>"));
    EXPECT_EQ(table.match("GET", "/api/invoices/3/pdf")->pattern, "/api/invoices/<id>/pdf");
    EXPECT_EQ(table.match("DELETE", "/api/invoices/3")->pattern, "/api/invoices/<id>");
    EXPECT_EQ(table.match("PUT", "/api/invoices"), nullptr);
}

TEST(RouteTable, IdRoutesOfOneCollectionAreToldApartByTheirSegmentCount) {
    RouteTable table;
    table.add(route("GET", "/api/invoice-documents/<id>"));
    table.add(route("GET", "/api/invoice-documents/<id>/e-invoice"));
    table.add(route("GET", "/api/invoice-documents/<id>/e-invoice.xml"));
    EXPECT_EQ(table.match("GET", "/api/invoice-documents/7")->pattern,
              "/api/invoice-documents/<id>");
    EXPECT_EQ(table.match("GET", "/api/invoice-documents/7/e-invoice")->pattern,
              "/api/invoice-documents/<id>/e-invoice");
    EXPECT_EQ(table.match("GET", "/api/invoice-documents/7/e-invoice.xml")->pattern,
              "/api/invoice-documents/<id>/e-invoice.xml");
    // Other counts still reach a route of the collection, which answers them as unknown.
    const Route* deeper = table.match("GET", "/api/invoice-documents/7/x/e-invoice");
    ASSERT_NE(deeper, nullptr);
    EXPECT_FALSE(deeper->id_in("/api/invoice-documents/7/x/e-invoice").has_value());

    // A route that would treat such paths differently competes and is refused.
    RouteTable mixed;
    mixed.add(route("GET", "/api/invoice-documents/<id>"));
    EXPECT_THROW(
        mixed.add({"GET", "/api/invoice-documents/<id>/e-invoice", PUBLIC, NONE, {}, {}, answer}),
        std::logic_error);
    mixed.add(route("POST", "/api/invoice-documents/<id>/a", STANDARD));
    EXPECT_THROW(mixed.add(route("POST", "/api/invoice-documents/<id>", LARGE)), std::logic_error);
}

}  // namespace
}  // namespace kontavia::testing
