// Routes of the data exchange: the invoice import with preview and commit (large bodies) and the
// invoice export as CSV and PDF. None of them is built yet, so none is registered. Each comes as
// one entry, for example:
//
//   table.add({"POST", "/api/data-import/preview", USER, LARGE, {}, {}, preview_import});
//   table.add({"GET", "/api/data-export.csv", USER, NONE, {INVOICE_TYPE_DEFAULTS_TO_ALL}, {},
//              export_csv});
#include "kontavia/http/route_table.h"

namespace kontavia {

void register_exchange_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
