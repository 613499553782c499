#include "kontavia/http/route_table.h"

namespace kontavia {

void register_assets_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
