// The rows of the ministry's depreciation table for the construction trade ("BMF AfA-Tabelle
// Baugewerbe") whose item number, text and useful life are known, in published order. A useful
// life here is a legal figure: rows are added only as transcribed from the published table.
// Data only; see afa_tables.h.
#include "kontavia/assets/afa_tables.h"

namespace kontavia {

namespace {

constexpr AfaConstructionRow CONSTRUCTION_TABLE[] = {
    {"1.1", "Trommel-, Trog- und Tellerkleinmischer bis 225 l", "", 5},
    {"1.2", "Trommelmischer ab 250 l", "", 8},
    {"1.4", "Transportbetonmischer", "", 6},
    {"1.24", "Innenrüttler", "", 3},
    {"2.1.1", "Turmkrane", "mit Lastmoment bis 160 kNm", 7},
    {"2.1.2", "Turmkrane", "mit Lastmoment über 160 kNm", 8},
    {"2.6", "Mobilkrane", "", 8},
    {"2.16", "Förderbänder", "", 7},
    {"2.22", "Mörtelfördergeräte", "", 4},
    {"2.39", "Tieflader", "", 8},
    {"3.1.1.1", "Hydraulikbagger", "bis 35 kW Motorleistung", 5},
    {"3.3", "Planierraupen, Ladegeräte auf Raupen", "", 4},
    {"3.6", "Grader (Motorstraßenhobel)", "", 5},
    {"3.12", "Rammeinrichtung zum Anbau an Bagger, Mäkler", "", 5},
    {"7.1", "Eimerkettenschwimmbagger", "", 20},
    {"8.6", "Baucontainer", "", 10},
    {"8.9.4", "Gabelstapler", "", 8},
    {"8.10.2", "Vermessungsgeräte", "elektronisch (Laser)", 5},
};

}  // namespace

std::span<const AfaConstructionRow> afa_construction_table_rows() { return CONSTRUCTION_TABLE; }

}  // namespace kontavia
