// The start-error report: appends a description of a failure during start-up to
// "start-errors.log" in the log directory (UTF-8, followed by one empty line, no timestamp;
// file-system failures while writing are ignored) and, on Windows only, shows the start-error
// message box.
//
// Safe to call from any thread; the interrupt handler is installed once, by the main thread.
#pragma once

#include <string>

namespace kontavia {

inline constexpr const char* START_ERROR_BOX_TITLE = "Kontavia";
inline constexpr const char* START_ERROR_BOX_TEXT =
    "Das Kontavia konnte nicht gestartet werden. Ein Fehlerprotokoll wurde im lokalen "
    "Kontavia-Datenordner gespeichert.";

void _report_start_error(const std::string& description);

// What the user reads when the server's address is taken: "Die Adresse 127.0.0.1:8000 ist bereits
// belegt. Läuft Kontavia schon? Mit --port lässt sich ein anderer Port wählen."
std::string address_in_use_message(const std::string& host, int port);

// Until the server takes over the interrupt signal, an interrupt ends start-up as a start error:
// the handler appends INTERRUPT_DESCRIPTION to "start-errors.log" (creating the log directory),
// writes it to standard error and ends the process with status 1. The handler uses
// async-signal-safe calls only; the log path is fixed when this is called.
void report_interrupts_as_start_errors();

inline constexpr const char* INTERRUPT_DESCRIPTION =
    "SIGINT: Der Start wurde durch eine Unterbrechung abgebrochen.";
inline constexpr int START_FAILURE_STATUS = 1;

// Shows a modal error box without owner window on Windows; does nothing elsewhere.
void show_error_box(const std::string& title, const std::string& text);

}  // namespace kontavia
