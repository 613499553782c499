/*
 * Derives paths from the environment, the account entry and the running executable's location,
 * afresh on each call. User data paths build on user_data_directory, while the installation and
 * resource directories depend on whether build_tree_source_root finds a marker. Paths from
 * variables pass through resolved, so later changes of the working directory do not alter a path
 * already returned.
 */
#include "kontavia/shell/runtime_paths.h"

#include "kontavia/core/unicode.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace kontavia {
namespace {

std::filesystem::path home_directory() {
    if (auto home = environment_value("HOME")) return *home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return std::filesystem::current_path();
}

std::filesystem::path expand_tilde(const std::string& value) {
    if (value == "~") return home_directory();
    // Dropping both characters keeps the right side relative: "~/data" becomes home / "data",
    // whereas "/data" would replace the home directory. Forms such as "~name/x" are returned
    // unchanged.
    if (value.starts_with("~/")) return home_directory() / value.substr(2);
    return value;
}

// Uses the error-code overloads, so a path that cannot be examined yields a plainer result.
// weakly_canonical also accepts a tail that does not exist yet.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    // The fallback removes "." and ".." by text alone and leaves symbolic links as they are.
    if (error) canonical = absolute.lexically_normal();
    // A missing tail that ends in ".." leaves a trailing separator ("/home/x/.." -> "/home/").
    if (!canonical.has_filename() && canonical.has_relative_path()) return canonical.parent_path();
    return canonical;
}

// The source root named by the build folder's marker next to the executable; nullopt for an
// installed copy, which has no marker.
std::optional<std::filesystem::path> build_tree_source_root() {
    const auto executable = executable_path();
    if (executable.empty()) return std::nullopt;
    std::ifstream marker(executable.parent_path() / BUILD_TREE_MARKER);
    std::string root;
    if (!marker || !std::getline(marker, root)) return std::nullopt;
    // getline removes only the line feed, so a marker with Windows line ends would leave a
    // carriage return in the path.
    if (!root.empty() && root.back() == '\r') root.pop_back();
    if (root.empty()) return std::nullopt;
    return resolved(root);
}

}  // namespace

std::optional<std::string> environment_value(const char* name) {
    const char* raw = std::getenv(name);
    if (raw == nullptr) return std::nullopt;
    std::string value = trim_unicode(raw);
    if (value.empty()) return std::nullopt;
    return value;
}

std::filesystem::path user_data_directory() {
    if (auto value = environment_value("KONTAVIA_DATA_DIR")) return resolved(expand_tilde(*value));
    if (auto value = environment_value("LOCALAPPDATA")) return resolved(*value) / "Kontavia";
    return resolved(home_directory()) / ".kontavia";
}

std::filesystem::path default_database_path() { return user_data_directory() / "data" / "accounting.db"; }

std::filesystem::path log_directory() { return user_data_directory() / "logs"; }

std::filesystem::path update_download_directory() { return user_data_directory() / "updates"; }

std::filesystem::path update_config_path() {
    if (auto value = environment_value("KONTAVIA_UPDATE_CONFIG")) return resolved(expand_tilde(*value));
    if (auto root = build_tree_source_root()) return *root / "packaging" / "update-config.json";
    return installation_directory() / "update-config.json";
}

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty path signals failure; build_tree_source_root tests for it before looking for the
    // marker.
    return error ? std::filesystem::path() : resolved(path);
}

bool is_frozen() { return !build_tree_source_root(); }

std::filesystem::path installation_directory() {
    if (auto root = build_tree_source_root()) return *root;
    return executable_path().parent_path();
}

std::filesystem::path resource_directory() {
    if (auto root = build_tree_source_root()) return *root;
    // For /opt/k/bin/app this gives /opt/k/share/kontavia.
    return executable_path().parent_path().parent_path() / "share" / "kontavia";
}

std::filesystem::path static_directory() { return resource_directory() / "static"; }

}  // namespace kontavia
