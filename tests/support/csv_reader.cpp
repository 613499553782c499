/*
 * Hands the CSV text to the Python script through a temporary file and turns the JSON array that
 * the script prints into rows of strings. A script that does not start, exits with an error or
 * prints no JSON array is recorded as a failure of the current test.
 */
#include "support/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kontavia::testing {

std::vector<std::vector<std::string>> python_csv_rows(const std::string& csv) {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart, the atomic counter the calls within one
    // process.
    const auto path =
        std::filesystem::temp_directory_path() / ("kontavia-export-" + std::to_string(::getpid()) +
                                                  "-" + std::to_string(counter++) + ".csv");
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before Python opens it.
    std::ofstream(path, std::ios::binary) << csv;
    const std::string command =
        "python3 '" KONTAVIA_SOURCE_ROOT "/tests/support/read_csv_rows.py' '" + path.string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
        EXPECT_EQ(::pclose(pipe), 0) << "python3 csv reader failed";
    } else {
        ADD_FAILURE() << "python3 could not be started";
    }
    std::filesystem::remove(path);
    std::vector<std::vector<std::string>> rows;
    boost::system::error_code error;
    const boost::json::value parsed = boost::json::parse(output, error);
    // Empty output is no valid JSON either, so a reader that could not start is reported here a
    // second time.
    if (error || !parsed.is_array()) {
        ADD_FAILURE() << "csv reader output is no JSON array: " << output;
        return rows;
    }
    for (const auto& row : parsed.as_array()) {
        std::vector<std::string> fields;
        for (const auto& field : row.as_array()) fields.emplace_back(field.as_string());
        rows.push_back(std::move(fields));
    }
    return rows;
}

}  // namespace kontavia::testing
