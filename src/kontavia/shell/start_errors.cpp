#include "kontavia/shell/start_errors.h"

#include "kontavia/shell/runtime_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kontavia {
namespace {

constexpr std::size_t MAX_LOG_PATH = 4096;
constexpr mode_t NEW_FOLDER_MODE = 0777;
constexpr mode_t NEW_FILE_MODE = 0666;

// Fixed before the handler is installed and only read by it, so that the handler needs no
// allocation. Plain character arrays: nothing here is destroyed while the handler may still run.
char interrupt_log_directory[MAX_LOG_PATH];
char interrupt_log_file[MAX_LOG_PATH];
std::atomic_flag interrupt_reported = ATOMIC_FLAG_INIT;

void write_all(int descriptor, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t count = ::write(descriptor, text, length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        text += count;
        length -= static_cast<std::size_t>(count);
    }
}

// Creates `folder` and its missing parents (mkdir -p); failures are left to the open that follows.
void create_folders(const char* folder) {
    char path[MAX_LOG_PATH];
    const std::size_t length = std::strlen(folder);
    std::memcpy(path, folder, length + 1);
    for (std::size_t i = 1; i < length; ++i) {
        if (path[i] != '/') continue;
        path[i] = '\0';
        ::mkdir(path, NEW_FOLDER_MODE);
        path[i] = '/';
    }
    ::mkdir(path, NEW_FOLDER_MODE);
}

extern "C" void report_interrupt(int) {
    // A second interrupt on another thread leaves the report to the first.
    if (interrupt_reported.test_and_set()) return;
    const std::size_t length = std::strlen(INTERRUPT_DESCRIPTION);
    if (interrupt_log_file[0] != '\0') {
        create_folders(interrupt_log_directory);
        const int log = ::open(interrupt_log_file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                               NEW_FILE_MODE);
        if (log >= 0) {
            write_all(log, INTERRUPT_DESCRIPTION, length);
            write_all(log, "\n\n", 2);
            ::close(log);
        }
    }
    write_all(STDERR_FILENO, "\n", 1);
    write_all(STDERR_FILENO, INTERRUPT_DESCRIPTION, length);
    write_all(STDERR_FILENO, "\n", 1);
    ::_exit(START_FAILURE_STATUS);
}

// Copies `path` into `target`; an empty target when it does not fit.
void store_path(char (&target)[MAX_LOG_PATH], const std::filesystem::path& path) {
    const std::string text = path.string();
    target[0] = '\0';
    if (text.size() < MAX_LOG_PATH) std::memcpy(target, text.c_str(), text.size() + 1);
}

}  // namespace

void _report_start_error(const std::string& description) {
    try {
        const auto folder = log_directory();
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::ofstream log(folder / "start-errors.log", std::ios::app | std::ios::binary);
        log << description << "\n\n";
    } catch (...) {
        // The report must never fail the report.
    }
    show_error_box(START_ERROR_BOX_TITLE, START_ERROR_BOX_TEXT);
}

std::string address_in_use_message(const std::string& host, int port) {
    return "Die Adresse " + host + ":" + std::to_string(port) +
           " ist bereits belegt. Läuft Kontavia schon? Mit --port lässt sich ein anderer Port "
           "wählen.";
}

void report_interrupts_as_start_errors() {
    const auto folder = log_directory();
    store_path(interrupt_log_directory, folder);
    store_path(interrupt_log_file, folder / "start-errors.log");
    if (interrupt_log_directory[0] == '\0') interrupt_log_file[0] = '\0';
    struct sigaction action {};
    action.sa_handler = report_interrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
}

#if defined(_WIN32)
namespace {
std::wstring widen(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), length);
    return out;
}
}  // namespace

void show_error_box(const std::string& title, const std::string& text) {
    MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONERROR);
}
#else
void show_error_box(const std::string& /*title*/, const std::string& /*text*/) {}
#endif

}  // namespace kontavia
