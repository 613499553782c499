#include "kontavia/http/route_table.h"

namespace kontavia {

void register_bookkeeping_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
