#include "kontavia/http/route_table.h"

namespace kontavia {

void register_personnel_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
