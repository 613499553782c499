/*
 * Checks the built-in depreciation catalogue as data, against its source tables and a reference
 * file, and as input of the text search. For the search, entries become JSON rows, rank_afa_assets
 * scores and sorts them, and the result is reduced to pairs of name and score that can be compared
 * as whole lists. The tests change no shared state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kontavia/assets/afa_catalogue.h"
#include "kontavia/assets/afa_search.h"
#include "kontavia/assets/afa_tables.h"

namespace kontavia {
namespace {

// Returns a reference into the catalogue, not a copy. An unknown key throws, so a mistyped key in
// a test table ends the test instead of being compared with a default entry.
const AfaCatalogueEntry& entry_by_key(const std::string& key) {
    for (const AfaCatalogueEntry& entry : afa_catalogue_entries()) {
        if (entry.asset_key == key) return entry;
    }
    throw std::out_of_range(key);
}

// The search takes JSON rows, not entries. Catalogue order is kept because input order decides
// between rows that tie in score and name.
boost::json::array catalogue_rows() {
    boost::json::array rows;
    for (const AfaCatalogueEntry& entry : afa_catalogue_entries()) {
        rows.push_back(afa_catalogue_record(entry));
    }
    return rows;
}

struct Hit {
    std::string name;
    int score;
    bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Hit& hit) {
    return out << hit.name << " (" << hit.score << ")";
}

std::vector<Hit> search(std::string_view query, std::size_t limit = AFA_SEARCH_DEFAULT_LIMIT) {
    std::vector<Hit> hits;
    for (const boost::json::value& row : rank_afa_assets(catalogue_rows(), query, limit)) {
        hits.push_back({std::string(row.at("name").as_string()),
                        static_cast<int>(row.at("match_score").as_int64())});
    }
    return hits;
}

TEST(AssetsCatalogue, GeneralTableComesFirstThenTheConstructionTable) {
    const std::vector<AfaCatalogueEntry>& entries = afa_catalogue_entries();
    const std::size_t general = afa_general_table_rows().size();
    // Both sizes are asserted, since the checks below tell the table of an entry from its index
    // alone.
    ASSERT_EQ(general, 61u);
    ASSERT_EQ(entries.size(), general + afa_construction_table_rows().size());
    std::set<std::string> keys;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const AfaCatalogueEntry& entry = entries[i];
        SCOPED_TRACE(entry.asset_key);
        EXPECT_TRUE(keys.insert(entry.asset_key).second) << "duplicate key";
        EXPECT_TRUE(entry.movable);
        EXPECT_GT(entry.useful_life_years, 0);
        const bool construction = i >= general;
        // Fails in both directions: for a construction key without the prefix and for a general
        // key that has it.
        EXPECT_EQ(entry.asset_key.starts_with(AFA_BAUGEWERBE_KEY_PREFIX), construction);
        EXPECT_EQ(entry.source_name, construction ? AFA_BAUGEWERBE_SOURCE_NAME : AFA_SOURCE_NAME);
        EXPECT_EQ(entry.source_url, construction ? AFA_BAUGEWERBE_SOURCE_URL : AFA_SOURCE_URL);
    }
    EXPECT_EQ(entries.front().asset_key, "anhaenger");
    EXPECT_EQ(entries[general - 1].asset_key, "wohnmobil");
}

// The construction cases show how a row becomes an entry: reference 2.1.2 gives the key ending
// 2-1-2, item and variant joined by a dash give the name, and the aliases list the variant before
// the item.
TEST(AssetsCatalogue, TellingEntries) {
    const struct {
        const char* key;
        const char* name;
        int years;
        const char* reference;
        const char* aliases;
    } cases[] = {
        {"aktenvernichter", "Aktenvernichter", 8, "6.14.13", "aktenvernichter|reißwolf|reisswolf"},
        {"lastkraftwagen", "Lastkraftwagen", 9, "4.2.3",
         "lkw|lieferwagen|transporter|kastenwagen|nutzfahrzeug"},
        {"computer", "Personalcomputer", 3, "6.14.3.2", "computer|pc|desktop|workstation"},
        {"baugewerbe-1-1", "Trommel-, Trog- und Tellerkleinmischer bis 225 l", 5, "1.1",
         "Trommel-, Trog- und Tellerkleinmischer bis 225 l"},
        {"baugewerbe-1-24", "Innenrüttler", 3, "1.24", "Innenrüttler"},
        {"baugewerbe-2-1-2", "Turmkrane – mit Lastmoment über 160 kNm", 8, "2.1.2",
         "mit Lastmoment über 160 kNm|Turmkrane"},
        {"baugewerbe-3-1-1-1", "Hydraulikbagger – bis 35 kW Motorleistung", 5, "3.1.1.1",
         "bis 35 kW Motorleistung|Hydraulikbagger"},
        {"baugewerbe-3-12", "Rammeinrichtung zum Anbau an Bagger, Mäkler", 5, "3.12",
         "Rammeinrichtung zum Anbau an Bagger, Mäkler"},
        {"baugewerbe-8-10-2", "Vermessungsgeräte – elektronisch (Laser)", 5, "8.10.2",
         "elektronisch (Laser)|Vermessungsgeräte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const AfaCatalogueEntry& entry = entry_by_key(c.key);
        EXPECT_EQ(entry.name, c.name);
        EXPECT_EQ(entry.useful_life_years, c.years);
        EXPECT_EQ(entry.reference, c.reference);
        EXPECT_EQ(joined_aliases(entry), c.aliases);
    }
}

// The embedded construction rows are the reference rows, in the same order, nothing added.
TEST(AssetsCatalogue, ConstructionRowsMatchTheReferenceFile) {
    std::ifstream file(std::string(KONTAVIA_TEST_FIXTURES) + "/afa-baugewerbe-known.tsv");
    ASSERT_TRUE(file) << "reference file missing";
    std::string line;
    std::getline(file, line);
    ASSERT_EQ(line, "reference\titem\tvariant\tuseful_life_years");
    std::vector<std::string> expected;
    while (std::getline(file, line)) {
        if (!line.empty()) expected.push_back(line);
    }
    std::vector<std::string> embedded;
    for (const AfaConstructionRow& row : afa_construction_table_rows()) {
        std::ostringstream text;
        // Rebuilds the row in the column order of the header. Comparing whole lines then covers
        // content, order and number of rows in one step.
        text << row.reference << '\t' << row.item << '\t' << row.variant << '\t'
             << row.useful_life_years;
        embedded.push_back(text.str());
    }
    EXPECT_EQ(embedded, expected);
}

// Letters lose case and accents, compatibility characters are resolved ("²" to "2"), and runs of
// other characters shrink to one space, trimmed at the ends. "ß" counts as such a character and
// splits the word, while "ue" is not equated with "ü".
TEST(AssetsSearch, NormalForm) {
    const struct {
        const char* text;
        const char* normal;
    } cases[] = {
        {"Reißwolf", "rei wolf"},
        {"  BÜROSTUHL  ", "burostuhl"},
        {"Café-Maschine", "cafe maschine"},
        {"kuehlschrank", "kuehlschrank"},
        {"Turmkrane – mit Lastmoment über 160 kNm", "turmkrane mit lastmoment uber 160 knm"},
        {"Grader (Motorstraßenhobel)", "grader motorstra enhobel"},
        {"ﬁ ²", "fi 2"},
        {"--!!--", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_afa_text(c.text), c.normal) << c.text;
}

// An exact alias gives 120 plus 1 for each shared word: "Reißwolf" normalises to the two words
// "rei wolf" and reaches 122, "pc" reaches 121.
TEST(AssetsSearch, RanksTheCatalogue) {
    const struct {
        const char* query;
        std::vector<Hit> leading;
    } cases[] = {
        {"Reißwolf", {{"Aktenvernichter", 122}}},
        {"pc", {{"Personalcomputer", 121}}},
        {"BÜROSTUHL", {{"Büromöbel", 121}}},
        {"burostuhl", {{"Büromöbel", 121}}},
        // The construction entry's alias starts with the query (95 + 10); the general entry's
        // name does too and shares the word (95 + 1).
        {"vermessungsgerät",
         {{"Vermessungsgeräte – elektronisch (Laser)", 105},
          {"Vermessungsgeräte, elektronisch", 96},
          {"Vermessungsgeräte, mechanisch", 96}}},
        // The query starts with the alias "pc" (95 + 1); "Drucker" only shares a word (55 + 1).
        {"pc drucker", {{"Personalcomputer", 96}, {"Drucker", 56}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<Hit> hits = search(c.query);
        // Must come before resize, which would otherwise pad a short list with empty hits. Further
        // hits below the leading ones are left open.
        ASSERT_GE(hits.size(), c.leading.size());
        hits.resize(c.leading.size());
        EXPECT_EQ(hits, c.leading);
    }
    EXPECT_EQ(search("laptop"), (std::vector<Hit>{{"Laptops", 121}}));
}

// Ties are ordered by normal form: "mobilkrane" before "turmkrane", then "bis" before "uber".
TEST(AssetsSearch, EqualScoresFollowTheNormalName) {
    // All three contain "kran" (80 + 10 for the construction table).
    EXPECT_EQ(search("kran"), (std::vector<Hit>{{"Mobilkrane", 90},
                                                {"Turmkrane – mit Lastmoment bis 160 kNm", 90},
                                                {"Turmkrane – mit Lastmoment über 160 kNm", 90}}));
    EXPECT_EQ(search("kran", 2).size(), 2u);
}

// "Säge" and "SAGE" share the normal form "sage", so b stays before a: the key is no tie-breaker
// and the sort has to be stable. "Sägewerk" merely starts with the query and ranks lower.
TEST(AssetsSearch, RowsEqualInScoreAndNameKeepTheirOrder) {
    const boost::json::array rows = {
        {{"asset_key", "b"}, {"name", "Säge"}, {"aliases", ""}, {"source_name", "x"}},
        {{"asset_key", "a"}, {"name", "SAGE"}, {"aliases", ""}, {"source_name", "x"}},
        {{"asset_key", "c"}, {"name", "Sägewerk"}, {"aliases", ""}, {"source_name", "x"}},
    };
    std::vector<std::string> keys;
    for (const boost::json::value& hit : rank_afa_assets(rows, "sage")) {
        keys.emplace_back(hit.at("asset_key").as_string());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
}

// Length is measured after normalising: "ä" and "é." leave one letter, "ß" and pure punctuation
// leave nothing. Two letters, as in "pc", are enough.
TEST(AssetsSearch, TooShortQueriesFindNothing) {
    for (const char* query : {"x", "ä", "ß", "", " - . ! ", "é."}) {
        EXPECT_TRUE(search(query).empty()) << query;
    }
}

}  // namespace
}  // namespace kontavia
