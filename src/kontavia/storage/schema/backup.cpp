#include "kontavia/storage/schema/backup.h"

#include <SQLiteCpp/Backup.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kontavia::schema {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Creates `path` as a new empty file; false when a file of that name exists already. The
// exclusive creation makes sure that a copy never lands on a file someone else put there.
bool create_new_file(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wbx"));
    return file != nullptr;
}

void copy_database(SQLite::Database& source, const std::filesystem::path& target) {
    SQLite::Database destination(target.string(), SQLite::OPEN_READWRITE);
    SQLite::Backup backup(destination, source);
    // -1 copies every page in one pass; anything but "done" leaves an incomplete copy.
    if (backup.executeStep(-1) != SQLITE_DONE) {
        throw std::runtime_error("Die Sicherungskopie " + target.string() +
                                 " konnte nicht vollständig geschrieben werden.");
    }
}

void remove_incomplete_copy(const std::filesystem::path& target) {
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    std::filesystem::remove(target.string() + "-journal", ignored);
}

}  // namespace

std::filesystem::path backup_path(const std::filesystem::path& database_path,
                                  std::string_view suffix) {
    std::filesystem::path path = database_path;
    path += std::string(suffix);
    return path;
}

bool backup_once(SQLite::Database& source, const std::filesystem::path& database_path,
                 std::string_view suffix) {
    const auto target = backup_path(database_path, suffix);
    if (std::filesystem::exists(target)) return false;
    if (!create_new_file(target)) {
        if (std::filesystem::exists(target)) return false;
        throw std::runtime_error("Die Sicherungskopie " + target.string() +
                                 " konnte nicht angelegt werden.");
    }
    try {
        copy_database(source, target);
    } catch (...) {
        remove_incomplete_copy(target);
        throw;
    }
    return true;
}

}  // namespace kontavia::schema
