#include "kontavia/booking/project_number.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

namespace kontavia {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string folded(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return out;
}

// The trailing digit run of `number` increased by one, carrying over as on paper; a carry out
// of the first digit adds a digit ("99" → "100").
std::string increment(const std::string& number) {
    std::string out = number;
    std::size_t index = out.size();
    while (index > 0 && is_digit(out[index - 1])) {
        --index;
        if (out[index] != '9') {
            ++out[index];
            return out;
        }
        out[index] = '0';
    }
    out.insert(index, 1, '1');
    return out;
}

}  // namespace

std::string next_project_number(const std::vector<std::string>& existing) {
    std::unordered_set<std::string> used;
    for (const std::string& number : existing) used.insert(folded(number));
    const auto newest = std::find_if(existing.begin(), existing.end(), [](const std::string& n) {
        return !n.empty() && is_digit(n.back());
    });
    std::string proposal = newest == existing.end() ? FIRST_PROJECT_NUMBER : increment(*newest);
    // Each step adds one; at most existing.size() numbers can be in the way.
    while (used.count(folded(proposal)) != 0) proposal = increment(proposal);
    return proposal;
}

}  // namespace kontavia
