// weather-web's command line: each option takes its value as the next word; numbers are whole,
// positive and bounded, so a slip is told at start and never becomes a server without a cap.
#include "web/server_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

namespace weather::web {
namespace {

// A whole number in [low, high], or nothing.
std::optional<unsigned> wholeNumber(std::string_view text, unsigned low, unsigned high) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// True when `text` is a numeric IPv4 or IPv6 address (no names: what is listened on is exact).
bool isAddress(const std::string& text) {
  unsigned char bytes[16];
  return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 ||
         ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// ADDR:PORT, with an IPv6 address in brackets ([::1]:8080).
bool readListen(std::string_view text, ServerOptions& options) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view address = text.substr(0, colon);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  } else if (address.find(':') != std::string_view::npos) {
    return false;
  }
  const auto port = wholeNumber(text.substr(colon + 1), 0, 65535);
  if (!port || !isAddress(std::string(address))) return false;
  options.listenAddress = std::string(address);
  options.listenPort = static_cast<unsigned short>(*port);
  return true;
}

// An Origin as browsers send it: scheme, "://", a host and an optional port, nothing after.
bool isOrigin(std::string_view text) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (text.starts_with(scheme)) {
      const std::string_view rest = text.substr(scheme.size());
      return !rest.empty() && rest.find_first_of("/?# ") == std::string_view::npos;
    }
  }
  return false;
}

}  // namespace

std::variant<ServerOptions, std::string> parseServerOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--public") {
      options.isPublic = true;
      continue;
    }
    const bool takesValue = name == "--listen" || name == "--max-sessions" ||
                            name == "--max-per-address" || name == "--idle-minutes" ||
                            name == "--origin" || name == "--session-program";
    if (!takesValue) return "unknown option: " + name;
    if (i + 1 == args.size()) return name + " needs a value";
    const std::string& value = args[++i];
    const auto bad = [&] { return "bad value for " + name + ": " + value; };
    if (name == "--listen") {
      if (!readListen(value, options)) return bad();
    } else if (name == "--origin") {
      if (!isOrigin(value)) return bad();
      options.origin = value;
    } else if (name == "--session-program") {
      if (value.empty()) return bad();
      options.sessionProgram = value;
    } else {
      const auto number = wholeNumber(value, 1, name == "--idle-minutes" ? 24 * 60 : 100000);
      if (!number) return bad();
      (name == "--max-sessions"      ? options.maxSessions
       : name == "--max-per-address" ? options.maxPerAddress
                                     : options.idleMinutes) = *number;
    }
  }
  return options;
}

}  // namespace weather::web
