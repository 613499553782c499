// Plain records that leave the repository for the HTTP layer's file answers.
#pragma once

#include <cstddef>
#include <string>

namespace kontavia {

// A stored or generated PDF: the download name and the bytes.
struct StoredPdf {
    std::string filename;
    std::string content;
    std::size_t size_bytes() const { return content.size(); }
};

// A company logo as stored with the user profile.
struct LogoRecord {
    std::string filename;
    std::string mime_type;
    std::string content;
    std::size_t size_bytes() const { return content.size(); }
};

}  // namespace kontavia
