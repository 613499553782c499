// The data for the tax audit (Datenträgerüberlassung, § 147 Abs. 6 AO): tables as UTF-8 CSV files
// (";" between fields, CR LF, text in double quotes) described by an index.xml after the GDPdU
// description standard (DOCTYPE gdpdu-01-09-2004.dtd), and the whole as one ZIP archive. Pure:
// the store reads the rows, this unit writes the files. Thread-safe.
//
//   AuditTable journal{"journal.csv", "Journal", "Buchungszeilen", {{"Datum", AuditColumnKind::DATE}}};
//   journal.rows.push_back({"2026-03-05"});
//   std::string zip = write_audit_export({journal}, {"Muster GmbH", "Berlin", 2026});
#pragma once

#include <string>
#include <vector>

namespace kontavia {

enum class AuditColumnKind {
    TEXT,     // AlphaNumeric
    INTEGER,  // Numeric without places
    AMOUNT,   // Numeric with two places: the cell holds cents, the file "1234,56"
    DATE,     // the cell holds YYYY-MM-DD, the file DD.MM.YYYY
};

struct AuditColumn {
    std::string name;
    AuditColumnKind kind = AuditColumnKind::TEXT;
};

struct AuditTable {
    std::string file_name;  // "journal.csv"
    std::string name;       // the table's name in index.xml
    std::string description;
    std::vector<AuditColumn> columns;  // the first one is the table's key
    std::vector<std::vector<std::string>> rows;  // each with one cell per column
};

struct AuditSupplier {
    std::string name;      // the company
    std::string location;  // its city
    int year = 0;          // the fiscal year exported
};

// The CSV text of `table`: a heading line with the column names, then one line per row.
[[nodiscard]] std::string audit_csv(const AuditTable& table);

// The index.xml describing `tables`.
[[nodiscard]] std::string audit_index_xml(const std::vector<AuditTable>& tables,
                                          const AuditSupplier& supplier);

// The archive: index.xml, then every table's CSV file.
[[nodiscard]] std::string write_audit_export(const std::vector<AuditTable>& tables,
                                             const AuditSupplier& supplier);

}  // namespace kontavia
