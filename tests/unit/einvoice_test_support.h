// Test support for the e-invoice tests: the public test material beside the repository (the
// XRechnung test suite and the EN 16931 examples) and the small fixtures of our own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kontavia::einvoice::testing {

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "nicht lesbar: " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::filesystem::path material_folder() {
    return std::filesystem::path(KONTAVIA_SHARED_DATA) / "e-invoice";
}

// A file of the public test material, by its path below the e-invoice folder.
inline std::string material(const std::string& relative_path) {
    return read_bytes(material_folder() / relative_path);
}

inline std::string fixture(const std::string& name) {
    return read_bytes(std::filesystem::path(KONTAVIA_TEST_FIXTURES) / "einvoice" / name);
}

// Every XML file of the test material, sorted by path.
inline std::vector<std::filesystem::path> material_xml_files() {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(material_folder())) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(material_folder())) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && extension == ".xml") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace kontavia::einvoice::testing
