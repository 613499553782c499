// Reading the command line into the start options. Long options may be shortened to any
// unambiguous prefix ("--desk"), values follow as the next argument or after "=".
//
//   StartOptions options = parse_command_line(argc, argv, default_database_path().string());
//
// --help and --version print their text and throw CommandLineExit{0}; a usage error prints the
// usage line and the message to standard error and throws UsageError (exit status 2).
#pragma once

#include <stdexcept>
#include <string>

namespace kontavia {

struct StartOptions {
    std::string host = "127.0.0.1";
    int port = 8000;
    std::string db;
    bool desktop = false;
    bool skip_update_check = false;
};

// A requested normal end (help, version) with its exit status.
struct CommandLineExit {
    int status;
};

// A usage error; the parser has printed the usage line and the message already.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int USAGE_ERROR_STATUS = 2;

StartOptions parse_command_line(int argc, const char* const argv[], const std::string& default_db);

}  // namespace kontavia
