#include "kontavia/shell/runtime_paths.h"

#include "kontavia/core/unicode.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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
    if (value.starts_with("~/")) return home_directory() / value.substr(2);
    return value;
}

std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    // A missing tail that ends in ".." leaves a trailing separator ("/home/x/.." -> "/home/").
    if (!canonical.has_filename() && canonical.has_relative_path()) return canonical.parent_path();
    return canonical;
}

std::filesystem::path source_root() { return resolved(KONTAVIA_SOURCE_ROOT); }

bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
    const auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    (void)path_end;
    return root_end == root.end();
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
    if (is_frozen()) return installation_directory() / "update-config.json";
    return source_root() / "packaging" / "update-config.json";
}

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : resolved(path);
}

bool is_frozen() {
    const auto executable = executable_path();
    if (executable.empty()) return false;
    return !lies_inside(executable, source_root());
}

std::filesystem::path installation_directory() {
    return is_frozen() ? executable_path().parent_path() : source_root();
}

std::filesystem::path resource_directory() {
    if (!is_frozen()) return source_root();
    return installation_directory().parent_path() / "share" / "kontavia";
}

std::filesystem::path static_directory() { return resource_directory() / "static"; }

}  // namespace kontavia
