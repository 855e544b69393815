// weather-web's command line: values read, and each slip refused with one line.
#include "web/server_options.h"

#include <gtest/gtest.h>

namespace weather::web {
namespace {

// Checks that parsing gave options and returns them. On a complaint, EXPECT_TRUE prints the
// complaint line, and the std::get below then throws, so a bad parse never reads as defaults.
ServerOptions parsed(const std::vector<std::string>& args) {
  auto result = parseServerOptions(args);
  EXPECT_TRUE(std::holds_alternative<ServerOptions>(result)) << std::get<std::string>(result);
  return std::get<ServerOptions>(result);
}

TEST(ServerOptions, DefaultsAreLoopbackWithCaps) {
  const ServerOptions options = parsed({});
  EXPECT_EQ(options.listenAddress, "127.0.0.1");
  EXPECT_EQ(options.listenPort, 8080);
  EXPECT_EQ(options.maxSessions, 64u);
  EXPECT_EQ(options.maxPerAddress, 4u);
  EXPECT_EQ(options.idleMinutes, 30u);
  EXPECT_FALSE(options.isPublic);
  EXPECT_FALSE(options.origin);
  EXPECT_FALSE(options.sessionProgram);
}

// "[::1]:0" checks both the bracket stripping in readListen and port 0, the one port below the
// other numbers' lower bound of 1.
TEST(ServerOptions, ReadsEveryOption) {
  const ServerOptions options =
      parsed({"--listen", "[::1]:0", "--max-sessions", "3", "--max-per-address", "2",
              "--idle-minutes", "5", "--public", "--origin", "https://weather.example.org",
              "--session-program", "/tmp/echo"});
  EXPECT_EQ(options.listenAddress, "::1");
  EXPECT_EQ(options.listenPort, 0);
  EXPECT_EQ(options.maxSessions, 3u);
  EXPECT_EQ(options.maxPerAddress, 2u);
  EXPECT_EQ(options.idleMinutes, 5u);
  EXPECT_TRUE(options.isPublic);
  EXPECT_EQ(options.origin, "https://weather.example.org");
  EXPECT_EQ(options.sessionProgram, "/tmp/echo");
  // An IPv4 address takes no brackets. Its single colon is the one rfind finds.
  EXPECT_EQ(parsed({"--listen", "0.0.0.0:443"}).listenAddress, "0.0.0.0");
}

// Each slip breaks one rule: no value, a host name, no port, a port past 65535, an IPv6 address
// without brackets, trailing text, a number that is zero, negative, not digits or empty, idle
// minutes past 24 * 60, an Origin without a scheme or with a path, an empty program, an unknown
// option and a bare word.
TEST(ServerOptions, RefusesSlipsWithOneLine) {
  const std::vector<std::vector<std::string>> slips = {
      {"--listen"},
      {"--listen", "localhost:8080"},  // names are not resolved: what is listened on is exact
      {"--listen", "127.0.0.1"},
      {"--listen", "127.0.0.1:65536"},
      {"--listen", "::1:8080"},
      {"--listen", "127.0.0.1:80x"},
      {"--max-sessions", "0"},
      {"--max-sessions", "-1"},
      {"--max-sessions", "many"},
      {"--max-per-address", ""},
      {"--idle-minutes", "0"},
      {"--idle-minutes", "100000"},
      {"--origin", "weather.example.org"},
      {"--origin", "https://weather.example.org/"},
      {"--session-program", ""},
      {"--token", "abc"},
      {"extra"},
  };
  for (const auto& args : slips) {
    const auto result = parseServerOptions(args);
    // args[0] names the failing case when a slip is accepted.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << args[0];
    const std::string& line = std::get<std::string>(result);
    EXPECT_FALSE(line.empty());
    // The complaint goes to standard error as one line, so it must be non-empty with no newline.
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace weather::web
