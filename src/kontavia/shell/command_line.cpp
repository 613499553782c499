/*
 * Parses the arguments with Boost.Program_options into a StartOptions that already holds the
 * defaults. The option descriptions point at local targets; parsing yields a list of occurrences,
 * keep_last_occurrences reduces it to one per option, store converts the values and notify writes
 * them to the targets. Help and version are handled only after that, so a faulty argument next to
 * --help is still a usage error.
 */
#include "kontavia/shell/command_line.h"

#include "kontavia/shell/version.h"

#include <boost/program_options.hpp>

#include <algorithm>
#include <climits>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

namespace po = boost::program_options;

namespace kontavia {
namespace {

constexpr const char* USAGE =
    "Aufruf: kontavia [-h] [--host HOST] [--port PORT] [--db DB] [--desktop] [--version]";
constexpr const char* DESCRIPTION = "Lokales Kontavia für den Buchführungs-MVP";

// The --port value: any whole number. The range is left to the bind, so a number beyond int is
// kept at the int limit and fails there like any other port outside 0..65535.
constexpr long long PORT_SATURATION = 1LL << 40;  // far beyond int, far below overflow

// A type of its own lets the library pick the validate overload below instead of its built-in
// conversion for int.
struct PortArgument {
    int value;
};

// The library finds this overload through the PortArgument pointer, which serves only for
// selection, as does the final int. Exceptions thrown here derive from po::error and reach the
// handler in parse_command_line.
void validate(boost::any& target, const std::vector<std::string>& values, PortArgument*, int) {
    po::validators::check_first_occurrence(target);
    const std::string& text = po::validators::get_single_string(values);
    const bool negative = !text.empty() && text[0] == '-';
    const std::size_t first = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // Covers both an empty value and a lone sign.
    if (first == text.size()) throw po::invalid_option_value(text);
    long long magnitude = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') throw po::invalid_option_value(text);
        // Capping at every step keeps the product small however many digits follow, while the loop
        // still checks each remaining character. "99999999999" stays below the cap and is later
        // clamped to 2147483647.
        magnitude = std::min<long long>(magnitude * 10 + (text[i] - '0'), PORT_SATURATION);
    }
    const long long number = negative ? -magnitude : magnitude;
    target = PortArgument{static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX))};
}

// The options keep pointers to these three arguments, which must live until po::notify has run. No
// default values are declared, so an absent option leaves its target unchanged.
po::options_description visible_options(std::string& host, PortArgument& port, std::string& db) {
    po::options_description options("Optionen");
    options.add_options()
        ("help,h", "Zeigt diese Hilfe an und beendet das Programm.")
        ("host", po::value<std::string>(&host)->value_name("HOST"), "Bind-Adresse (Standard: 127.0.0.1)")
        ("port", po::value<PortArgument>(&port)->value_name("PORT"), "HTTP-Port (Standard: 8000)")
        ("db", po::value<std::string>(&db)->value_name("DB"), "Pfad zur SQLite-Datenbank")
        ("desktop", "Öffnet die Anwendung nach dem Start automatisch im Standardbrowser.")
        ("version", "Zeigt die Programmversion an und beendet das Programm.");
    return options;
}

// Drops every occurrence of an option but its last, so that a repeated option counts with its
// last value ("--port 8001 --port 8002" is port 8002) instead of failing as a usage error.
void keep_last_occurrences(po::parsed_options& parsed) {
    std::set<std::string> seen;
    std::vector<po::option> kept;
    // Walking backwards makes the first sighting of a key its last occurrence. From "--host A
    // --port 1 --host B", B and then port 1 are kept, and the reversed assignment restores
    // command-line order.
    for (auto option = parsed.options.rbegin(); option != parsed.options.rend(); ++option) {
        if (seen.insert(option->string_key).second) kept.push_back(*option);
    }
    parsed.options.assign(kept.rbegin(), kept.rend());
}

}  // namespace

StartOptions parse_command_line(int argc, const char* const argv[], const std::string& default_db) {
    StartOptions result;
    result.db = default_db;
    // Starts from the default port, so copying it back below is correct even without --port.
    PortArgument port{result.port};
    po::options_description visible = visible_options(result.host, port, result.db);
    // Kept apart from the visible options because the help text prints only those; both sets are
    // parsed.
    po::options_description hidden;
    hidden.add_options()("skip-update-check", "");
    po::options_description all;
    all.add(visible).add(hidden);

    po::variables_map values;
    try {
        // The empty positional description allows no bare arguments, so a stray word is a usage
        // error rather than being ignored.
        po::parsed_options parsed = po::command_line_parser(argc, argv)
                                        .options(all)
                                        .positional(po::positional_options_description())
                                        .style(po::command_line_style::default_style)
                                        .run();
        // Must come before po::store, where check_first_occurrence would reject a second value.
        keep_last_occurrences(parsed);
        po::store(parsed, values);
        po::notify(values);
    } catch (const po::error& error) {
        std::cerr << USAGE << "\nkontavia: Fehler: " << error.what() << std::endl;
        throw UsageError(error.what());
    }
    // Tested before the version, so giving both options prints only the help.
    if (values.count("help")) {
        std::cout << USAGE << "\n\n" << DESCRIPTION << "\n\n" << visible << std::flush;
        throw CommandLineExit{0};
    }
    if (values.count("version")) {
        std::cout << "Kontavia " << APP_VERSION << std::endl;
        throw CommandLineExit{0};
    }
    result.port = port.value;
    result.desktop = values.count("desktop") > 0;
    result.skip_update_check = values.count("skip-update-check") > 0;
    return result;
}

}  // namespace kontavia
