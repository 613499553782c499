// An independent reader for the CSV exports in tests: Python's csv module (run through
// tests/support/read_csv_rows.py) reads the bytes, so the writer is never checked against its
// own logic. Needs python3 on the PATH. Each call uses its own temporary file.
#pragma once

#include <string>
#include <vector>

namespace kontavia::testing {

// The records of `csv` (UTF-8 with or without byte-order mark, ";" delimited) as Python reads
// them; fails the current test when the reader fails.
std::vector<std::vector<std::string>> python_csv_rows(const std::string& csv);

}  // namespace kontavia::testing
