#include "kontavia/http/server.h"

#include "kontavia/http/dispatcher.h"
#include "kontavia/http/route_table.h"
#include "kontavia/storage/repository.h"

#include <iostream>

namespace kontavia {
namespace {

// Printed at start when other machines can reach the server: nothing it sends is encrypted.
constexpr const char* UNENCRYPTED_NOTICE =
    "Achtung: Kontavia ist im Netzwerk erreichbar, die Verbindung ist aber unverschlüsselt "
    "(HTTP): Passwörter und Buchungsdaten gehen im Klartext durch das Netz. Für den Betrieb im "
    "Büro einen TLS-Reverse-Proxy (Caddy oder nginx) davorschalten, siehe README, Abschnitt "
    "\"Im Büronetz\".";

// The request handler of the transport: the dispatcher, holding a share of the repository so
// that a connection thread still at work after the server stopped never sees it destroyed.
RequestHandler dispatching_handler(std::shared_ptr<AccountingRepository> repository,
                                   const std::filesystem::path& static_directory,
                                   const OwnSite& site) {
    struct Served {
        std::shared_ptr<AccountingRepository> repository;
        Dispatcher dispatcher;
    };
    auto served = std::make_shared<const Served>(
        Served{repository, Dispatcher(*repository, build_route_table(), static_directory, site)});
    return [served](const RequestHead& head, BodySource& body) {
        return served->dispatcher.handle(head, body);
    };
}

}  // namespace

AccountingHTTPServer::AccountingHTTPServer(std::shared_ptr<AccountingRepository> repository,
                                           const std::string& host, int port,
                                           const std::filesystem::path& static_directory,
                                           bool console_log)
    : listener_(host, port, ConnectionSettings{nullptr, RequestLog(console_log)}) {
    // The dispatcher checks origins against the address the listener has bound (port 0 becomes
    // a real port only there).
    listener_.set_handler(
        dispatching_handler(std::move(repository), static_directory, listener_.own_site()));
}

void run_server(const std::string& host, int port, const std::string& database_path,
                const std::filesystem::path& static_directory) {
    auto repository = std::make_shared<AccountingRepository>(database_path);
    AccountingHTTPServer server(repository, host, port, static_directory, true);
    std::error_code error;
    std::filesystem::path shown =
        std::filesystem::weakly_canonical(std::filesystem::absolute(database_path), error);
    if (error) shown = std::filesystem::absolute(database_path);
    // The bound port, so that a start with port 0 names the port the system chose.
    std::cout << "Kontavia läuft auf http://" << host << ":" << server.port() << "\n"
              << "Datenbank: " << shown.string() << std::endl;
    if (!server.loopback_only()) std::cout << UNENCRYPTED_NOTICE << std::endl;
    server.serve(true);
}

}  // namespace kontavia
