#include "kontavia/pdf/hyphenation.h"

#include <hyphen.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kontavia::pdf {
namespace {

constexpr int LEFT_MIN = 2;
constexpr int RIGHT_MIN = 2;
// libhyphen wants room for a few bytes after the word in its result buffer.
constexpr std::size_t HYPHEN_BUFFER_EXTRA = 5;
// Longer letter runs are left to the character break (libhyphen's own word limit is far above).
constexpr std::size_t MAX_HYPHENATED_LETTERS = 100;

struct DictionaryDeleter {
    void operator()(HyphenDict* dictionary) const { hnj_hyphen_free(dictionary); }
};
using Dictionary = std::unique_ptr<HyphenDict, DictionaryDeleter>;

// The patterns, loaded once (thread-safe static initialisation) and only read afterwards.
const HyphenDict* dictionary() {
    static const Dictionary loaded(hnj_hyphen_load(KONTAVIA_HYPHEN_DE_PATTERNS));
    return loaded.get();
}

// A letter of WinAnsi (which agrees with ISO 8859-1, the patterns' encoding, for letters).
bool is_letter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The lower-case letter, as the patterns are written.
char lower(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    return static_cast<char>(c);
}

// Frees what hnj_hyphen_hyphenate3 allocates for non-standard hyphenation (unused here).
void free_replacements(char** rep, int* pos, int* cut, std::size_t length) {
    if (rep != nullptr) {
        for (std::size_t i = 0; i < length; ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
}

// Points of one run of letters, relative to its start.
void add_run_points(const HyphenDict* patterns, std::string_view run, std::size_t offset,
                    std::vector<std::size_t>& points) {
    std::string lowered;
    lowered.reserve(run.size());
    for (const char c : run) lowered.push_back(lower(static_cast<unsigned char>(c)));
    std::string hyphens(run.size() + HYPHEN_BUFFER_EXTRA, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed = hnj_hyphen_hyphenate3(
        const_cast<HyphenDict*>(patterns), lowered.c_str(), static_cast<int>(lowered.size()),
        hyphens.data(), nullptr, &rep, &pos, &cut, LEFT_MIN, RIGHT_MIN, LEFT_MIN, RIGHT_MIN);
    free_replacements(rep, pos, cut, run.size());
    if (failed != 0) return;
    // An odd digit after letter i allows a division between letter i and letter i + 1.
    for (std::size_t i = 0; i + 1 < run.size(); ++i) {
        if ((hyphens[i] & 1) != 0) points.push_back(offset + i + 1);
    }
}

}  // namespace

bool hyphenation_available() { return dictionary() != nullptr; }

std::vector<std::size_t> hyphenation_points(std::string_view word) {
    std::vector<std::size_t> points;
    const HyphenDict* patterns = dictionary();
    if (patterns == nullptr) return points;
    std::size_t i = 0;
    while (i < word.size()) {
        if (!is_letter(static_cast<unsigned char>(word[i]))) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < word.size() && is_letter(static_cast<unsigned char>(word[i]))) ++i;
        const std::size_t length = i - start;
        if (length >= MIN_HYPHENATED_LETTERS && length <= MAX_HYPHENATED_LETTERS) {
            add_run_points(patterns, word.substr(start, length), start, points);
        }
    }
    return points;
}

}  // namespace kontavia::pdf
