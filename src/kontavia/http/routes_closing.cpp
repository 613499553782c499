#include "kontavia/http/route_table.h"

namespace kontavia {

void register_closing_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
