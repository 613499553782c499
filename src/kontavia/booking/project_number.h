// The project number proposed for a new project: the number after the one used last. Project
// numbers are free text, unique per partner; the proposal continues the user's own scheme.
//
//   next_project_number({"P-2025-009", "P-2025-008"})   -> "P-2025-010"
//   next_project_number({"Umbau"})                      -> "P-001"
//
// Pure and thread-safe.
#pragma once

#include <string>
#include <vector>

namespace kontavia {

// The number proposed when no project number ends in digits yet.
inline constexpr const char* FIRST_PROJECT_NUMBER = "P-001";

// `existing` holds the project numbers in use, the most recently created first. The proposal
// counts up the trailing digits of the newest number that ends in digits, keeping their width
// ("P-9" → "P-10", "A-099" → "A-100"), and skips every number already in use (compared with
// ASCII letters folded to one case), so it is free for every partner.
std::string next_project_number(const std::vector<std::string>& existing);

}  // namespace kontavia
