// Routes of the year-end area: the annual closing with its PDF and its finalization, the BWA with
// its PDF, and the business calculations. None of them is built yet, so none is registered, and
// /api/config does not list their features. Each comes as one entry, for example:
//
//   table.add({"GET", "/api/annual-closing", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT},
//              {"annual_closing_draft"}, annual_closing});
//   table.add({"POST", "/api/annual-closing/finalize", USER, STANDARD, {},
//              {"annual_closing_finalization"}, finalize_annual_closing});
//   table.add({"GET", "/api/bwa", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT}, {"bwa_report"}, bwa});
//   table.add({"GET", "/api/calculations", USER, NONE, {YEAR_DEFAULTS_TO_CURRENT},
//              {"business_calculations"}, calculations});
#include "kontavia/http/route_table.h"

namespace kontavia {

void register_closing_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
