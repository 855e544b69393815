// Bytes on the wire for the standard session (screens_bench's: the menu and all five programs,
// quickcast with six yeses, one skyjudge forecast, both charts on the screen, galeplot with two
// positions), sent to a browser page as web messages and to a terminal by the terminal renderer.
// The programs run in this process on a recording device that, like both devices, draws at every
// pause and present and at every key wait except one answered by a key sent with the last one
// taken; each frame is then rendered both ways. The page's messages are the hello (font and
// palette, once) and the frames; the terminal is xterm-256color at 80 x 25, described as it is
// before any reply comes. A third column shows the web messages as a WebSocket's
// permessage-deflate would carry them (one raw deflate stream kept across messages, each message
// ended by a sync flush whose last 4 bytes are left off), for a server that offers it.
//
//   web_bytes
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "menu/programs.h"
#include "shell/console.h"
#include "shell/program_flow.h"
#include "terminal/renderer.h"
#include "terminal/terminfo.h"
#include "web/deflate.h"
#include "web/wire.h"

namespace {

using weather::Key;
using weather::Screen;

// The keys of screens_bench's session script, each string one send: sent at once, or (`echoed`)
// one key at a time. Keep in step with sessionScript() in screens_bench.cpp.
struct Send {
  std::string keys;
  bool echoed = false;
  std::string part;  // non-empty: the session's part that starts with this send
};

Send at(std::string keys, std::string part = {}) {
  return Send{std::move(keys), false, std::move(part)};
}
Send echoed(std::string keys) {
  return Send{std::move(keys), true, {}};
}

std::vector<Send> sessionKeys() {
  return {at("5", "quickcast"),
          at("\r"),
          at("Y"),
          at("Y"),
          at("Y"),
          at("Y"),
          at("Y"),
          at("Y"),
          at("\r"),
          at("\r"),
          at("1", "skyjudge"),
          at(" "),
          at("7\r"),
          at("4\r"),
          at("1987\r"),
          at("7\r"),
          at("30.1\r"),
          at("1\r"),
          at("8\r"),
          at("50\r"),
          echoed("60"),
          at("\r"),
          at("q\r"),
          at("2", "coldchart"),
          at("S"),
          at("N"),
          at("3", "hotchart"),
          at("S"),
          at("N"),
          at("4", "galeplot"),
          at("ANDREW\r"),
          at("-80\r"),
          echoed("25"),
          at("\r"),
          at("-70\r"),
          echoed("20"),
          at("\r"),
          at("3"),
          at("q", "leaving")};
}

struct ScriptEnded {};

class RecordingDevice : public weather::Device {
 public:
  struct Frame {
    Screen screen;
    std::string part;
  };

  void send(const Send& send) {
    const std::size_t count = send.keys.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i == 0 || send.echoed) ++sends_;
      keys_.push_back({Key(1, send.keys[i]), sends_, i == 0 ? send.part : std::string()});
    }
  }
  const std::vector<Frame>& frames() const { return frames_; }

  Key pollKey() override {
    if (keys_.empty()) return {};
    Typed typed = std::move(keys_.front());
    keys_.pop_front();
    lastSend_ = typed.send;
    if (!typed.part.empty()) part_ = typed.part;
    return std::move(typed.key);
  }
  Key waitKey(const Screen& screen) override {
    const bool typedAhead = !keys_.empty() && keys_.front().send == lastSend_;
    if (!typedAhead) frames_.push_back({screen, part_});
    if (keys_.empty()) throw ScriptEnded{};
    return pollKey();
  }
  void pause(const Screen& screen, long) override { frames_.push_back({screen, part_}); }
  void present(const Screen& screen) override { frames_.push_back({screen, part_}); }
  void printerLine(std::string_view) override {}
  void beep() override {}

 private:
  struct Typed {
    Key key;
    int send;
    std::string part;
  };
  std::deque<Typed> keys_;
  int sends_ = 0;
  int lastSend_ = 0;
  std::string part_ = "menu";
  std::vector<Frame> frames_;
};

// The bytes of messages after permessage-deflate with the context kept between messages.
class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&stream_, weather::web::kDeflateLevel, Z_DEFLATED,
                     -weather::web::kDeflateWindowBits, weather::web::kDeflateMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("zlib would not start");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::size_t size(const std::string& message) {
    if (message.empty()) return 0;
    std::string out(message.size() + 64, '\0');
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(message.data()));
    stream_.avail_in = static_cast<uInt>(message.size());
    std::size_t total = 0;
    do {
      stream_.next_out = reinterpret_cast<Bytef*>(out.data());
      stream_.avail_out = static_cast<uInt>(out.size());
      deflate(&stream_, Z_SYNC_FLUSH);
      total += out.size() - stream_.avail_out;
    } while (stream_.avail_out == 0);
    return total - 4;  // the flush's 00 00 FF FF is not sent
  }

 private:
  z_stream stream_{};
};

struct Tally {
  std::size_t web = 0, deflated = 0, terminal = 0;
  int webFrames = 0, terminalFrames = 0;
};

}  // namespace

int main() {
  RecordingDevice device;
  for (const Send& send : sessionKeys()) device.send(send);
  weather::Console console(device, weather::DisplayMode::colour);
  try {
    weather::menu::runSuite(console, weather::kMenuName);
  } catch (const ScriptEnded&) {
    std::fprintf(stderr, "web_bytes: the session ran out of keys before it ended\n");
    return 1;
  }

  const weather::TerminalFacts facts{
      .environment = {.term = "xterm-256color"},
      .terminfo = weather::readTerminfo("xterm-256color", STDOUT_FILENO)};
  weather::Renderer renderer(weather::describeTerminal(facts, std::nullopt));
  weather::wire::PageScreen page;
  std::uint64_t scrollCount = 0, resetCount = 0;
  std::vector<std::string> order;
  std::map<std::string, Tally> parts;
  Tally total;
  Deflater deflater;
  total.web = weather::wire::encodeHello().size();
  total.deflated = deflater.size(weather::wire::encodeHello());
  const std::size_t helloDeflated = total.deflated;
  for (const auto& frame : device.frames()) {
    std::string bytes;
    renderer.render(frame.screen, bytes);
    // As the web device does: rows scrolled since the last frame are moved on the page.
    const std::uint64_t scrolled =
        frame.screen.resetCount() == resetCount ? frame.screen.scrollCount() - scrollCount : 0;
    scrollCount = frame.screen.scrollCount();
    resetCount = frame.screen.resetCount();
    const std::string message = weather::wire::encodeFrame(
        page, weather::wire::pageScreenOf(frame.screen),
        static_cast<int>(std::min<std::uint64_t>(scrolled, Screen::kScrollRows)));
    if (parts.find(frame.part) == parts.end()) order.push_back(frame.part);
    Tally& part = parts[frame.part];
    const std::size_t deflated = deflater.size(message);
    for (Tally* tally : {&part, &total}) {
      tally->deflated += deflated;
      tally->terminal += bytes.size();
      tally->web += message.size();
      tally->terminalFrames += bytes.empty() ? 0 : 1;
      tally->webFrames += message.empty() ? 0 : 1;
    }
  }

  std::printf("web_bytes: the standard session (screens_bench's keys), %zu frames shown\n",
              device.frames().size());
  std::printf("%-12s %10s %8s %10s %10s %8s %8s %9s\n", "part", "web", "frames", "deflated",
              "terminal", "frames", "web/term", "wire/term");
  auto row = [](const std::string& name, const Tally& tally) {
    const auto per = [&](std::size_t bytes) {
      return tally.terminal == 0 ? 0.0
                                 : static_cast<double>(bytes) / static_cast<double>(tally.terminal);
    };
    // What a browser receives is the deflated column: the server compresses every message.
    std::printf("%-12s %10zu %8d %10zu %10zu %8d %8.2f %9.2f\n", name.c_str(), tally.web,
                tally.webFrames, tally.deflated, tally.terminal, tally.terminalFrames,
                per(tally.web), per(tally.deflated));
  };
  for (const std::string& name : order) row(name, parts[name]);
  std::printf("%-12s %10zu %8s %10zu\n", "hello", weather::wire::encodeHello().size(), "",
              helloDeflated);
  row("session", total);
  return 0;
}
