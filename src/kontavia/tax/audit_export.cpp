/*
 * Turns tables of text cells into CSV files, builds the XML index that describes them, and packs
 * the result into one ZIP archive. write_audit_export drives the work: it takes the description
 * from audit_index_xml and the data of each table from audit_csv. Both go by the column's kind,
 * cell_text for how a value is written and column_description for how the index declares it, so a
 * change to one needs the matching change in the other. The delimiters, the date format and the
 * decimal comma are likewise declared in the index and applied in the CSV. Nothing is kept between
 * calls.
 */
#include "kontavia/tax/audit_export.h"

#include <cstdint>
#include <string_view>

#include "kontavia/core/dates.h"
#include "kontavia/core/unicode.h"
#include "kontavia/core/zip_archive.h"

namespace kontavia {

namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view DATE_FORMAT = "DD.MM.YYYY";

std::string quoted(std::string_view text) {
    // Stored text is written as valid UTF-8 whatever its bytes; line breaks stay inside quotes.
    std::string result = "\"";
    for (const char c : to_valid_utf8(text)) {
        // A quote inside the text is doubled, so that it does not end the field: 5" Rohr is
        // written as "5"" Rohr".
        if (c == '"') result.push_back('"');
        result.push_back(c);
    }
    result.push_back('"');
    return result;
}

// The cents are collected digit by digit and the sign is kept apart, because cents / 100 is 0 for
// small amounts and would lose it: -5 gives -0,05 and 123456 gives 1234,56. An empty cell stays
// empty rather than becoming 0,00.
std::string amount_text(std::string_view cents_text) {
    if (cents_text.empty()) return "";
    std::int64_t cents = 0;
    bool negative = false;
    for (const char c : cents_text) {
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') cents = cents * 10 + (c - '0');
    }
    const std::int64_t rest = cents % 100;
    return std::string(negative ? "-" : "") + std::to_string(cents / 100) + "," +
           (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string cell_text(const AuditColumn& column, const std::string& value) {
    switch (column.kind) {
        case AuditColumnKind::TEXT: return quoted(value);
        case AuditColumnKind::INTEGER: return value;
        case AuditColumnKind::AMOUNT: return amount_text(value);
        case AuditColumnKind::DATE:
            // A value that is no ISO date yields an empty field, so that the column holds nothing
            // that contradicts the format declared in the index.
            return parse_iso_date(value) ? format_german_date(value) : std::string();
    }
    return value;
}

std::string xml_text(std::string_view text) {
    std::string result;
    for (const char c : to_valid_utf8(text)) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            case '"': result += "&quot;"; break;
            default: result.push_back(c);
        }
    }
    return result;
}

void element(std::string& xml, std::string_view indent, std::string_view name,
             std::string_view text) {
    // Only the text is escaped; indent and name go in as they are and must already be valid XML.
    xml.append(indent).append("<").append(name).append(">").append(xml_text(text));
    xml.append("</").append(name).append(">\n");
}

void column_description(std::string& xml, const AuditColumn& column, bool key) {
    const std::string_view tag = key ? "VariablePrimaryKey" : "VariableColumn";
    xml.append("        <").append(tag).append(">\n");
    element(xml, "          ", "Name", column.name);
    switch (column.kind) {
        case AuditColumnKind::TEXT: xml.append("          <AlphaNumeric/>\n"); break;
        case AuditColumnKind::INTEGER: xml.append("          <Numeric/>\n"); break;
        case AuditColumnKind::AMOUNT:
            xml.append("          <Numeric><Accuracy>2</Accuracy></Numeric>\n");
            break;
        case AuditColumnKind::DATE:
            xml.append("          <Date><Format>").append(DATE_FORMAT).append("</Format></Date>\n");
            break;
    }
    xml.append("        </").append(tag).append(">\n");
}

}  // namespace

std::string audit_csv(const AuditTable& table) {
    std::string csv;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i > 0) csv.push_back(';');
        csv += quoted(table.columns[i].name);
    }
    csv.append(LINE_END);
    for (const auto& row : table.rows) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0) csv.push_back(';');
            // A row shorter than the column list is filled up with empty cells, which a TEXT
            // column writes as a pair of quotes and an AMOUNT or INTEGER column as nothing; cells
            // beyond the last column are left out.
            csv += cell_text(table.columns[i], i < row.size() ? row[i] : std::string());
        }
        csv.append(LINE_END);
    }
    return csv;
}

std::string audit_index_xml(const std::vector<AuditTable>& tables, const AuditSupplier& supplier) {
    const std::string year = std::to_string(supplier.year);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<!DOCTYPE DataSet SYSTEM \"gdpdu-01-09-2004.dtd\">\n";
    xml += "<DataSet>\n";
    element(xml, "  ", "Version", "1.0");
    xml += "  <DataSupplier>\n";
    element(xml, "    ", "Name", supplier.name);
    element(xml, "    ", "Location", supplier.location);
    element(xml, "    ", "Comment", "Datenträgerüberlassung nach § 147 Abs. 6 AO, Geschäftsjahr " + year);
    xml += "  </DataSupplier>\n";
    xml += "  <Media>\n";
    element(xml, "    ", "Name", "Datenträger 1");
    for (const AuditTable& table : tables) {
        xml += "    <Table>\n";
        element(xml, "      ", "URL", table.file_name);
        element(xml, "      ", "Name", table.name);
        element(xml, "      ", "Description", table.description);
        xml += "      <Validity>\n        <Range>\n";
        element(xml, "          ", "From", "01.01." + year);
        element(xml, "          ", "To", "31.12." + year);
        xml += "        </Range>\n";
        element(xml, "        ", "Format", DATE_FORMAT);
        xml += "      </Validity>\n";
        xml += "      <UTF8/>\n";
        element(xml, "      ", "DecimalSymbol", ",");
        element(xml, "      ", "DigitGroupingSymbol", ".");
        xml += "      <Range>\n";
        element(xml, "        ", "From", "2");  // the first line holds the column names
        xml += "      </Range>\n";
        xml += "      <VariableLength>\n";
        element(xml, "        ", "ColumnDelimiter", ";");
        // Appended directly because element would escape the ampersands and turn the character
        // references for CR LF into plain text.
        xml += "        <RecordDelimiter>&#13;&#10;</RecordDelimiter>\n";
        element(xml, "        ", "TextEncapsulator", "\"");
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            column_description(xml, table.columns[i], i == 0);
        }
        xml += "      </VariableLength>\n";
        xml += "    </Table>\n";
    }
    xml += "  </Media>\n";
    xml += "</DataSet>\n";
    return xml;
}

std::string write_audit_export(const std::vector<AuditTable>& tables,
                               const AuditSupplier& supplier) {
    std::vector<ZipEntry> entries;
    entries.push_back({"index.xml", audit_index_xml(tables, supplier)});
    // The entry name is the same file_name that the index gives as the table's URL; the two must
    // match for a reader of the index to find the file.
    for (const AuditTable& table : tables) entries.push_back({table.file_name, audit_csv(table)});
    return write_zip(entries);
}

}  // namespace kontavia
