// The web device and a whole browser session over a socket pair, with the test as the page: the
// frames add up to the screens the scripted device shows for the same keys, typed-ahead keys are
// answered without drawing, a chart printed arrives as its paper copy, keys are kept by the
// terminal's bound and bell rule, malformed messages are refused, and the session ends when the
// page goes, when it stays idle, and when the menu is left.
#include "web/web_device.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

#include "app/web_session.h"
#include "menu/programs.h"
#include "shell/console.h"
#include "shell/scripted_device.h"
#include "web/browser_printer.h"

namespace weather {
namespace {

using namespace std::chrono_literals;
using wire::EndReason;
using wire::Kind;
using wire::PageScreen;

// The test's end of the channel, reading messages as the page would.
class Page {
 public:
  Page() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    page_ = fds[0];
    session_ = fds[1];
  }
  ~Page() {
    closePage();
    ::close(session_);
  }
  int sessionEnd() const { return session_; }
  void closePage() {
    if (page_ >= 0) ::close(page_);
    page_ = -1;
  }

  void send(std::string_view message) {
    ASSERT_EQ(::send(page_, message.data(), message.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(message.size()));
  }
  void type(std::string_view keys) {
    std::vector<Key> list;
    for (char ch : keys) list.emplace_back(1, ch);
    send(wire::encodeKeys(list));
  }

  // Reads the next message within `bound`, applying frames to the model; false when none came.
  bool next(std::chrono::milliseconds bound = 10s) {
    pollfd fd{page_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(bound.count())) <= 0) return false;
    const ssize_t length = ::recv(page_, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (length <= 0) return false;
    std::string buffer(static_cast<std::size_t>(length), '\0');
    const ssize_t count = ::recv(page_, buffer.data(), buffer.size(), 0);
    if (count <= 0) return false;
    buffer.resize(static_cast<std::size_t>(count));
    const auto message = wire::decodeSessionMessage(buffer, model);
    EXPECT_TRUE(message) << "a malformed message from the session";
    if (!message) return false;
    messages.push_back(*message);
    sizes.push_back(buffer.size());
    if (message->kind == Kind::frame) ++frames;
    return true;
  }
  // Reads messages until the model shows `screen`.
  ::testing::AssertionResult showsWithin(const Screen& screen) {
    const PageScreen wanted = wire::pageScreenOf(screen);
    while (!(model == wanted)) {
      if (!next()) return ::testing::AssertionFailure() << "the page never showed the screen";
    }
    return ::testing::AssertionSuccess();
  }
  // Reads messages until one of `kind` comes; null when none does.
  const wire::SessionMessage* until(Kind kind) {
    while (next()) {
      if (messages.back().kind == kind) return &messages.back();
    }
    return nullptr;
  }

  PageScreen model;
  std::vector<wire::SessionMessage> messages;
  std::vector<std::size_t> sizes;  // of each message, in order
  int frames = 0;

 private:
  int page_ = -1;
  int session_ = -1;
};

Settings sessionSettings() {
  Settings settings;
  settings.displayMode = DisplayMode::colour;
  settings.pauseStepMicroseconds = 0;
  return settings;
}

// The suite started at `program` on the scripted device, run through `keys`.
ScriptedDevice scriptedRun(std::string_view program, std::string_view keys) {
  ScriptedDevice device;
  device.type(keys);
  Console console(device, DisplayMode::colour);
  menu::runSuite(console, program);
  EXPECT_EQ(device.keysLeft(), 0u);
  return device;
}

// quickcast answered, handed over to the menu, and the menu left.
constexpr std::string_view kQuickcastKeys = "\rNny\r\x1bxa\rq";

struct SessionRun {
  std::string_view program;
  std::string_view keys;
};

class WebSessionRuns : public ::testing::TestWithParam<SessionRun> {};

// One key at a time, each sent once the page shows the screen the scripted device shows at that
// key wait: text cells with their colours, the cursor, and on galeplot's map the pixels.
TEST_P(WebSessionRuns, FramesAddUpToTheScriptedScreens) {
  const SessionRun run = GetParam();
  const std::vector<Screen> waits = scriptedRun(run.program, run.keys).keyWaitScreens();
  ASSERT_EQ(waits.size(), run.keys.size());
  if (run.program == "galeplot") {
    EXPECT_EQ(waits.back().mode(), ScreenMode::text);  // the menu, after the map
    EXPECT_EQ(waits[waits.size() - 2].mode(), ScreenMode::graphics);
  }
  Page page;
  auto session = std::async(std::launch::async, [&] {
    return runWebSession(page.sessionEnd(), run.program, sessionSettings());
  });
  ASSERT_TRUE(page.next());
  EXPECT_EQ(page.messages.front().kind, Kind::hello);
  for (std::size_t i = 0; i < waits.size(); ++i) {
    ASSERT_TRUE(page.showsWithin(waits[i])) << "key wait " << i;
    page.type(run.keys.substr(i, 1));
  }
  const auto* end = page.until(Kind::end);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->reason, EndReason::left);
  EXPECT_EQ(session.get(), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, WebSessionRuns,
                         ::testing::Values(SessionRun{"quickcast", kQuickcastKeys},
                                           SessionRun{"galeplot", "ANDREW\r-80\r25\r-70\r20\r3q"}));

TEST(WebSession, KeysTypedAheadAreAnsweredWithoutDrawing) {
  const ScriptedDevice scripted = scriptedRun("quickcast", kQuickcastKeys);
  // Every key is there before the session starts: no key wait draws, only pauses and the
  // presents before a hand-over do.
  std::vector<Screen> drawn;
  for (const auto& frame : scripted.frames()) {
    if (frame.wait != ScriptedDevice::Wait::key) drawn.push_back(frame.screen);
  }
  ASSERT_FALSE(drawn.empty());
  Page page;
  page.type(kQuickcastKeys);
  const int status = runWebSession(page.sessionEnd(), "quickcast", sessionSettings());
  EXPECT_EQ(status, 0);
  ASSERT_NE(page.until(Kind::end), nullptr);
  EXPECT_EQ(page.model, wire::pageScreenOf(drawn.back()));
  EXPECT_LE(page.frames, static_cast<int>(drawn.size()));
}

TEST(WebSession, APrintedChartArrivesAsItsPaperCopy) {
  std::ifstream file(std::string(CHARTS_TESTDATA) + "/coldchart.paper", std::ios::binary);
  std::stringstream paper;
  paper << file.rdbuf();
  ASSERT_FALSE(paper.str().empty());
  Page page;
  page.type("Pnq");
  EXPECT_EQ(runWebSession(page.sessionEnd(), "coldchart", sessionSettings()), 0);
  const auto* job = page.until(Kind::printJob);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->text, paper.str());
  int jobs = 1;
  while (page.next(100ms)) jobs += page.messages.back().kind == Kind::printJob ? 1 : 0;
  EXPECT_EQ(jobs, 1);
}

TEST(WebSession, EndsWhenThePageGoesAway) {
  Page page;
  auto session = std::async(std::launch::async, [&] {
    return runWebSession(page.sessionEnd(), "MENU", sessionSettings());
  });
  ASSERT_TRUE(page.until(Kind::frame));
  page.closePage();
  ASSERT_EQ(session.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(session.get(), 1);
}

// The server stops a session with SIGTERM: the session's wait answers it, tells the page and ends.
TEST(WebSession, AnEndingSignalEndsTheWaitAndThePageIsTold) {
  Page page;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(runWebSession(page.sessionEnd(), "MENU", sessionSettings()));
  ASSERT_NE(page.until(Kind::frame), nullptr);  // the menu waits for a key
  ::kill(child, SIGTERM);
  const auto* end = page.until(Kind::end);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->reason, EndReason::stopped);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(WebDevice, EndsAKeyWaitAfterTheIdleTimeAndSaysSo) {
  Page page;
  WebDevice device(page.sessionEnd(), WebSettings{.pauseStepMicroseconds = 0, .idle = 50ms});
  Screen screen;
  EXPECT_THROW(device.waitKey(screen), SessionIdle);
  const auto* end = page.until(Kind::end);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->reason, EndReason::idle);
  EXPECT_EQ(end->idleMinutes, 0);  // 50 ms are no whole minute

  // The page is told the idle time in minutes, as the server was given it.
  WebDevice hour(page.sessionEnd(), WebSettings{.pauseStepMicroseconds = 0, .idle = 90min});
  hour.end(EndReason::idle);
  const auto* said = page.until(Kind::end);
  ASSERT_NE(said, nullptr);
  EXPECT_EQ(said->idleMinutes, 90);
}

TEST(WebDevice, RefusesMalformedMessagesAndTakesTheGoodOnes) {
  Page page;
  WebDevice device(page.sessionEnd(), WebSettings{});
  page.send(std::string(1, '\x81'));  // no keys
  page.send(
      "\x81"
      "a" +
      std::string(1, '\0'));                   // a lone 0
  page.send(std::string("\x81\0\x85", 3));     // F11
  page.send("\x81" + std::string(2000, 'x'));  // over 1 KiB
  page.send(wire::encodeKeys({"k", specialKey(scan::f1 + 9)}));
  Screen screen;
  EXPECT_EQ(device.waitKey(screen), "k");
  EXPECT_EQ(device.waitKey(screen), specialKey(scan::f1 + 9));
  EXPECT_EQ(device.refusedMessages(), 4u);
}

TEST(WebDevice, KeepsKeysUpToTheBoundAndRingsOnceABurst) {
  Page page;
  WebDevice device(page.sessionEnd(), WebSettings{.pauseStepMicroseconds = 1000, .idle = {}});
  for (int i = 0; i < 5; ++i) page.type(std::string(1000, static_cast<char>('a' + i)));
  Screen screen;
  // A pause takes the keys typed meanwhile, and shows the screen first.
  device.pause(screen, 100);
  device.beep();  // a refused key of this burst rings no second bell
  device.present(screen);
  std::size_t kept = 0;
  for (Key key = device.pollKey(); !key.empty(); key = device.pollKey()) ++kept;
  EXPECT_EQ(kept, kMaxQueuedKeys);
  while (page.next(100ms)) {
  }
  int bells = 0;
  for (const auto& message : page.messages) bells += message.kind == Kind::bell ? 1 : 0;
  EXPECT_EQ(bells, 1);
}

TEST(WebDevice, SendsEverythingFirstThenOnlyChanges) {
  Page page;
  WebDevice device(page.sessionEnd(), WebSettings{});
  Screen screen;
  screen.setColour(14, 1);
  screen.printLine("FIRST");
  device.present(screen);
  ASSERT_TRUE(page.showsWithin(screen));
  device.present(screen);  // nothing changed: nothing is sent
  screen.putCell(1, 1, 'X');
  device.present(screen);
  ASSERT_TRUE(page.next());
  EXPECT_EQ(page.messages.back().kind, Kind::frame);
  EXPECT_EQ(page.model, wire::pageScreenOf(screen));
  EXPECT_FALSE(page.next(50ms));
  EXPECT_EQ(page.frames, 2);
}

TEST(WebDevice, MovesScrolledRowsInsteadOfSendingThemAgain) {
  Page page;
  WebDevice device(page.sessionEnd(), WebSettings{});
  Screen screen;
  for (int line = 1; line <= 24; ++line) {
    screen.printLine("LINE " + std::to_string(line) + " OF A SCREEN FULL OF TEXT");
  }
  device.present(screen);
  ASSERT_TRUE(page.showsWithin(screen));
  screen.printLine("ONE MORE");
  device.present(screen);
  ASSERT_TRUE(page.next());
  EXPECT_EQ(page.model, wire::pageScreenOf(screen));
  // The header, the new row 24 and the cursor: far less than 24 rows sent again.
  EXPECT_EQ(page.frames, 2);
  EXPECT_LT(page.sizes.back(), 40u);
}

TEST(BrowserPrinter, SendsEachJobWholeAndNoEmptyOnes) {
  Page page;
  BrowserPrinter printer(page.sessionEnd());
  printer.endJob();
  printer.line("\xb0 COLD");
  printer.line("");
  printer.endJob();
  ASSERT_TRUE(page.next());
  EXPECT_EQ(page.messages.back().kind, Kind::printJob);
  EXPECT_EQ(page.messages.back().text, "\xe2\x96\x91 COLD\n\n");
  EXPECT_FALSE(page.next(50ms));
  EXPECT_EQ(printer.jobsSent(), 1u);
}

// However small the system's default send buffer, a job far larger than any the suite prints goes
// as one message; one too large for any channel is the session's fault, not the page going away,
// and the page can still be told.
TEST(BrowserPrinter, SendsLargeJobsWholeAndSaysWhenOneCannotGo) {
  Page page;
  const int small = 4096;
  ASSERT_EQ(::setsockopt(page.sessionEnd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  WebDevice device(page.sessionEnd(), WebSettings{});
  BrowserPrinter printer(page.sessionEnd());
  const std::string line(79, '*');
  for (int i = 0; i < 2000; ++i) printer.line(line);  // 160,000 bytes
  printer.endJob();
  ASSERT_NE(page.until(Kind::printJob), nullptr);
  EXPECT_EQ(page.messages.back().text.size(), 160'000u);
  for (int i = 0; i < 20'000; ++i) printer.line(line);
  try {
    printer.endJob();
    ADD_FAILURE() << "a job of 1.6 MB went as one message";
  } catch (const ChannelGone&) {
    ADD_FAILURE() << "a job too large was taken for the page gone";
  } catch (const std::exception&) {
  }
  device.end(EndReason::error);
  const auto* end = page.until(Kind::end);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->reason, EndReason::error);
}

}  // namespace
}  // namespace weather
