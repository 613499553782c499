// The offline e-invoice validator (../shared/tools/einvoice-validate: XML schema, EN 16931 and
// XRechnung rules with Saxon, practical PDF/A-3 and Factur-X checks) run over several files in
// one call, so that the JVM starts once. Test support only; not thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kontavia::testing {

struct ValidationCount {
    int fatal = -1;  // -1: the file has no summary line
    int warnings = -1;
};

struct ValidationRun {
    int exit_status = -1;
    std::string output;                               // everything the tool printed
    std::map<std::string, ValidationCount> per_file;  // by file name (without directory)
};

// The path of the tool; empty when it or java is missing (the caller skips with a message).
std::string e_invoice_validator_path();

// Runs the tool over `files` (with --pdfa when `pdfa`) and reads its summary lines.
ValidationRun validate_e_invoices(const std::vector<std::filesystem::path>& files, bool pdfa);

}  // namespace kontavia::testing
