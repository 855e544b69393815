// Starting a session's process. Everything the child needs is built before fork(), so between
// fork() and exec the child only makes system calls; the child never touches the server's event
// loop, which is why it needs no io_context::notify_fork.
#include "web/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <vector>

extern char** environ;

namespace weather::web {
namespace {

// AddressSanitizer reserves terabytes of address space for its shadow memory, so a sanitized
// build cannot run under an address-space limit; the other limits hold there too.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr rlim_t kAddressSpace = 512ULL << 20;
constexpr rlim_t kCpuSeconds = 600;  // a session waits for keys; ten minutes of work is plenty
constexpr rlim_t kOpenFiles = 64;

constexpr int kChannelDescriptor = 3;
constexpr std::string_view kIdleVariable = "WEATHER_IDLE_MINUTES=";

// The session's environment: the server's (its WEATHER_* settings apply to sessions), with the
// idle time set.
std::vector<std::string> sessionEnvironment(unsigned idleMinutes) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(kIdleVariable)) variables.emplace_back(*entry);
  }
  variables.push_back(std::string(kIdleVariable) + std::to_string(idleMinutes));
  return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

void limit(int resource, rlim_t value) {
  const rlimit bound{.rlim_cur = value, .rlim_max = value};
  ::setrlimit(resource, &bound);
}

// In the child, after fork(): only system calls, then exec; any failure ends it with 127.
[[noreturn]] void becomeSession(pid_t server, int channel, const char* executable, char** argv,
                                char** envp) {
  // Dies with the server, even if the server is killed outright; a server already gone means the
  // signal was armed too late.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != server) ::_exit(127);
  ::setpgid(0, 0);
  // The server's handlers write to its event loop's pipe, which the child shares until exec: a
  // SIGTERM meant for the session would reach the server as its own. So signals stay blocked
  // from before fork() until every handler is back to the default.
  for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The channel goes to 3 by way of a high descriptor, so /dev/null cannot land on it.
  const int high = ::fcntl(channel, F_DUPFD, 10);
  const int null = ::open("/dev/null", O_RDWR);
  if (high < 0 || null < 0) ::_exit(127);
  for (int standard = 0; standard < 3; ++standard) {
    if (::dup2(null, standard) < 0) ::_exit(127);
  }
  if (::dup2(high, kChannelDescriptor) < 0) ::_exit(127);
  ::close_range(kChannelDescriptor + 1, ~0U, 0);
  // The limits come last: the server's descriptors, numbered past the open-files limit, had to
  // be moved and closed first.
  if (!kSanitized) limit(RLIMIT_AS, kAddressSpace);
  limit(RLIMIT_CPU, kCpuSeconds);
  limit(RLIMIT_NOFILE, kOpenFiles);
  limit(RLIMIT_CORE, 0);
  ::execve(executable, argv, envp);
  ::_exit(127);
}

}  // namespace

std::optional<SessionProcess> startSessionProcess(const SessionCommand& command) {
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    return std::nullopt;
  }
  std::vector<std::string> arguments{command.executable, "--session", command.program};
  std::vector<std::string> environment = sessionEnvironment(command.idleMinutes);
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  const pid_t server = ::getpid();
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) {
    becomeSession(server, ends[1], command.executable.c_str(), argv.data(), envp.data());
  }
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    errno = error;
    return std::nullopt;
  }
  // Also here, so that the group exists for kill() whichever process runs first.
  ::setpgid(pid, pid);
  return SessionProcess{.pid = pid, .channel = ends[0]};
}

}  // namespace weather::web
