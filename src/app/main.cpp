// The process entry: reads the command line, starts the desktop helpers where asked, runs the
// server until the interrupt, and reports every failure before serving to start-errors.log.
#include "kontavia/core/errors.h"
#include "kontavia/http/server.h"
#include "kontavia/pdf/hyphenation.h"
#include "kontavia/shell/command_line.h"
#include "kontavia/shell/desktop.h"
#include "kontavia/shell/runtime_paths.h"
#include "kontavia/shell/start_errors.h"
#include "kontavia/shell/updater.h"

#include <csignal>

#include <exception>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char* argv[]) {
    using namespace kontavia;
    // A client that goes away mid-answer must end only its connection, never the process.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // An interrupt before the server serves ends the start like any other start failure.
        report_interrupts_as_start_errors();
        const std::string default_db = default_database_path().string();
        StartOptions options;
        try {
            options = parse_command_line(argc, argv, default_db);
        } catch (const CommandLineExit& done) {
            return done.status;
        } catch (const UsageError& error) {
            _report_start_error("UsageError: " + std::string(error.what()));
            return USAGE_ERROR_STATUS;
        }
        const std::string browser_host =
            options.host == "0.0.0.0" || options.host == "::" ? "127.0.0.1" : options.host;
        const std::string address = "http://" + browser_host + ":" + std::to_string(options.port) + "/";
        if (options.desktop) {
            if (application_available(address)) {
                open_in_browser(address);
                return 0;
            }
            // A started installer replaces this program; it must not start the server.
            if (!options.skip_update_check && maybe_launch_update()) return 0;
            start_browser_opener(address);
        }
        // The hyphenation patterns take a few seconds to load: loaded beside the start-up, so
        // the first PDF does not wait for them.
        const std::jthread hyphenation([] { pdf::hyphenation_available(); });
        run_server(options.host, options.port, options.db, static_directory());
        return 0;
    } catch (const AddressInUseError& error) {
        // The sentence tells the user what to do; the log keeps the system's description too.
        const std::string message = address_in_use_message(error.host(), error.port());
        _report_start_error(message + "\n" + describe_failure(error));
        std::cerr << message << std::endl;
        return START_FAILURE_STATUS;
    } catch (const std::exception& error) {
        const std::string description = describe_failure(error);
        _report_start_error(description);
        std::cerr << description << std::endl;
        return START_FAILURE_STATUS;
    } catch (...) {
        _report_start_error("unbekannter Fehler beim Start");
        std::cerr << "unbekannter Fehler beim Start" << std::endl;
        return START_FAILURE_STATUS;
    }
}
