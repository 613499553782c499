#include "kontavia/http/route_table.h"

namespace kontavia {

void register_offers_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
