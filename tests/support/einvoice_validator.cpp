/*
 * Runs the external validator once over a batch of files through a shell pipe, collects standard
 * output and errors together and turns the summary lines into counts per file name. The tool path
 * has to be checked for empty before a run, since the command is built from it.
 */
#include "support/einvoice_validator.h"

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace kontavia::testing {

std::string e_invoice_validator_path() {
    const std::filesystem::path tool =
        std::filesystem::path(KONTAVIA_SHARED_DATA).parent_path() / "tools" / "einvoice-validate";
    if (!std::filesystem::exists(tool)) return {};
    if (!std::filesystem::exists("/usr/bin/java")) return {};
    return tool.string();
}

ValidationRun validate_e_invoices(const std::vector<std::filesystem::path>& files, bool pdfa) {
    ValidationRun run;
    // The paths are the test's own temporary files (letters, digits, "-", "/", "."), so single
    // quotes keep them as they are.
    std::string command = "'" + e_invoice_validator_path() + "'";
    if (pdfa) command += " --pdfa";
    for (const auto& file : files) command += " '" + file.string() + "'";
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
    // The value from pclose is a wait status, not an exit code, so it is unpacked first; whatever
    // did not exit normally is reported as -1.
    const int status = ::pclose(pipe);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    static const std::regex summary(R"(^(OK|FAILED) (.+): (\d+) fatal, (\d+) warnings?$)");
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        // "OK /tmp/a.xml: 0 fatal, 2 warnings" stores {0, 2} under "a.xml". Files of the same name
        // in different folders would share one entry.
        if (std::regex_match(line, match, summary)) {
            const std::string name = std::filesystem::path(match[2].str()).filename().string();
            run.per_file[name] = {std::stoi(match[3].str()), std::stoi(match[4].str())};
        }
    }
    return run;
}

}  // namespace kontavia::testing
