// The folder that tests keep their databases and data directories in: /dev/shm when it exists
// and is writable (memory-backed, so SQLite's syncs cost nothing), else the system temp folder.
// Most of the test time would otherwise go to syncing the database files to disk. Decided once
// per process; thread-safe.
#pragma once

#include <filesystem>

namespace kontavia::testing {

const std::filesystem::path& fast_temp_directory();

}  // namespace kontavia::testing
