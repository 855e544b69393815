// The running server and its descriptors: started in a child of the test under a chosen open-files
// limit, spoken to over plain TCP (no session is started).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "web/server.h"

namespace weather::web {
namespace {

class RunningServer {
 public:
  // Starts runServer in a child whose open-files limit is `limit` (soft and hard as given).
  explicit RunningServer(rlimit limit) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ServerOptions options;
      options.listenPort = 0;
      ::_exit(runServer(options));
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // http://127.0.0.1:PORT/?token=...
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("no address: " + line);
    port_ = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
  }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;
  ~RunningServer() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  pid_t pid() const { return pid_; }

  // A new TCP connection to the server; -1 if it cannot be made. Reads time out after 10 s.
  int connect() const {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval timeout{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // User and system CPU time of the server so far, in clock ticks.
  long cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(in, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
    return std::stol(field.at(11)) + std::stol(field.at(12));
  }

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
};

// The first line of the answer to GET / on a new connection.
std::string statusLine(const RunningServer& server) {
  const int fd = server.connect();
  if (fd < 0) return "no connection";
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[512];
  ssize_t got = 0;
  while (answer.find("\r\n") == std::string::npos &&
         (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

TEST(ServerDescriptors, OutOfDescriptorsItWaitsWithoutSpinningAndServesOnceSomeAreFree) {
  // So few descriptors that the connections below use them all up: the rest wait in the queue.
  RunningServer server(rlimit{.rlim_cur = 24, .rlim_max = 24});
  // A connection that ends before its request, first: the sanitizers' check of a virtual call
  // opens a pipe the first time it meets a type, which a server out of descriptors could not.
  ::close(server.connect());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<int> held;
  for (int i = 0; i < 32; ++i) {
    const int fd = server.connect();
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A server that tries to accept again at once spends the whole second doing it (100 ticks);
  // one that waits between tries spends next to nothing.
  const long before = server.cpuTicks();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(server.cpuTicks() - before, 10);

  for (const int fd : held) ::close(fd);
  EXPECT_EQ(statusLine(server), "HTTP/1.1 200 OK");
}

TEST(ServerDescriptors, RaisesItsOpenFilesLimitToTheHardLimit) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_max <= 64) GTEST_SKIP() << "the hard limit is too low to tell";
  RunningServer server(rlimit{.rlim_cur = 64, .rlim_max = limit.rlim_max});
  std::ifstream in("/proc/" + std::to_string(server.pid()) + "/limits");
  std::string line;
  while (std::getline(in, line) && !line.starts_with("Max open files")) {
  }
  std::istringstream fields(line.substr(std::string_view("Max open files").size()));
  unsigned long long soft = 0;
  unsigned long long hard = 0;
  fields >> soft >> hard;
  EXPECT_EQ(hard, limit.rlim_max);
  EXPECT_EQ(soft, hard);
  EXPECT_EQ(statusLine(server), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace weather::web
