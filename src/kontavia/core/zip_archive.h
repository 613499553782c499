// ZIP archives in memory through libzip: writing a set of named files (deflated, names in UTF-8)
// and reading one back with a bound on what it may unpack. Pure and thread-safe (no shared
// state; each call owns its libzip handles).
//
//   std::string zip = write_zip({{"index.xml", xml}, {"journal.csv", csv}});
//   std::vector<ZipEntry> files = read_zip(zip, 50'000'000);   // std::runtime_error if unusable
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia {

struct ZipEntry {
    std::string name;
    std::string content;
};

// The archive bytes of `entries` in their order. Throws std::runtime_error when libzip fails.
[[nodiscard]] std::string write_zip(const std::vector<ZipEntry>& entries);

// The files of an archive in their order; std::runtime_error for bytes that are no archive or
// that would unpack to more than `max_total_bytes`.
[[nodiscard]] std::vector<ZipEntry> read_zip(std::string_view bytes, std::size_t max_total_bytes);

}  // namespace kontavia
