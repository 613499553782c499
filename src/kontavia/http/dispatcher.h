// The dispatcher: takes one parsed request head, finds the route of the route table that answers
// it, applies the route's body limit, access rule and query defaults, reads the JSON body through
// the BodySource only for POST and PUT, calls the handler and maps every failure to one JSON error
// answer. It never touches sockets: the connection loop of the transport hands it a BodySource.
//
//   Dispatcher dispatcher(repository, build_route_table(), static_directory, listener.own_site());
//   HandledRequest result = dispatcher.handle(head, body_source);
//
// The order of the checks, for the methods GET, POST, PUT and DELETE (any other gets the 501
// error page):
//   0. A head whose body framing readers may disagree on (http_message.h: a Content-Length that
//      is not plain digits, two lengths, a length with Transfer-Encoding) gets 400 "Ungültige
//      Anfragegröße." and the connection ends. A POST, PUT or DELETE whose Origin is a foreign
//      site (own_site.h, which also weighs the request's Host) gets 403 "Anfrage von einer
//      fremden Seite abgelehnt.".
//   1. GET of a path outside /api/: the static files.
//   2. POST and PUT: the body is read and checked first, with the limit of the matching route
//      (the standard limit when no route matches); nothing else happens before.
//   3. A public route runs without a session.
//   4. POST and DELETE require a session for every remaining path, known or not.
//   5. No route matches: 404 "API-Endpunkt nicht gefunden.".
//   6. The route requires a session; an id route then requires its exact segment count (404).
//   7. The query defaults are set and the handler runs.
//
// Safe for concurrent use: it holds only references to shared read-only state and the repository.
#pragma once

#include "kontavia/http/api.h"
#include "kontavia/http/route_table.h"
#include "kontavia/http/transport/connection.h"
#include "kontavia/http/transport/own_site.h"

#include <exception>
#include <filesystem>

namespace kontavia {

class AccountingRepository;

class Dispatcher {
  public:
    // `site`: the server's own addresses, against which the Origin of a request is checked (the
    // default checks none: for dispatchers that no listener serves).
    Dispatcher(AccountingRepository& repository, RouteTable routes,
               std::filesystem::path static_directory, OwnSite site = OwnSite());

    HandledRequest handle(const RequestHead& head, BodySource& body) const;

  private:
    struct Call;
    ApiResponse dispatch(Call& call) const;
    ApiResponse run(Call& call, const Route& route) const;
    boost::json::object read_json(Call& call, std::size_t limit) const;

    AccountingRepository& repository_;
    RouteTable routes_;
    std::filesystem::path static_directory_;
    OwnSite site_;
};

// The JSON error answer for a failure, in the order AuthenticationError 401, the duplicates 409,
// InvoiceNotFoundError 404, other AccountingError 400, anything else 500 "Interner Serverfehler."
// (with the line "Interner Fehler: <kind>: <message>" on standard error).
ApiResponse _handle_api_error(std::exception_ptr failure);

}  // namespace kontavia
