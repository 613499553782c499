#include "kontavia/http/route_table.h"

namespace kontavia {

void register_exchange_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
