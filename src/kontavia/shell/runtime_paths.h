// Where Kontavia keeps and finds its files. None of these functions creates a folder.
//
// The user data directory is, by the first rule that applies: KONTAVIA_DATA_DIR (a leading "~"
// is the home directory), LOCALAPPDATA + "/Kontavia", or home + "/.kontavia"; each variable is
// trimmed and counts as unset when empty, and the result is absolute with "." / ".." and symbolic
// links resolved.
//
// Packaged build versus source tree: the program runs out of its source tree when the running
// executable lies inside the source root it was built from (e.g. build/kontavia); then the
// installation and resource directories are that root. Otherwise it is a packaged (installed)
// build: the installation directory is the executable's folder and the resources live in
// <prefix>/share/kontavia next to the <prefix>/bin folder that holds the executable.
//
// Thread-safe: reads the environment and the file system only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kontavia {

// The trimmed value of an environment variable; nullopt when unset or blank.
std::optional<std::string> environment_value(const char* name);

std::filesystem::path user_data_directory();
std::filesystem::path default_database_path();
std::filesystem::path log_directory();
std::filesystem::path update_download_directory();
std::filesystem::path update_config_path();
bool is_frozen();
std::filesystem::path installation_directory();
std::filesystem::path resource_directory();
std::filesystem::path static_directory();

// The running executable, symbolic links resolved.
std::filesystem::path executable_path();

}  // namespace kontavia
