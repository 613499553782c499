#include "kontavia/shell/start_errors.h"

#include "kontavia/shell/runtime_paths.h"

#include <fstream>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kontavia {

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
