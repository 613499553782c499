#include "kontavia/http/route_table.h"

namespace kontavia {

void register_documents_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
