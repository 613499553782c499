// Where Kontavia keeps and finds its files. None of these functions creates a folder.
//
// The user data directory is, by the first rule that applies: KONTAVIA_DATA_DIR (a leading "~"
// is the home directory), LOCALAPPDATA + "/Kontavia", or home + "/.kontavia"; each variable is
// trimmed and counts as unset when empty, and the result is absolute with "." / ".." and symbolic
// links resolved.
//
// Packaged build versus source tree, decided in one place: every CMake build folder holds the
// file "kontavia-source-root" (BUILD_TREE_MARKER) next to the executables it builds, naming the
// source root in its first line. A program that finds this file next to itself runs out of the
// source tree, wherever the build folder lies: its installation and resource directories are the
// named root (static/, packaging/update-config.json). `cmake --install` copies no marker, so an
// installed copy is a packaged build: the installation directory is the executable's folder
// (<prefix>/bin, which holds update-config.json) and the resources live in <prefix>/share/kontavia.
//
// Thread-safe: reads the environment and the file system only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kontavia {

inline constexpr const char* BUILD_TREE_MARKER = "kontavia-source-root";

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
