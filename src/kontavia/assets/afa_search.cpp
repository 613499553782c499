/*
 * Ranks catalogue rows against a free-text query. Query, names, aliases and source names all pass
 * through normalize_afa_text first, so the later comparisons work on plain ASCII words separated
 * by single blanks. rank_afa_assets gathers the candidates of a row, takes the base score of the
 * best rule that fits, adds the bonuses, sorts and cuts to the limit. Until then a hit refers to
 * its row by index, and only the surviving rows are copied.
 */
#include "kontavia/assets/afa_search.h"

#include <algorithm>
#include <set>
#include <vector>

#include "kontavia/core/request_values.h"
#include "kontavia/core/unicode.h"

namespace kontavia {

namespace {

// Counted in bytes, which equals characters because the normal form is pure ASCII.
constexpr std::size_t MIN_NEEDLE_LENGTH = 2;
constexpr int SCORE_EXACT = 120;
constexpr int SCORE_PREFIX = 95;
constexpr int SCORE_CONTAINED = 80;
constexpr int SCORE_WORDS_BASE = 45;
constexpr int SCORE_PER_SHARED_WORD = 10;
constexpr int CONSTRUCTION_SOURCE_BONUS = 10;
// Searched for in the normal form of `source_name`, so it must itself be in normal form: lower
// case, without umlauts or punctuation.
constexpr std::string_view CONSTRUCTION_SOURCE_MARK = "baugewerbe";

// The bytes of a multi-byte UTF-8 sequence lie outside both ranges, so a letter that folding
// leaves non-ASCII acts as a separator.
bool is_search_character(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::vector<std::string> words_of(const std::string& normal_text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < normal_text.size()) {
        std::size_t end = normal_text.find(' ', start);
        if (end == std::string::npos) end = normal_text.size();
        if (end > start) words.push_back(normal_text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The normal forms of the name and of each alias; an empty aliases text gives one empty
// candidate.
std::vector<std::string> candidates_of(const boost::json::object& row) {
    // The name must stay first: rank_afa_assets takes front() as the tie-break key.
    std::vector<std::string> candidates{normalize_afa_text(read_text(row, "name"))};
    for (const std::string& alias : split_aliases(read_text(row, "aliases"))) {
        candidates.push_back(normalize_afa_text(alias));
    }
    return candidates;
}

int base_score(const std::string& needle, const std::vector<std::string>& candidates, int overlap) {
    const auto any = [&](auto&& test) {
        return std::any_of(candidates.begin(), candidates.end(), test);
    };
    if (any([&](const std::string& c) { return c == needle; })) return SCORE_EXACT;
    // The prefix test runs both ways, so the query "pc drucker" also hits an alias "pc". Empty
    // candidates must be skipped: every needle starts with the empty text, so a row without
    // aliases would otherwise score 95 for every query.
    if (any([&](const std::string& c) {
            return !c.empty() && (c.starts_with(needle) || needle.starts_with(c));
        })) {
        return SCORE_PREFIX;
    }
    if (any([&](const std::string& c) { return c.find(needle) != std::string::npos; })) {
        return SCORE_CONTAINED;
    }
    return overlap > 0 ? SCORE_WORDS_BASE + SCORE_PER_SHARED_WORD * overlap : 0;
}

struct RankedRow {
    std::size_t index;
    int score;
    std::string name_key;
};

}  // namespace

std::string normalize_afa_text(std::string_view text) {
    // Decomposition comes first so that "ä" splits into "a" and a combining mark; with the mark
    // dropped, the letter survives as "a" instead of breaking the word.
    const std::string folded = to_lower_unicode(remove_combining_marks(nfkd(text)));
    std::string normal;
    normal.reserve(folded.size());
    bool pending_blank = false;
    for (const char c : folded) {
        if (!is_search_character(c)) {
            // A separator is only remembered here and written once another search character
            // follows. This trims both ends and merges runs: " Kfz--Lift " becomes "kfz lift".
            pending_blank = !normal.empty();
            continue;
        }
        if (pending_blank) normal.push_back(' ');
        pending_blank = false;
        normal.push_back(c);
    }
    return normal;
}

boost::json::array rank_afa_assets(const boost::json::array& rows, std::string_view query,
                                   std::size_t limit) {
    const std::string needle = normalize_afa_text(query);
    if (needle.size() < MIN_NEEDLE_LENGTH) return {};
    const std::vector<std::string> needle_list = words_of(needle);
    // A set, so a word repeated in the query counts once in the overlap.
    const std::set<std::string> needle_words(needle_list.begin(), needle_list.end());

    std::vector<RankedRow> ranked;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const boost::json::object& row = rows[index].as_object();
        const std::vector<std::string> candidates = candidates_of(row);
        std::set<std::string> row_words;
        for (const std::string& candidate : candidates) {
            for (std::string& word : words_of(candidate)) row_words.insert(std::move(word));
        }
        const int overlap = static_cast<int>(
            std::count_if(needle_words.begin(), needle_words.end(),
                          [&](const std::string& word) { return row_words.contains(word); }));
        const int base = base_score(needle, candidates, overlap);
        // Tested before the bonuses, so the construction source alone never makes a row a match.
        if (base == 0) continue;
        const bool construction =
            normalize_afa_text(read_text(row, "source_name")).find(CONSTRUCTION_SOURCE_MARK) !=
            std::string::npos;
        // An alias "laptop" and the query "laptop" give 120 + 1 shared word = 121.
        ranked.push_back(RankedRow{index,
                                   base + (construction ? CONSTRUCTION_SOURCE_BONUS : 0) + overlap,
                                   candidates.front()});
    }
    // Hits were collected in catalogue order, and the stable sort keeps that order when score and
    // name are equal.
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedRow& a, const RankedRow& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.name_key < b.name_key;
    });
    if (ranked.size() > limit) ranked.resize(limit);

    boost::json::array result;
    for (const RankedRow& hit : ranked) {
        boost::json::object record = rows[hit.index].as_object();
        record["match_score"] = hit.score;
        result.push_back(std::move(record));
    }
    return result;
}

// rank_afa_assets reads `name`, `aliases` and `source_name` under these keys, so renaming one
// means changing both places.
boost::json::object afa_catalogue_record(const AfaCatalogueEntry& entry) {
    return boost::json::object{{"asset_key", entry.asset_key},
                               {"name", entry.name},
                               {"useful_life_years", entry.useful_life_years},
                               {"reference", entry.reference},
                               {"aliases", joined_aliases(entry)},
                               {"movable", entry.movable},
                               {"source_name", entry.source_name},
                               {"source_url", entry.source_url}};
}

}  // namespace kontavia
