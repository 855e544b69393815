// weather-web's server: the page over HTTP and, for each WebSocket at /session, one session
// process whose packets it relays, unread, one WebSocket message each way. It checks every
// upgrade (Origin, token, program, caps) before any process starts.
#pragma once

#include <string>
#include <string_view>

#include "web/server_options.h"

namespace weather::web {

// A new random token: 128 bits from the kernel's generator, as 32 hex digits.
std::string newToken();

// True when `given` is `expected`, in a time that depends on `expected`'s length alone.
bool sameToken(std::string_view given, std::string_view expected);

// True when a WebSocket with this Origin may open: the server's own (http:// or https:// and the
// Host the request names) or the --origin the options allow. No Origin is refused.
bool allowedOrigin(std::string_view origin, std::string_view host, const ServerOptions& options);

// Listens, prints the address to open (with the token unless public) as the first line of
// standard output, and serves until SIGTERM or SIGINT; then ends every session the way a closed
// page does and returns 0 once every session process is reaped. Returns 1, after one line on
// standard error, when it cannot listen.
int runServer(const ServerOptions& options);

}  // namespace weather::web
