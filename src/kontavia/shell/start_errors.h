// The start-error report: appends a description of a failure during start-up to
// "start-errors.log" in the log directory (UTF-8, followed by one empty line, no timestamp;
// file-system failures while writing are ignored) and, on Windows only, shows the start-error
// message box.
#pragma once

#include <string>

namespace kontavia {

inline constexpr const char* START_ERROR_BOX_TITLE = "Kontavia";
inline constexpr const char* START_ERROR_BOX_TEXT =
    "Das Kontavia konnte nicht gestartet werden. Ein Fehlerprotokoll wurde im lokalen "
    "Kontavia-Datenordner gespeichert.";

void _report_start_error(const std::string& description);

// Shows a modal error box without owner window on Windows; does nothing elsewhere.
void show_error_box(const std::string& title, const std::string& text);

}  // namespace kontavia
