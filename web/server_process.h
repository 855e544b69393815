// One session's process: this executable (or a stand-in the tests name) started with --session,
// its end of a packet socket on descriptor 3 and nothing else open, in a process group of its
// own, under resource limits, ended by SIGKILL should the server die first.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace weather::web {

struct SessionCommand {
  std::string executable;  // "/proc/self/exe" in service
  std::string program;     // handed over as --session PROGRAM
  unsigned idleMinutes;    // handed over as WEATHER_IDLE_MINUTES in the session's environment
};

struct SessionProcess {
  pid_t pid;    // also the process group's id
  int channel;  // the server's end of the packet socket (close-on-exec, owned by the caller)
};

// Starts a session's process; nothing when the socket or the process cannot be made (errno
// tells why). The caller reaps it and ends its group.
std::optional<SessionProcess> startSessionProcess(const SessionCommand& command);

}  // namespace weather::web
