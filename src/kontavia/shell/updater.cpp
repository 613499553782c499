/*
 * Looks up a configured manifest, and when it names a newer version, asks for consent, downloads
 * the installer, compares its SHA-256 digest and starts it. maybe_launch_update drives that
 * sequence. The manifest and the installer both arrive through fetch, which passes body bytes to a
 * sink given by its caller. Helpers report failure by throwing, and maybe_launch_update turns
 * standard exceptions into a log entry, an error display and the result false. The digest must be
 * compared before the rename, so that a download gets its final name only after it has matched.
 */
#include "kontavia/shell/updater.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <memory>
#include <optional>

#include "kontavia/core/clock.h"
#include "kontavia/core/crypto.h"
#include "kontavia/core/json.h"
#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"
#include "kontavia/shell/runtime_paths.h"
#include "kontavia/shell/start_errors.h"
#include "kontavia/shell/version.h"

#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#endif

namespace kontavia {
namespace {

namespace fs = std::filesystem;

constexpr const char* HTTPS_ONLY_MESSAGE = "Updates dürfen nur über HTTPS bereitgestellt werden.";
constexpr const char* VERSION_FORMAT_MESSAGE =
    "Die Versionsnummer muss dem Format 1.2.3 entsprechen.";
constexpr const char* UNREACHABLE_MESSAGE = "Der Update-Server ist momentan nicht erreichbar.";
constexpr const char* INVALID_MANIFEST_MESSAGE = "Die Update-Information ist ungültig.";
constexpr const char* BAD_CHECKSUM_TEXT_MESSAGE =
    "Das Update enthält keine gültige SHA-256-Prüfsumme.";
constexpr const char* CHECKSUM_MISMATCH_MESSAGE =
    "Die Prüfsumme des heruntergeladenen Updates stimmt nicht überein.";
constexpr std::size_t SHA256_HEX_LENGTH = 64;
// Hop 0 is the first request, so hops 1 to 10 are redirects and hop 11 throws.
constexpr int MAX_REDIRECTS = 10;
constexpr long HTTP_OK = 200;
constexpr long FIRST_REDIRECT_STATUS = 300;
constexpr long LAST_REDIRECT_STATUS = 399;

// Owning the handle this way releases it on each exit from a round in fetch, whether by return,
// continue or exception.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// A missing part and a failed read both give an empty string. The text is copied into the result
// before `owned` frees libcurl's buffer.
std::string url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return "";
    const std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return raw;
}

// The lower-case scheme and host of an address as libcurl will read it; nullopt when libcurl
// cannot read it at all.
struct AddressParts {
    std::string scheme;
    std::string host;
};

std::optional<AddressParts> split_address(const std::string& address) {
    const std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    return AddressParts{to_lower_ascii(url_part(url.get(), CURLUPART_SCHEME)),
                        to_lower_ascii(url_part(url.get(), CURLUPART_HOST))};
}

// Receives the body of the final answer; returns false to stop the transfer.
using BodySink = std::function<bool(std::string_view)>;

// The state of one hop, living on fetch's stack while curl_easy_perform runs. It owns neither the
// handle nor the sink. `stopped_by_sink` tells a deliberate stop from a network failure, since
// libcurl reports both as an error code.
struct Transfer {
    CURL* handle = nullptr;
    bool keep_every_body = false;  // file addresses have no status; their body is the answer
    const BodySink* sink = nullptr;
    bool stopped_by_sink = false;
};

// libcurl may call this many times for one body. The result must equal the length received, even
// for bytes that are ignored; any other count ends the transfer.
size_t receive_body(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (!transfer->keep_every_body) {
        long status = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        // Bodies of redirects and error answers are not part of the download.
        if (status != HTTP_OK) return length;
    }
    if (!(*transfer->sink)(std::string_view(data, length))) {
        transfer->stopped_by_sink = true;
        return 0;  // makes libcurl end the transfer
    }
    return length;
}

// One GET of `address`; redirects are followed by hand so that every hop passes the address rule
// and none leads to a file address. Hands the body of the final 200 answer to `sink`.
void fetch(const std::string& address, std::chrono::milliseconds timeout, const BodySink& sink) {
    const std::string user_agent = std::string("Kontavia/") + APP_VERSION;
    // Each read may wait up to the time-out: libcurl aborts when less than one byte per second
    // arrives for that long.
    const long read_timeout_seconds =
        std::max<long>(1, static_cast<long>((timeout.count() + 999) / 1000));
    std::string current = address;
    // The loop has no condition of its own: a round ends by return, by exception, or by continue
    // with the next address in `current`.
    for (int hop = 0;; ++hop) {
        _validate_download_url(current);
        // Dereferencing is valid here because _validate_download_url has just thrown for any
        // address that split_address cannot read.
        const std::string scheme = split_address(current)->scheme;
        if (hop > 0 && scheme == "file") throw UpdateError(HTTPS_ONLY_MESSAGE);
        if (hop > MAX_REDIRECTS) throw UpdateError("Der Update-Server leitet zu oft weiter.");

        const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        if (!curl) throw UpdateError("Die Verbindung zum Update-Server ist nicht möglich.");
        CURL* handle = curl.get();
        Transfer transfer{handle, scheme == "file", &sink, false};
        char error_text[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(handle, CURLOPT_URL, current.c_str());
        // Limits libcurl to the one scheme that has just been checked for this hop.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, scheme.c_str());
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds, rounded up: 1500 ms gives (1500 + 999) / 1000 = 2. The minimum of 1
        // matters because zero would switch the low-speed check off. No total limit is set, so a
        // large installer may take as long as it needs while bytes keep arriving.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, read_timeout_seconds);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        const CURLcode result = curl_easy_perform(handle);
        // A stop asked for by the sink also comes back as an error code but counts as a normal end
        // here. A caller that must know about the stop has to record it itself, as
        // download_installer does with `written`.
        if (result != CURLE_OK && !transfer.stopped_by_sink) {
            const std::string detail =
                error_text[0] != '\0' ? error_text : curl_easy_strerror(result);
            throw UpdateError("Die Update-Datei konnte nicht geladen werden: " + detail);
        }
        if (transfer.keep_every_body) return;

        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= FIRST_REDIRECT_STATUS && status <= LAST_REDIRECT_STATUS) {
            const char* location = nullptr;
            // libcurl turns a relative Location into an absolute address here. The text belongs to
            // the handle, so it is copied into `current` before the round ends and the handle is
            // cleaned up.
            curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
            // A status from 300 to 399 without a target, such as 304, falls through to the check
            // below and is reported as unreachable.
            if (location != nullptr) {
                current = location;
                continue;
            }
        }
        if (status != HTTP_OK) throw UpdateError(UNREACHABLE_MESSAGE);
        return;
    }
}

// An empty text passes, so the caller has to check the length as well.
bool is_lower_hex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The JSON sense of truth: false, null, 0 and empty texts, arrays and objects are off.
bool json_truth(const boost::json::value& value) {
    switch (value.kind()) {
        case boost::json::kind::null:
            return false;
        case boost::json::kind::bool_:
            return value.get_bool();
        case boost::json::kind::int64:
            return value.get_int64() != 0;
        case boost::json::kind::uint64:
            return value.get_uint64() != 0;
        case boost::json::kind::double_:
            return value.get_double() != 0.0;
        // The content is not looked at, so the text "false" counts as on.
        case boost::json::kind::string:
            return !value.get_string().empty();
        case boost::json::kind::array:
            return !value.get_array().empty();
        case boost::json::kind::object:
            return !value.get_object().empty();
    }
    // Reached only if the kind is none of the listed ones; the value then counts as off.
    return false;
}

// The manifest address of the configuration file, or nullopt when the check is off (no file, not
// an object, `enabled` off, no address). Throws UpdateError for a file that cannot be read as
// UTF-8 JSON.
std::optional<std::string> configured_manifest_address() {
    const fs::path path = update_config_path();
    std::error_code error;
    // With the error-code overload, a path whose state cannot be read counts as no file, which
    // turns the check off instead of throwing.
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UpdateError("update-config.json konnte nicht gelesen werden.");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JsonReadResult read = read_json_text(text);
    if (!read.value)
        throw UpdateError("update-config.json ist kein gültiges JSON: " + read.failure);
    if (!read.value->is_object()) return std::nullopt;
    const auto& config = read.value->get_object();
    const auto* enabled = config.if_contains("enabled");
    if (enabled == nullptr || !json_truth(*enabled)) return std::nullopt;
    std::string address = trim_unicode(read_text(config, "manifest_url"));
    if (address.empty()) return std::nullopt;
    return address;
}

// The path as UTF-8 text (on Windows, string() would use the ANSI code page).
std::string utf8_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// "1.2.3" gives "Kontavia-Setup-1.2.3-x64.exe". The version goes in unchecked, so parse_version
// must have accepted it first.
std::string installer_file_name(const UpdateInformation& update) {
    return "Kontavia-Setup-" + update.version + "-x64.exe";
}

// Collects the body in blocks of DOWNLOAD_BLOCK_BYTES and writes each full block to `out`.
class BlockWriter {
  public:
    // Keeps a reference, so the stream must outlive the writer. Reserving one full block up front
    // avoids reallocation while it fills.
    explicit BlockWriter(std::ofstream& out) : out_(out) { block_.reserve(DOWNLOAD_BLOCK_BYTES); }

    // Between calls the block is shorter than DOWNLOAD_BLOCK_BYTES, so there is room and each
    // round makes progress. With a block size of 10 and 7 bytes held, appending 15 takes 3 and
    // flushes, takes 10 and flushes, then keeps 2. False means that a write failed.
    bool append(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t room = DOWNLOAD_BLOCK_BYTES - block_.size();
            const std::size_t taken = std::min(room, bytes.size());
            block_.append(bytes.data(), taken);
            bytes.remove_prefix(taken);
            if (block_.size() == DOWNLOAD_BLOCK_BYTES && !flush()) return false;
        }
        return true;
    }

    // Must also be called once after the last append, or the partly filled block is lost. An empty
    // block writes nothing. The stream's failure state persists, so after one failed write later
    // calls return false too.
    bool flush() {
        out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        block_.clear();
        return static_cast<bool>(out_);
    }

  private:
    std::ofstream& out_;
    std::string block_;
};

}  // namespace

VersionNumber parse_version(std::string_view text) {
    unsigned long long groups[3] = {0, 0, 0};
    std::size_t group = 0;
    bool digit_seen = false;
    for (const char c : text) {
        if (c == '.') {
            // A dot needs a digit before it. The third dot throws before `group` can index past
            // the end of the array.
            if (!digit_seen || ++group == 3) throw UpdateError(VERSION_FORMAT_MESSAGE);
            digit_seen = false;
            continue;
        }
        if (c < '0' || c > '9') throw UpdateError(VERSION_FORMAT_MESSAGE);
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tests before multiplying, because unsigned arithmetic would wrap and turn a huge number
        // into a small one. With a maximum of 255 and digit 6, the limit is (255 - 6) / 10 = 24,
        // so 25 is refused: 256 would not fit.
        if (groups[group] > (ULLONG_MAX - digit) / 10) throw UpdateError(VERSION_FORMAT_MESSAGE);
        groups[group] = groups[group] * 10 + digit;
        digit_seen = true;
    }
    // Catches too few groups and a trailing dot, as in "1.2.", where the third group has no digit.
    if (group != 2 || !digit_seen) throw UpdateError(VERSION_FORMAT_MESSAGE);
    return {groups[0], groups[1], groups[2]};
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    // Both texts become numbers first; compared as text, "1.10.0" would sort before "1.9.0". A
    // malformed text on either side throws UpdateError.
    return parse_version(candidate) > parse_version(current);
}

bool is_newer_version(std::string_view candidate) {
    return is_newer_version(candidate, APP_VERSION);
}

void _validate_download_url(const std::string& address) {
    const auto parts = split_address(address);
    if (!parts) throw UpdateError(HTTPS_ONLY_MESSAGE);
    if (parts->scheme == "https" || parts->scheme == "file") return;
    if (parts->scheme == "http" && (parts->host == "localhost" || parts->host == "127.0.0.1")) {
        return;
    }
    throw UpdateError(HTTPS_ONLY_MESSAGE);
}

// Texts are trimmed before they are checked, and the digest is also put in lower case, so a
// manifest may give it in capitals. The notes are taken over without a check.
UpdateInformation parse_update_manifest(const boost::json::object& manifest) {
    UpdateInformation update{trim_unicode(read_text(manifest, "version")),
                             trim_unicode(read_text(manifest, "installer_url")),
                             to_lower_ascii(trim_unicode(read_text(manifest, "sha256"))),
                             trim_unicode(read_text(manifest, "notes"))};
    // Called for its exception alone; the numbers are dropped and the text is kept.
    parse_version(update.version);
    _validate_download_url(update.installer_url);
    if (update.sha256.size() != SHA256_HEX_LENGTH || !is_lower_hex(update.sha256)) {
        throw UpdateError(BAD_CHECKSUM_TEXT_MESSAGE);
    }
    return update;
}

UpdateInformation load_update_manifest(const std::string& address,
                                       std::chrono::milliseconds timeout) {
    std::string body;
    fetch(address, timeout, [&body](std::string_view bytes) {
        // With a cap of 100, 90 bytes held and 15 arriving, room is 10: ten bytes are added, and
        // 15 < 10 is false, so the transfer stops. The body therefore never exceeds the cap, and
        // room is above zero on each call. fetch returns normally after such a stop, and the text
        // cut off at the cap goes to the JSON reader.
        const std::size_t room = MAX_MANIFEST_BYTES - body.size();
        body.append(bytes.data(), std::min(room, bytes.size()));
        return bytes.size() < room;  // stop once the cap is reached
    });
    JsonReadResult read = read_json_text(body);
    if (!read.value) {
        throw UpdateError("Die Update-Information ist kein gültiges JSON: " + read.failure);
    }
    if (!read.value->is_object()) throw UpdateError(INVALID_MANIFEST_MESSAGE);
    return parse_update_manifest(read.value->get_object());
}

// Hashes the file block by block, so memory use does not grow with the installer's size.
std::string sha256_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UpdateError("Die heruntergeladene Datei konnte nicht gelesen werden.");
    Sha256Stream hash;
    std::string block(DOWNLOAD_BLOCK_BYTES, '\0');
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // still count. gcount gives their number, and the loop condition is tested only after they
        // are hashed.
        hash.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
    }
    // Reaching the end sets eof and fail as well, so only bad() separates a read error from a
    // normal end.
    if (in.bad()) throw UpdateError("Die heruntergeladene Datei konnte nicht gelesen werden.");
    return hash.finish_hex();
}

// Writes to a ".download" file, hashes it and then renames it. If the transfer fails, the partial
// file stays until another download of the same version truncates it.
fs::path download_installer(const UpdateInformation& update, std::chrono::milliseconds timeout) {
    // The version becomes part of the file names: only digits and dots may get there.
    parse_version(update.version);
    const fs::path folder = update_download_directory();
    std::error_code error;
    // The result is not tested, since a missing folder makes the open below fail and throw.
    fs::create_directories(folder, error);
    const fs::path installer = folder / installer_file_name(update);
    const fs::path partial = folder / (installer_file_name(update) + ".download");
    {
        // The inner scope ends the stream's life before the file is hashed and renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) throw UpdateError("Das Update konnte nicht gespeichert werden.");
        BlockWriter writer(out);
        bool written = true;
        fetch(update.installer_url, timeout, [&](std::string_view bytes) {
            // The result is kept outside the lambda because fetch does not report a stop by the
            // sink as a failure.
            written = writer.append(bytes);
            return written;
        });
        // Skips the flush after a failed append; otherwise it writes the last, partly filled
        // block.
        if (!written || !writer.flush()) {
            throw UpdateError("Das Update konnte nicht gespeichert werden.");
        }
        // Closing by hand exposes an error from the last buffered write, which the destructor
        // would hide.
        out.close();
        if (!out) throw UpdateError("Das Update konnte nicht gespeichert werden.");
    }
    // Reads the file back from disk, so the digest covers what was stored, not just what arrived.
    if (sha256_file(partial) != update.sha256) {
        fs::remove(partial, error);
        throw UpdateError(CHECKSUM_MISMATCH_MESSAGE);
    }
    // The outcome of the removal is not examined: rename sets `error` anew, and its result
    // decides.
    fs::remove(installer, error);
    fs::rename(partial, installer, error);
    if (error) throw UpdateError("Das Update konnte nicht gespeichert werden.");
    return installer;
}

void _write_update_log(const std::string& message) {
    try {
        const fs::path folder = log_directory();
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        std::ofstream log(folder / "updates.log", std::ios::app | std::ios::binary);
        log << local_timestamp(SystemClock().now()) << ' ' << message << '\n';
    } catch (...) {
        // Logging must never stop the start.
    }
}

#if defined(_WIN32)
namespace {

std::wstring widen(const std::string& text) {
    // Passing -1 makes the length include the terminating null: "abc" gives 4, and the resize
    // below brings it back to 3.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
    out.resize(static_cast<std::size_t>(length - 1));
    return out;
}

// One argument in the quoting that CommandLineToArgvW and the C runtime read back unchanged.
std::wstring quoted_argument(const std::wstring& argument) {
    // An empty argument needs quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring out = L"\"";
    // Counts backslashes not yet written, because how many to write depends on the character after
    // them. `C:\a b` keeps its single backslash, `a"b` becomes `"a\"b"`, and in `C:\a b\` the last
    // backslash is doubled so that it does not escape the closing quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');  // before the closing quote
    out.push_back(L'"');
    return out;
}

}  // namespace

bool _confirm_update(const UpdateInformation& update) {
    const std::string text = "Die neue Kontavia-Version " + update.version +
                             " ist verfügbar.\n\nDas Update wird heruntergeladen und anschließend "
                             "installiert. Ihre Buchführungsdaten bleiben erhalten.\n\nUpdate "
                             "jetzt installieren?";
    return MessageBoxW(nullptr, widen(text).c_str(), widen(UPDATE_BOX_TITLE).c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The first element is the program and also the first word of the command line, as Windows
// programs expect. An empty list makes at() throw std::out_of_range.
void start_installer_process(const std::vector<std::string>& arguments) {
    const std::wstring program = widen(arguments.at(0));
    std::wstring command_line;
    for (const auto& argument : arguments) {
        if (!command_line.empty()) command_line.push_back(L' ');
        command_line += quoted_argument(widen(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The program is named explicitly (no search path), nothing is inherited, nobody waits.
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS, nullptr, nullptr, &startup, &process)) {
        throw UpdateError("Das Installationsprogramm konnte nicht gestartet werden.");
    }
    // Closing the handles gives up this process's references only; the installer keeps running.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
#else
// Declining here makes maybe_launch_update log the update as postponed and return before the
// download.
bool _confirm_update(const UpdateInformation& /*update*/) { return false; }

void start_installer_process(const std::vector<std::string>& /*arguments*/) {
    throw UpdateError("Das Installationsprogramm kann nur unter Windows gestartet werden.");
}
#endif

void _show_update_error(const std::string& /*message*/) {
    // show_error_box shows the box on Windows only; the message itself goes only to the log.
    show_error_box(UPDATE_BOX_TITLE, UPDATE_ERROR_BOX_TEXT);
}

bool maybe_launch_update() { return maybe_launch_update(UpdateInteraction{}); }

// Returns true only after the installer was started. A check that is off, a version that is not
// newer, a refusal and a caught failure all give false; the first two leave no log entry.
bool maybe_launch_update(const UpdateInteraction& interaction) {
    try {
        const std::optional<std::string> manifest_address = configured_manifest_address();
        if (!manifest_address) return false;
        const UpdateInformation update = load_update_manifest(*manifest_address);
        if (!is_newer_version(update.version)) return false;
        // Asking comes before the download, so a refusal costs no more than fetching the manifest.
        if (!interaction.confirm(update)) {
            _write_update_log("Update " + update.version + " wurde zurückgestellt.");
            return false;
        }
        const fs::path installer = download_installer(update);
        // The path is passed as UTF-8 because widen decodes its input as UTF-8 on Windows.
        std::vector<std::string> arguments = {utf8_text(installer)};
        arguments.insert(arguments.end(), INSTALLER_SWITCHES.begin(), INSTALLER_SWITCHES.end());
        interaction.start_process(arguments);
        // Written after the start call, so a start that throws is logged as a failure instead.
        _write_update_log("Update " + update.version + " wurde gestartet.");
        return true;
    } catch (const std::exception& failure) {
        // The log entry comes first, so it exists even while an error box waits for the user. An
        // exception thrown by show_error itself would leave this function.
        _write_update_log(UPDATE_FAILURE_PREFIX + std::string(failure.what()));
        interaction.show_error(failure.what());
        return false;
    }
}

}  // namespace kontavia
