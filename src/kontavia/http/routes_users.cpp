#include "kontavia/http/route_table.h"

namespace kontavia {

void register_users_routes(RouteTable& /*table*/) {}

}  // namespace kontavia
