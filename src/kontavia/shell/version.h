// The application version, three decimal numbers joined by dots (major.minor.patch). Read by
// --version, by GET /api/config, by the Server header and by the update check (comparison and
// User-Agent).
#pragma once

namespace kontavia {

inline constexpr const char* APP_VERSION = KONTAVIA_VERSION_TEXT;

}  // namespace kontavia
