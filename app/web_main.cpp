// weather-web: serves the suite to browsers. Started by a user it is the server; started by the
// server as `weather-web --session PROGRAM` with the session's socket on descriptor 3 it is one
// browser session, run with the same settings table as the terminal's executable.
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "web/server.h"
#include "web/server_options.h"

#include "app/settings.h"
#include "app/web_session.h"

namespace {

constexpr int kBadOptions = 2;
constexpr int kSessionChannel = 3;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--session") {
    return weather::runWebSession(kSessionChannel, args[1], weather::readSettings());
  }
  const auto parsed = weather::web::parseServerOptions(args);
  if (const auto* complaint = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "weather-web: %s\n", complaint->c_str());
    return kBadOptions;
  }
  return weather::web::runServer(std::get<weather::web::ServerOptions>(parsed));
}
