// zlib compression of PDF stream data (the FlateDecode filter). Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kontavia::pdf {

// `data` compressed as a zlib stream at the best compression. Meant for data compressed once per
// process and embedded in many documents, where the time spent here does not matter.
[[nodiscard]] std::string deflate_once(std::string_view data);

}  // namespace kontavia::pdf
