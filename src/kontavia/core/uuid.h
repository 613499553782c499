// Random version-4 UUIDs in their 36-character text form. Thread-safe.
#pragma once

#include <string>

namespace kontavia {

// A new random UUID such as "3f2b8c1e-9a4d-4f6e-8b2a-1c3d5e7f9a0b".
std::string new_uuid4();

}  // namespace kontavia
