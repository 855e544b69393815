// The server's pure checks: the token, the Origin, and which paths are the page. The running
// server is tested from outside, in tests/web/.
#include "web/server.h"

#include <gtest/gtest.h>

#include <set>

#include "web/server_page.h"

namespace weather::web {
namespace {

// Every token is 32 lowercase hex digits, 128 bits. All 64 are distinct, so no token repeats
// across calls.
TEST(ServerToken, IsFreshHexOf128Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string token = newToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 64u);
}

// The refusals cover empty, one digit short, one digit long, a change in the first or last digit,
// and uppercase. Length and case count, so only the exact bytes match.
TEST(ServerToken, MatchesOnlyTheWholeToken) {
  const std::string token = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(sameToken(token, token));
  for (const std::string_view other :
       {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
        "1123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdee",
        "0123456789ABCDEF0123456789ABCDEF"}) {
    EXPECT_FALSE(sameToken(other, token)) << other;
  }
}

// Each Case holds a reference to `plain` or `proxied`, which outlive the loop.
TEST(ServerOrigin, AllowsOnlyTheServersOwn) {
  const ServerOptions plain;
  ServerOptions proxied;
  proxied.origin = "https://weather.example.org";
  struct Case {
    std::string_view origin, host;
    const ServerOptions& options;
    bool allowed;
  };
  for (const Case& c : {
           // The second case shows that scheme and host compare without regard to case. The
           // refusals cover no Origin, the "null" a sandboxed page sends, a foreign host, another
           // port, a host that only starts with the server's, and an empty host.
           Case{"http://127.0.0.1:8080", "127.0.0.1:8080", plain, true},
           Case{"HTTP://LOCALHOST:8080", "localhost:8080", plain, true},
           Case{"https://127.0.0.1:8080", "127.0.0.1:8080", plain, true},
           Case{"", "127.0.0.1:8080", plain, false},
           Case{"null", "127.0.0.1:8080", plain, false},
           Case{"http://evil.example", "127.0.0.1:8080", plain, false},
           Case{"http://127.0.0.1:8081", "127.0.0.1:8080", plain, false},
           Case{"http://127.0.0.1:8080.evil.example", "127.0.0.1:8080", plain, false},
           Case{"http://", "", plain, false},
           Case{"https://weather.example.org", "127.0.0.1:8080", proxied, true},
           Case{"https://weather.example.org", "127.0.0.1:8080", plain, false},
           Case{"http://weather.example.org", "127.0.0.1:8080", proxied, false},
       }) {
    EXPECT_EQ(allowedOrigin(c.origin, c.host, c.options), c.allowed)
        << c.origin << " at " << c.host;
  }
}

// The page answers at "/" and at each program's name. The exact-match cases below refuse
// "/weather", case changes, trailing slashes, path climbing and "/session", which is only for the
// WebSocket.
TEST(ServerPage, ServesThePageAtEachProgramAndNothingElse) {
  for (const std::string_view path :
       {"/", "/skyjudge", "/coldchart", "/hotchart", "/galeplot", "/quickcast"}) {
    const PageFile* file = findPageFile(path);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_TRUE(file->contentType.starts_with("text/html"));
    // The page loads its script from /app.js and holds none inline, since the
    // Content-Security-Policy allows nothing inline.
    EXPECT_NE(file->body.find("src=\"/app.js\""), std::string_view::npos);
    EXPECT_EQ(file->body.find("<script>"), std::string_view::npos);  // no inline script
  }
  ASSERT_NE(findPageFile("/app.js"), nullptr);
  EXPECT_TRUE(findPageFile("/app.js")->contentType.starts_with("text/javascript"));
  ASSERT_NE(findPageFile("/app.css"), nullptr);
  EXPECT_TRUE(findPageFile("/app.css")->contentType.starts_with("text/css"));
  for (const std::string_view path :
       {"", "/weather", "/MENU", "/skyjudge/", "/../etc/passwd", "/app.js/", "/session"}) {
    EXPECT_EQ(findPageFile(path), nullptr) << path;
  }
  // "weather" names the menu as a session program even though "/weather" is no page. Names match
  // exactly, so "MENU" and "" are refused.
  EXPECT_TRUE(isSessionProgram("weather"));
  EXPECT_TRUE(isSessionProgram("galeplot"));
  EXPECT_FALSE(isSessionProgram("MENU"));
  EXPECT_FALSE(isSessionProgram("sh"));
  EXPECT_FALSE(isSessionProgram(""));
}

}  // namespace
}  // namespace weather::web
