/*
 * Turns an uploaded CSV or PDF list into import rows, or throws an AccountingError with a German
 * message. parse_import_file checks size and file kind, then decodes the text or extracts it from
 * the PDF. CSV text goes on to parse_delimited_text, which recognises the dialect, maps the header
 * to fields and passes one record after another to row_payload. PDF text takes a separate path
 * through parse_pdf_text and has no column mapping.
 */
#include "kontavia/exchange/import_file.h"

#include <algorithm>

#include "kontavia/core/errors.h"
#include "kontavia/core/unicode.h"
#include "kontavia/documents/pdf_text.h"
#include "kontavia/exchange/text_decoding.h"

namespace kontavia::exchange {
namespace {

constexpr std::string_view DEFAULT_FILENAME = "Importdatei";

// The part after the last dot, in lower case: "Liste.2024.CSV" gives "csv". A name without a dot
// is taken whole.
std::string file_kind(std::string_view filename) {
    const auto dot = filename.rfind('.');
    return to_lower_ascii(dot == std::string_view::npos ? filename : filename.substr(dot + 1));
}

// The German message for a PDF that gave no text.
const char* pdf_status_message(ExtractionStatus status) {
    switch (status) {
        case ExtractionStatus::encrypted:
            return "Die PDF-Liste ist verschlüsselt.";
        case ExtractionStatus::needs_ocr:
            return "Die PDF enthält keinen auslesbaren Text und benötigt OCR.";
        case ExtractionStatus::dependency_missing:
            return "Die PDF-Komponente ist nicht verfügbar.";
        default:
            return "Die PDF-Liste konnte nicht gelesen werden.";
    }
}

// Catches records such as ";;;", which the reader returns because their line is not empty.
bool all_blank(const std::vector<std::string>& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& field) { return trim_unicode(field).empty(); });
}

}  // namespace

// The first record that is not a blank line serves as the header. Its columns are checked before
// any data is read, so a list without the required fields fails as a whole instead of row by row.
DelimitedRows parse_delimited_text(std::string_view text, const ImportDefaults& defaults) {
    DelimitedRows result;
    result.dialect = sniff_dialect(text);
    DelimitedReader reader(text, result.dialect);

    std::vector<std::string> fields;
    if (!reader.next(fields)) throw AccountingError("Die Liste enthält keine Kopfzeile.");
    const ColumnMap columns = canonical_headers(fields);
    const auto has = [&columns](ImportField field) {
        return columns[field_index(field)].has_value();
    };
    if (!has(ImportField::invoice_number) || !has(ImportField::invoice_date) ||
        !has(ImportField::partner_name)) {
        throw AccountingError(
            "Die Kopfzeile muss mindestens Rechnungsnummer, Rechnungsdatum und Partner enthalten.");
    }
    if (!has(ImportField::net_amount) && !has(ImportField::gross_amount)) {
        throw AccountingError("Die Kopfzeile muss einen Netto- oder Bruttobetrag enthalten.");
    }
    // Trimming after the mapping is harmless, as normalisation drops blanks anyway. The columns
    // have to be taken now, because the loop below reuses the vector for the data records.
    for (std::string& header : fields) header = trim_unicode(header);
    result.columns = column_uses(fields, columns);

    // Counts records, not lines of text: the header is 1 and the first data record 2. Blank lines
    // skipped by the reader do not count, and a quoted field with line breaks does not add to the
    // number.
    std::size_t record_number = 1;
    while (reader.next(fields)) {
        ++record_number;
        // The extra 1 stands for the header. Records with only blank fields count towards the
        // limit too, since the number rises before they are skipped.
        if (record_number > MAX_IMPORT_ROWS + 1) {
            throw AccountingError("Es können höchstens " + std::to_string(MAX_IMPORT_ROWS) +
                                  " Zeilen auf einmal geprüft werden.");
        }
        if (all_blank(fields)) continue;
        ImportRecord record;
        for (std::size_t field = 0; field < IMPORT_FIELD_COUNT; ++field) {
            const auto column = columns[field];
            // A record may be shorter than the header; a field whose column is missing from it is
            // not assigned.
            if (column && *column < fields.size()) record[field] = trim_unicode(fields[*column]);
        }
        result.rows.push_back(row_payload(record, defaults, static_cast<int>(record_number)));
    }
    return result;
}

ImportParseResult parse_import_file(std::string_view filename, std::string_view content,
                                    const ImportDefaults& defaults) {
    if (content.empty() || content.size() > MAX_IMPORT_BYTES) {
        throw AccountingError("Die Importdatei ist leer oder größer als 10 MB.");
    }
    const std::string kind = file_kind(filename);
    if (kind != "csv" && kind != "pdf") {
        throw AccountingError("Unterstützt werden CSV- und PDF-Listen.");
    }

    ImportParseResult result;
    if (kind == "csv") {
        // No text encoding holds NUL characters: such a file is binary, whatever its name says.
        if (content.find('\0') != std::string_view::npos) {
            throw AccountingError("Die Importdatei enthält Binärdaten und ist keine CSV-Liste.");
        }
        const DecodedText decoded = decode_import_text(content);
        DelimitedRows list = parse_delimited_text(decoded.text, defaults);
        result.source_format = "CSV";
        // For a CSV list the status tells how the text was understood: the encoding, then for
        // example "; Trennzeichen ';'".
        result.extraction_status = decoded.encoding + "; " + delimiter_note(list.dialect);
        result.rows = std::move(list.rows);
        result.columns = std::move(list.columns);
    } else {
        const PdfText extracted = extract_pdf_text(content);
        if (extracted.status != ExtractionStatus::extracted) {
            throw AccountingError(pdf_status_message(extracted.status));
        }
        result.source_format = "PDF";
        result.extraction_status = std::string(extraction_status_text(extracted.status));
        result.rows = parse_pdf_text(extracted.text, defaults);
    }
    // Applies to both kinds; a CSV list with a valid header but no data ends here.
    if (result.rows.empty()) throw AccountingError("Die Importliste enthält keine Datenzeilen.");
    result.filename = filename.empty()
                          ? std::string(DEFAULT_FILENAME)
                          : first_code_points(filename, MAX_IMPORT_FILENAME_CHARACTERS);
    return result;
}

}  // namespace kontavia::exchange
