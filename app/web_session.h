// The browser's side of the suite, as the server starts it: one process per session, running the
// suite with a web device in place of the terminal device. The server and the session speak over
// one SOCK_SEQPACKET socket: each packet is one WebSocket message, as it came from the page or as
// it goes to it; the server relays them and reads none.
#pragma once

#include <string_view>

#include "app/settings.h"

namespace weather {

// Runs the suite for one browser session on `channel` (the session's end of the socket pair),
// starting `program` (a name of the launcher's table, or the menu), with the server's settings.
// Returns the process's exit status once the suite is left, the page goes away or the channel
// closes; any print job is settled by sending it to the page.
int runWebSession(int channel, std::string_view program, const Settings& settings);

}  // namespace weather
