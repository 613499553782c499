// Reading an import file (a CSV list or a PDF invoice list) into import rows. Nothing here
// touches the database: the rows still have to be examined by the invoice preview.
//
//   ImportParseResult parsed = parse_import_file("Rechnungen.csv", bytes, defaults);
//   // parsed.source_format "CSV", parsed.extraction_status "utf-8-sig; Trennzeichen ';'"
//
// File-level failures throw AccountingError with the German message the user sees; problems of
// single rows are reported in the rows' errors. Pure and thread-safe (PDF text extraction is
// serialised inside extract_pdf_text).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kontavia/exchange/delimited_text.h"
#include "kontavia/exchange/import_rows.h"

namespace kontavia::exchange {

inline constexpr std::size_t MAX_IMPORT_BYTES = 10485760;
// Data records per CSV list (blank-only records included) and rows per commit.
inline constexpr std::size_t MAX_IMPORT_ROWS = 1000;
inline constexpr std::size_t MAX_IMPORT_FILENAME_CHARACTERS = 255;

inline constexpr const char* PDF_LINE_WARNING =
    "PDF-Zeile automatisch erkannt; Angaben vor dem Buchen prüfen.";

struct ImportParseResult {
    std::string filename;           // as given, "Importdatei" when empty, at most 255 characters
    std::string source_format;      // "CSV" or "PDF"
    std::string extraction_status;  // "utf-8-sig; Trennzeichen ';'" or "extracted"
    std::vector<ImportRow> rows;
    // Which column of a CSV list became which field; empty for a PDF list.
    std::vector<ColumnUse> columns;
};

// The file kind is the lower-cased text after the last "." of the name: "csv" or "pdf".
// Fails with "Die Importdatei ist leer oder größer als 10 MB.", "Unterstützt werden CSV- und
// PDF-Listen.", "Die Importdatei enthält Binärdaten und ist keine CSV-Liste." (a NUL byte in a
// ".csv" file), the PDF status messages, the list messages below and, when nothing was read,
// "Die Importliste enthält keine Datenzeilen.".
ImportParseResult parse_import_file(std::string_view filename, std::string_view content,
                                    const ImportDefaults& defaults);

struct DelimitedRows {
    Dialect dialect;
    std::vector<ImportRow> rows;
    std::vector<ColumnUse> columns;
};

// The rows of a delimited list: the first record names the columns, data records are numbered
// from 2, records whose fields are all empty are counted but skipped. Fails with "Die Liste
// enthält keine Kopfzeile.", "Die Kopfzeile muss mindestens Rechnungsnummer, Rechnungsdatum und
// Partner enthalten.", "Die Kopfzeile muss einen Netto- oder Bruttobetrag enthalten.", "Es können
// höchstens 1000 Zeilen auf einmal geprüft werden." and the reader's unclosed-quote message.
DelimitedRows parse_delimited_text(std::string_view text, const ImportDefaults& defaults);

// The rows of the text of a PDF invoice list. Lines holding ";" are first read as a delimited
// list; when that fails, every line with a date, an amount and an invoice number becomes a row
// (numbered by its place among the non-empty lines). Fails with "In der PDF-Liste wurden keine
// eindeutigen Rechnungszeilen erkannt. Scans benötigen zuerst OCR." when no line is one.
std::vector<ImportRow> parse_pdf_text(std::string_view text, const ImportDefaults& defaults);

}  // namespace kontavia::exchange
