// Many browser sessions on one machine: the real weather-web (found beside this executable) serves
// N quickcast sessions to a WebSocket client in this process, one connection a session, as a page
// would open them. Once every session has drawn its first frame (the display question), it prints
// the memory of the idle sessions (PSS, USS and RSS from smaps_rollup, the server apart) and the
// CPU ticks (utime + stime) the server and the sessions spend in 3 and 10 idle seconds; then some
// of the sessions type keys, each at a steady rate, and it prints the time from each key message
// written to its WebSocket to the next frame read back: the whole round trip through the server,
// the session and back, measured at the client on this machine (a bound on the server's share).
//
// The keys go round quickcast and the menu, each one answered with a frame: the display question,
// ENTER at the title, six answers, ENTER twice to the menu, 5 for quickcast again. The server runs
// with WEATHER_PAUSE_STEP_US=0, so that no key lands in a pause and is taken without a frame.
//
//   web_sessions [--sessions N] [--typing N] [--rate KEYS_PER_SECOND] [--seconds S] [--idle S]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before Asio, whose 1.74 headers use std::exchange without it
// clang-format off
#include <boost/asio.hpp>
// clang-format on
#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned char kFrame = 2;  // the first byte of a frame from the session
constexpr unsigned char kEnd = 5;    // ... of the session's last message
constexpr unsigned char kKeys = 0x81;
constexpr std::size_t kOpening = 16;  // connections being opened at once

struct Options {
  unsigned sessions = 1000;
  unsigned typing = 100;
  double rate = 10;  // keys a second, each typing session
  int seconds = 10;  // of typing
  int idle = 10;     // seconds idle; the first 3 (or fewer) are shown apart
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: web_sessions [--sessions N] [--typing N] [--rate KEYS_PER_SECOND] "
               "[--seconds S] [--idle S]\n");
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) usage();
    const std::string value = argv[++i];
    try {
      if (name == "--sessions") {
        options.sessions = static_cast<unsigned>(std::stoul(value));
      } else if (name == "--typing") {
        options.typing = static_cast<unsigned>(std::stoul(value));
      } else if (name == "--rate") {
        options.rate = std::stod(value);
      } else if (name == "--seconds") {
        options.seconds = std::stoi(value);
      } else if (name == "--idle") {
        options.idle = std::stoi(value);
      } else {
        usage();
      }
    } catch (const std::logic_error&) {
      usage();
    }
  }
  if (options.sessions == 0 || options.typing > options.sessions || options.rate <= 0 ||
      options.seconds <= 0 || options.idle <= 0) {
    usage();
  }
  return options;
}

// --- the processes, from /proc ----------------------------------------------------------------

struct Memory {
  long pssKiB = 0;
  long ussKiB = 0;  // private, clean and dirty
  long rssKiB = 0;
};

Memory memoryOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  Memory memory;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    long kib = 0;
    if (!(fields >> name >> kib)) continue;  // the first line names the range
    if (name == "Pss:") memory.pssKiB += kib;
    if (name == "Rss:") memory.rssKiB += kib;
    if (name == "Private_Clean:" || name == "Private_Dirty:") memory.ussKiB += kib;
  }
  return memory;
}

// The fields of /proc/PID/stat after the command's name; field 3 (the state) is at 0.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const auto paren = line.rfind(')');
  if (paren == std::string::npos) return {};
  std::istringstream rest(line.substr(paren + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// CPU spent so far: in clock ticks (utime + stime, as the kernel's accounting samples it) and in
// nanoseconds (the scheduler's own sum, exact).
struct Cpu {
  long ticks = 0;
  long long ns = 0;
};

Cpu cpuOf(pid_t pid) {
  Cpu cpu;
  const std::vector<std::string> fields = statFields(pid);
  if (fields.size() >= 13) cpu.ticks = std::stol(fields[11]) + std::stol(fields[12]);
  std::ifstream("/proc/" + std::to_string(pid) + "/schedstat") >> cpu.ns;
  return cpu;
}

// The server's children: its session processes.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const std::vector<std::string> fields = statFields(pid);
    if (fields.size() > 1 && std::stoi(fields[1]) == parent) children.push_back(pid);
  }
  return children;
}

// The CPU of the server and of every session at one moment.
struct CpuSnapshot {
  Cpu server;
  std::vector<Cpu> sessions;
};

CpuSnapshot cpuNow(pid_t server, const std::vector<pid_t>& sessions) {
  CpuSnapshot snapshot{.server = cpuOf(server), .sessions = {}};
  for (const pid_t pid : sessions) snapshot.sessions.push_back(cpuOf(pid));
  return snapshot;
}

// What the server and the sessions spent between two snapshots.
struct CpuSpent {
  Cpu server;
  Cpu sessions;
  long busiestSessionTicks = 0;
  unsigned sessionsThatRan = 0;  // sessions with any CPU time at all
};

CpuSpent spentBetween(const CpuSnapshot& before, const CpuSnapshot& after) {
  CpuSpent spent;
  spent.server = {.ticks = after.server.ticks - before.server.ticks,
                  .ns = after.server.ns - before.server.ns};
  for (std::size_t i = 0; i < before.sessions.size(); ++i) {
    const long ticks = after.sessions[i].ticks - before.sessions[i].ticks;
    const long long ns = after.sessions[i].ns - before.sessions[i].ns;
    spent.sessions.ticks += ticks;
    spent.sessions.ns += ns;
    spent.busiestSessionTicks = std::max(spent.busiestSessionTicks, ticks);
    if (ns > 0) ++spent.sessionsThatRan;
  }
  return spent;
}

double ms(long long ns) {
  return static_cast<double>(ns) / 1e6;
}

// --- the server --------------------------------------------------------------------------------

struct Server {
  pid_t pid = -1;
  unsigned short port = 0;
  std::string token;
};

// Starts weather-web beside this executable and reads the address it prints first.
Server startServer(unsigned sessions) {
  const std::filesystem::path executable =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "weather-web";
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("no pipe");
  const std::string cap = std::to_string(sessions);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("WEATHER_PAUSE_STEP_US", "0", 1);
    ::execl(executable.c_str(), "weather-web", "--listen", "127.0.0.1:0", "--max-sessions",
            cap.c_str(), "--max-per-address", cap.c_str(), static_cast<char*>(nullptr));
    std::perror(executable.c_str());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  // http://127.0.0.1:PORT/?token=TOKEN
  const auto colon = line.rfind(':');
  const auto slash = line.find('/', colon == std::string::npos ? 0 : colon);
  const auto equals = line.find("token=");
  if (colon == std::string::npos || slash == std::string::npos || equals == std::string::npos) {
    throw std::runtime_error("weather-web printed no address: \"" + line + "\"");
  }
  return Server{.pid = pid,
                .port = static_cast<unsigned short>(std::stoi(line.substr(colon + 1))),
                .token = line.substr(equals + 6)};
}

// Ends the server with SIGTERM, answering the close frames it sends meanwhile as a page would.
void stopServer(const Server& server, asio::io_context& context) {
  ::kill(server.pid, SIGTERM);
  int status = 0;
  while (::waitpid(server.pid, &status, WNOHANG) == 0) {
    context.restart();
    context.run_for(5ms);
  }
}

// --- the client --------------------------------------------------------------------------------

struct Latencies {
  std::vector<double> ms;   // key written to the first frame read after it
  unsigned heldBack = 0;    // keys not sent when due: the one before had no frame yet
  unsigned unanswered = 0;  // keys with no frame at all by the end
};

// What the pages have seen, together.
struct Tally {
  unsigned ready = 0;     // sessions that sent their first frame
  unsigned failed = 0;    // connections refused or broken, sessions that ended
  bool stopping = false;  // the server is being stopped: endings are expected
};

// One page: a WebSocket that reads every message and, when it types, sends a key on a schedule
// and waits for the frame that answers it.
class Page {
 public:
  Page(asio::io_context& context, const Server& server, Tally& tally)
      : server_(server), socket_(context), timer_(context), tally_(tally) {}

  void open(const tcp::endpoint& endpoint, std::function<void()> opened) {
    opened_ = std::move(opened);
    beast::get_lowest_layer(socket_).async_connect(endpoint, [this](beast::error_code error) {
      if (error) return fail("connect", error);
      const std::string host = "127.0.0.1:" + std::to_string(server_.port);
      // Offer compression as a browser does, so that the server holds what it holds for a page.
      websocket::permessage_deflate deflate;
      deflate.client_enable = true;
      socket_.set_option(deflate);
      socket_.set_option(
          websocket::stream_base::decorator([host](websocket::request_type& request) {
            request.set(beast::http::field::origin, "http://" + host);
          }));
      socket_.async_handshake(host, "/session?program=quickcast&token=" + server_.token,
                              [this](beast::error_code error) {
                                if (error) return fail("handshake", error);
                                socket_.binary(true);
                                read();
                              });
    });
  }

  // Types the keys of `first`, then those of `cycle` round and round, from `start`, one key
  // every `period` (a key whose time comes while the one before waits for its frame is held
  // back), until `until`.
  void type(std::vector<std::string> first, std::vector<std::string> cycle, Clock::time_point start,
            Clock::duration period, Clock::time_point until, Latencies& latencies) {
    script_ = std::move(first);
    cycle_ = std::move(cycle);
    next_ = start;
    period_ = period;
    until_ = until;
    latencies_ = &latencies;
    schedule();
  }

  unsigned framesRead() const { return frames_; }
  bool waiting() const { return sentAt_.has_value(); }

 private:
  void fail(const char* what, beast::error_code error) {
    if (!ended_ && !tally_.stopping) {
      std::fprintf(stderr, "web_sessions: %s: %s\n", what, error.message().c_str());
      ++tally_.failed;
    }
    ended_ = true;
    if (opened_) std::exchange(opened_, nullptr)();
  }

  void read() {
    socket_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
      if (error) return fail("read", error);
      const auto data = buffer_.cdata();
      const unsigned char kind =
          data.size() > 0 ? *static_cast<const unsigned char*>(data.data()) : 0;
      buffer_.consume(buffer_.size());
      if (kind == kFrame) {
        ++frames_;
        if (frames_ == 1) {
          ++tally_.ready;
          if (opened_) std::exchange(opened_, nullptr)();
        }
        if (sentAt_) {
          const std::chrono::duration<double, std::milli> took = Clock::now() - *sentAt_;
          latencies_->ms.push_back(took.count());
          sentAt_.reset();
        }
      } else if (kind == kEnd) {
        if (!ended_ && !tally_.stopping) {
          std::fprintf(stderr, "web_sessions: a session ended\n");
          ++tally_.failed;
        }
        ended_ = true;
      }
      read();
    });
  }

  void schedule() {
    if (next_ >= until_) return;
    timer_.expires_at(next_);
    timer_.async_wait([this](beast::error_code error) {
      if (error || ended_) return;
      next_ += period_;
      if (sentAt_) {
        ++latencies_->heldBack;
        return schedule();
      }
      std::string key;
      if (typed_ < script_.size()) {
        key = script_[typed_];
      } else {
        key = cycle_[(typed_ - script_.size()) % cycle_.size()];
      }
      ++typed_;
      message_ = std::string(1, static_cast<char>(kKeys)) + key;
      sentAt_ = Clock::now();
      socket_.async_write(asio::buffer(message_), [this](beast::error_code error, std::size_t) {
        if (error) fail("write", error);
      });
      schedule();
    });
  }

  const Server& server_;
  websocket::stream<beast::tcp_stream> socket_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  Tally& tally_;
  std::function<void()> opened_;
  unsigned frames_ = 0;
  bool ended_ = false;
  std::vector<std::string> script_;
  std::vector<std::string> cycle_;
  std::size_t typed_ = 0;
  Clock::time_point next_;
  Clock::duration period_{};
  Clock::time_point until_;
  Latencies* latencies_ = nullptr;
  std::optional<Clock::time_point> sentAt_;
  std::string message_;
};

// Raises this process's open-files limit to what N connections need; the server, started after,
// inherits it.
void raiseOpenFiles(unsigned sessions) {
  rlimit bound{};
  ::getrlimit(RLIMIT_NOFILE, &bound);
  const rlim_t wanted = 3 * static_cast<rlim_t>(sessions) + 64;
  if (bound.rlim_cur >= wanted) return;
  if (bound.rlim_max != RLIM_INFINITY && bound.rlim_max < wanted) {
    std::fprintf(stderr, "web_sessions: %u sessions need %llu open files; the limit is %llu\n",
                 sessions, static_cast<unsigned long long>(wanted),
                 static_cast<unsigned long long>(bound.rlim_max));
    std::exit(1);
  }
  bound.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &bound);
}

double percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

double mib(long kib) {
  return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  raiseOpenFiles(options.sessions);
  const Server server = startServer(options.sessions);
  const Memory serverAlone = memoryOf(server.pid);
  std::printf("weather-web %d on port %u; %u quickcast sessions, %u of them typing %.0f keys/s\n",
              server.pid, server.port, options.sessions, options.typing, options.rate);

  asio::io_context context(1);
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.port);
  Tally tally;
  std::vector<std::unique_ptr<Page>> pages;
  for (unsigned i = 0; i < options.sessions; ++i) {
    pages.push_back(std::make_unique<Page>(context, server, tally));
  }

  // Opens the pages a few at a time, each waiting for its first frame.
  const Clock::time_point openingFrom = Clock::now();
  std::size_t nextPage = 0;
  std::function<void()> openNext = [&] {
    if (nextPage < pages.size()) pages[nextPage++]->open(endpoint, openNext);
  };
  for (std::size_t i = 0; i < kOpening; ++i) openNext();
  while (tally.ready + tally.failed < options.sessions && context.run_one() > 0) {
  }
  const std::chrono::duration<double> opening = Clock::now() - openingFrom;
  if (tally.failed > 0) {
    std::fprintf(stderr, "web_sessions: %u of %u sessions did not open\n", tally.failed,
                 options.sessions);
    stopServer(server, context);
    return 1;
  }
  std::printf("%u sessions open, each with its first frame, in %.1f s\n", tally.ready,
              opening.count());

  const std::vector<pid_t> sessions = childrenOf(server.pid);
  Memory sessionMemory;
  for (const pid_t pid : sessions) {
    const Memory memory = memoryOf(pid);
    sessionMemory.pssKiB += memory.pssKiB;
    sessionMemory.ussKiB += memory.ussKiB;
    sessionMemory.rssKiB += memory.rssKiB;
  }
  const Memory serverMemory = memoryOf(server.pid);
  const double count = static_cast<double>(sessions.size());
  std::printf("\nmemory, idle (%zu session processes)\n", sessions.size());
  std::printf("  per session: PSS %.0f KiB, USS %.0f KiB, RSS %.0f KiB\n",
              static_cast<double>(sessionMemory.pssKiB) / count,
              static_cast<double>(sessionMemory.ussKiB) / count,
              static_cast<double>(sessionMemory.rssKiB) / count);
  std::printf("  all sessions: PSS %.1f MiB\n", mib(sessionMemory.pssKiB));
  std::printf(
      "  server: PSS %.1f MiB, USS %.1f MiB, RSS %.1f MiB (%.1f MiB PSS before any session)\n",
      mib(serverMemory.pssKiB), mib(serverMemory.ussKiB), mib(serverMemory.rssKiB),
      mib(serverAlone.pssKiB));
  std::printf("  server and sessions: PSS %.1f MiB, %.0f KiB a session\n",
              mib(serverMemory.pssKiB + sessionMemory.pssKiB),
              static_cast<double>(serverMemory.pssKiB + sessionMemory.pssKiB) / count);

  // Idle: nothing is sent; this process sleeps, so it reads nothing either.
  const unsigned framesBefore = [&] {
    unsigned frames = 0;
    for (const auto& page : pages) frames += page->framesRead();
    return frames;
  }();
  const int shortIdle = std::min(3, options.idle);
  const CpuSnapshot at0 = cpuNow(server.pid, sessions);
  std::this_thread::sleep_for(std::chrono::seconds(shortIdle));
  const CpuSnapshot atShort = cpuNow(server.pid, sessions);
  std::this_thread::sleep_for(std::chrono::seconds(options.idle - shortIdle));
  const CpuSnapshot atLong = cpuNow(server.pid, sessions);
  std::printf("\nCPU while idle (ticks of 1/%ld s; the scheduler's exact time in brackets)\n",
              ::sysconf(_SC_CLK_TCK));
  const auto show = [](int seconds, const CpuSpent& spent) {
    std::printf(
        "  %2d s: %ld ticks in all (%.3f ms); server %ld (%.3f ms), sessions %ld (%.3f ms); "
        "%u sessions ran\n",
        seconds, spent.server.ticks + spent.sessions.ticks, ms(spent.server.ns + spent.sessions.ns),
        spent.server.ticks, ms(spent.server.ns), spent.sessions.ticks, ms(spent.sessions.ns),
        spent.sessionsThatRan);
  };
  if (shortIdle < options.idle) show(shortIdle, spentBetween(at0, atShort));
  show(options.idle, spentBetween(at0, atLong));
  context.poll();
  unsigned framesAfter = 0;
  for (const auto& page : pages) framesAfter += page->framesRead();
  std::printf("  frames sent while idle: %u\n", framesAfter - framesBefore);

  // Typing: each typing page starts at its own offset within one period, so the keys are spread.
  if (options.typing > 0) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / options.rate));
    const Clock::time_point start = Clock::now() + 100ms;
    const Clock::time_point until = start + std::chrono::seconds(options.seconds);
    const std::vector<std::string> first{"C"};  // the display question: colour
    const std::vector<std::string> cycle{"\r", "Y", "Y", "Y", "Y", "Y", "Y", "\r", "\r", "5"};
    Latencies latencies;
    for (unsigned i = 0; i < options.typing; ++i) {
      pages[i]->type(first, cycle, start + period * i / options.typing, period, until, latencies);
    }
    const CpuSnapshot before = cpuNow(server.pid, sessions);
    context.run_until(until + 500ms);
    for (unsigned i = 0; i < options.typing; ++i) {
      if (pages[i]->waiting()) ++latencies.unanswered;
    }
    const CpuSpent busy = spentBetween(before, cpuNow(server.pid, sessions));
    std::sort(latencies.ms.begin(), latencies.ms.end());
    std::printf("\n%u sessions typing %.0f keys/s each for %d s: key written to frame read\n",
                options.typing, options.rate, options.seconds);
    std::printf("  keys answered %zu; held back (the key before unanswered) %u; unanswered %u\n",
                latencies.ms.size(), latencies.heldBack, latencies.unanswered);
    std::printf("  median %.2f ms, 90th %.2f ms, 99th %.2f ms, 99.9th %.2f ms, max %.2f ms\n",
                percentile(latencies.ms, 0.5), percentile(latencies.ms, 0.9),
                percentile(latencies.ms, 0.99), percentile(latencies.ms, 0.999),
                latencies.ms.empty() ? 0.0 : latencies.ms.back());
    std::printf("  CPU meanwhile: server %ld ticks (%.0f ms), sessions %ld ticks (%.0f ms)\n",
                busy.server.ticks, ms(busy.server.ns), busy.sessions.ticks, ms(busy.sessions.ns));
    tally.failed += latencies.unanswered;
  }

  tally.stopping = true;
  const Clock::time_point stopping = Clock::now();
  stopServer(server, context);
  const std::chrono::duration<double, std::milli> stopped = Clock::now() - stopping;
  // The session processes die with the server; the bench's own figures count only if none is left.
  const auto left = std::count_if(sessions.begin(), sessions.end(), [](pid_t pid) {
    const std::vector<std::string> fields = statFields(pid);
    return !fields.empty() && fields[0] != "Z";
  });
  std::printf("\nserver stopped (SIGTERM) in %.0f ms; session processes left: %ld\n",
              stopped.count(), static_cast<long>(left));
  return tally.failed == 0 && left == 0 ? 0 : 1;
}
