// What weather-web is told on its command line: where it listens, its caps, and whom it lets in.
// Parsing is pure (words in, options or one line of complaint out), so every refusal is tested.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace weather::web {

struct ServerOptions {
  std::string listenAddress = "127.0.0.1";  // an IPv4 or IPv6 address, without brackets
  unsigned short listenPort = 8080;         // 0: any free port (the printed address says which)
  unsigned maxSessions = 64;                // sessions open at once, in all
  unsigned maxPerAddress = 4;               // sessions open at once from one client address
  unsigned idleMinutes = 30;                // handed to each session, which ends itself after it
  bool isPublic = false;                    // no token: for a service behind a reverse proxy
  std::optional<std::string> origin;        // a further allowed Origin, as a proxy shows the page
  // For the tests only: the executable started for each session in place of this one (which is
  // started with --session). Not for use in service: it is how the tests put a stand-in session
  // behind the real server.
  std::optional<std::string> sessionProgram;
};

// Reads the options after the executable's name. Gives the options, or one line saying what is
// wrong (for standard error; the caller exits with status 2).
std::variant<ServerOptions, std::string> parseServerOptions(const std::vector<std::string>& args);

}  // namespace weather::web
