// Delimited lists (CSV files as spreadsheets and bookkeeping programs write them): recognising
// the dialect from a sample and reading the records one after another.
//
//   Dialect dialect = sniff_dialect(text);          // ";", '"', doubled quotes for most German
//   DelimitedReader reader(text, dialect);          // files
//   std::vector<std::string> fields;
//   while (reader.next(fields)) use(reader.line_number(), fields);
//
// Pure; a reader refers to its text without owning it and is not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kontavia::exchange {

// The dialect is recognised from this many leading characters (code points) of the text.
inline constexpr std::size_t DIALECT_SAMPLE_CHARACTERS = 8192;

struct Dialect {
    char delimiter = ';';
    char quote = '"';
    // A quote inside a quoted field is written twice (""). Without doubling, a quote inside a
    // quoted field ends it only when a delimiter or the line end follows.
    bool doubled_quotes = true;
    bool operator==(const Dialect&) const = default;
};

// The dialect of `text`, from its first DIALECT_SAMPLE_CHARACTERS characters; the candidates
// are ";", ",", tab and "|":
// - when the sample holds quoted fields, the quote character (double or single quote) is the
//   one that encloses the most fields, and the delimiter is the candidate that most often stands
//   directly next to them;
// - otherwise a candidate qualifies when it occurs in the first line and the same number of
//   times on at least 90 % of the sample's non-blank lines; of several, "," is preferred to tab,
//   tab to ";" and ";" to "|".
// A candidate that is absent from the first line never qualifies: the first line holds the
// column names, and a delimiter that does not split it cannot be the list's delimiter (German
// files with two amount columns hold the same number of decimal commas on every data line).
// When no delimiter is found: ";" with the double quote, doubled.
Dialect sniff_dialect(std::string_view text);

// "Trennzeichen ';'"; a tab is written "Trennzeichen '\t'" with a backslash and t.
std::string delimiter_note(const Dialect& dialect);

// Reads records of a delimited text: fields are separated by the delimiter, records end at
// CR LF, LF or CR outside quotes; a quoted field may hold delimiters and line breaks; a quote in
// the middle of an unquoted field is an ordinary character. Completely blank lines are skipped.
class DelimitedReader {
  public:
    DelimitedReader(std::string_view text, Dialect dialect) : text_(text), dialect_(dialect) {}

    // The next record's fields (untrimmed) into `fields`; false at the end of the text. Throws
    // AccountingError "Die CSV-Datei enthält ein Anführungszeichen, das nicht geschlossen wird
    // (ab Zeile {line})." when a quoted field runs to the end of the text.
    bool next(std::vector<std::string>& fields);

    // The line of the text (from 1) on which the record last read began.
    std::size_t line_number() const { return record_line_; }

  private:
    void read_quoted(std::string& field);
    bool at_line_end() const;
    void skip_line_end();

    std::string_view text_;
    Dialect dialect_;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    std::size_t record_line_ = 0;
};

}  // namespace kontavia::exchange
