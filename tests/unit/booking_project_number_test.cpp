#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kontavia/booking/project_number.h"

namespace kontavia {
namespace {

TEST(ProjectNumber, ContinuesTheNewestNumberAndSkipsNumbersInUse) {
    struct Case {
        std::vector<std::string> existing;  // newest first
        std::string proposal;
    };
    const std::vector<Case> cases = {
        {{}, "P-001"},
        {{"Umbau", "Lager"}, "P-001"},
        {{"P-1"}, "P-2"},
        {{"A-099"}, "A-100"},
        {{"P-9"}, "P-10"},
        {{"99"}, "100"},
        {{"Umbau", "2025-007", "2025-003"}, "2025-008"},
        // The newest decides, even when an older number is higher.
        {{"P-002", "P-010"}, "P-003"},
        // A number in use (in any ASCII case) is skipped.
        {{"p-002", "P-003", "P-001"}, "p-004"},
        {{"P-001", "p-002"}, "P-003"},
        {{"Lager", "p-001"}, "p-002"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(next_project_number(test.existing), test.proposal)
            << (test.existing.empty() ? "" : test.existing.front());
    }
}

}  // namespace
}  // namespace kontavia
