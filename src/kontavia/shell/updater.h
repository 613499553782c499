// The update check of the desktop start: asks a configured update channel for a newer version,
// and, when the user agrees, downloads the installer, verifies its SHA-256 checksum and starts it.
//
// Configuration: "update-config.json" at update_config_path(). Without that file nothing happens.
// The check runs only when `enabled` is true in the JSON sense (true, a non-zero number, a
// non-empty text, array or object; so the text "false" counts as on) and `manifest_url` is set.
// The manifest is a JSON object with `version` ("1.2.3"), `installer_url`, `sha256` (64 hex
// digits, either case) and optional `notes`.
//
// Addresses (manifest, installer, every redirect) must be https, file, or http to "localhost" or
// "127.0.0.1"; redirects never lead to a file address.
//
//   if (options.desktop && !options.skip_update_check && maybe_launch_update()) return 0;
//
// Every failure inside maybe_launch_update is written to "updates.log", shown once (Windows) and
// swallowed, so that the program starts in its present version. The other operations throw
// UpdateError with a German message. Not thread-safe: meant for the main thread before the server
// and the browser opener start.
#pragma once

#include <array>
#include <boost/json.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

inline constexpr std::chrono::milliseconds MANIFEST_TIMEOUT{4000};
inline constexpr std::chrono::milliseconds INSTALLER_TIMEOUT{30000};
inline constexpr std::size_t MAX_MANIFEST_BYTES = 256000;
inline constexpr std::size_t DOWNLOAD_BLOCK_BYTES = 1048576;
inline constexpr const char* UPDATE_BOX_TITLE = "Kontavia-Update";
inline constexpr const char* UPDATE_ERROR_BOX_TEXT =
    "Die Update-Prüfung konnte nicht abgeschlossen werden. Das Kontavia wird in der vorhandenen "
    "Version gestartet.";
inline constexpr const char* UPDATE_FAILURE_PREFIX = "Update-Prüfung fehlgeschlagen: ";
// The switches the installer is started with, after its own path.
inline constexpr std::array<const char*, 3> INSTALLER_SWITCHES = {"/SILENT", "/CLOSEAPPLICATIONS",
                                                                  "/RESTARTAPPLICATIONS"};

// A failure of the update check; the message is German and goes to the update log.
class UpdateError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct VersionNumber {
    unsigned long long major = 0;
    unsigned long long minor = 0;
    unsigned long long patch = 0;
    auto operator<=>(const VersionNumber&) const = default;
};

// What the update channel offers. `sha256` is lower case; `notes` is empty when absent.
struct UpdateInformation {
    std::string version;
    std::string installer_url;
    std::string sha256;
    std::string notes;
};

// Three groups of the digits 0-9 joined by dots ("1.2.3", leading zeros allowed). Anything else,
// a group too large for 64 bits included, throws UpdateError
// "Die Versionsnummer muss dem Format 1.2.3 entsprechen.".
VersionNumber parse_version(std::string_view text);

// True when `candidate` is a greater triple than `current`; throws as parse_version.
bool is_newer_version(std::string_view candidate, std::string_view current);
bool is_newer_version(std::string_view candidate);  // against the running application's version

// Throws UpdateError "Updates dürfen nur über HTTPS bereitgestellt werden." unless `address` is
// https (any host), file, or http to localhost or 127.0.0.1 (scheme and host in any case).
void _validate_download_url(const std::string& address);

// Reads and checks a manifest: version, then installer address, then checksum.
UpdateInformation parse_update_manifest(const boost::json::object& manifest);

// GET of the manifest (User-Agent "Kontavia/<version>", `timeout` for connecting and for each
// read, redirects only to allowed addresses), at most MAX_MANIFEST_BYTES of the body read (a
// longer body is cut there and then fails to parse), parsed and checked. A final status other
// than 200 throws "Der Update-Server ist momentan nicht erreichbar.".
UpdateInformation load_update_manifest(const std::string& address,
                                       std::chrono::milliseconds timeout = MANIFEST_TIMEOUT);

// SHA-256 of the file as 64 lower-case hex digits, read in DOWNLOAD_BLOCK_BYTES blocks.
std::string sha256_file(const std::filesystem::path& path);

// Downloads the installer to "Kontavia-Setup-<version>-x64.exe.download" in the update download
// directory (created if needed), in DOWNLOAD_BLOCK_BYTES blocks, verifies the checksum and
// renames it to "Kontavia-Setup-<version>-x64.exe"; returns that path. On a checksum mismatch the
// partial file is removed; a failure before the check leaves it for the next attempt to replace.
std::filesystem::path download_installer(const UpdateInformation& update,
                                         std::chrono::milliseconds timeout = INSTALLER_TIMEOUT);

// Appends "<local time with UTC offset> <message>\n" to "updates.log" in the log directory
// (created if needed). File-system failures are ignored.
void _write_update_log(const std::string& message);

// Windows: the Yes/No question box; true only for Yes. Elsewhere no question is asked: false.
bool _confirm_update(const UpdateInformation& update);

// Windows: the update error box (the failure's own message goes only to the log). Elsewhere
// nothing.
void _show_update_error(const std::string& message);

// The platform's way to start the installer: on Windows a detached process without inherited
// handles; elsewhere it throws UpdateError (installers exist for Windows only).
void start_installer_process(const std::vector<std::string>& arguments);

// The user-facing and process steps of the check, replaceable so that the whole sequence can be
// exercised on every system.
struct UpdateInteraction {
    std::function<bool(const UpdateInformation&)> confirm = _confirm_update;
    std::function<void(const std::string&)> show_error = _show_update_error;
    // Starts the program arguments[0] with the rest as its arguments and does not wait for it.
    std::function<void(const std::vector<std::string>&)> start_process = start_installer_process;
};

// The whole check; true exactly when an installer was started and the process must end.
bool maybe_launch_update();
bool maybe_launch_update(const UpdateInteraction& interaction);

}  // namespace kontavia
