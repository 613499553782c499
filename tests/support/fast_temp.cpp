/*
 * Chooses the folder in the initialiser of a function-local static, which runs once even when
 * several threads make the first call.
 */
#include "support/fast_temp.h"

#include <unistd.h>

#include <system_error>

namespace kontavia::testing {

namespace {

std::filesystem::path choose_fast_temp_directory() {
    const std::filesystem::path memory_folder = "/dev/shm";
    std::error_code error;
    // The error_code overload turns a missing folder into false instead of an exception.
    if (std::filesystem::is_directory(memory_folder, error) &&
        ::access(memory_folder.c_str(), W_OK | X_OK) == 0) {
        return memory_folder;
    }
    return std::filesystem::temp_directory_path();
}

}  // namespace

const std::filesystem::path& fast_temp_directory() {
    static const std::filesystem::path folder = choose_fast_temp_directory();
    return folder;
}

}  // namespace kontavia::testing
