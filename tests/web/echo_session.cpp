// A stand-in session for the server's tests, started through --session-program in place of the
// suite: it first sends one packet describing how it was started (its ids, program, idle time,
// open descriptors, limits), then echoes every packet; "exit" ends it, as leaving the suite does,
// and "hold" and "stubborn" make it hang.
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kChannel = 3;

std::string openDescriptors() {
  std::string list;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return "?";
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    list += (list.empty() ? "" : ",") + std::string(entry->d_name);
  }
  ::closedir(folder);
  return list;
}

std::string limit(int resource) {
  rlimit bound{};
  ::getrlimit(resource, &bound);
  return bound.rlim_cur == RLIM_INFINITY ? "unlimited" : std::to_string(bound.rlim_cur);
}

std::string target(const char* path) {
  char buffer[256];
  const ssize_t n = ::readlink(path, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--session") return 2;
  const char* idle = std::getenv("WEATHER_IDLE_MINUTES");
  const std::string hello =
      "pid=" + std::to_string(::getpid()) + " pgid=" + std::to_string(::getpgid(0)) +
      " program=" + argv[2] + " idle=" + (idle != nullptr ? idle : "none") +
      " fds=" + openDescriptors() + " core=" + limit(RLIMIT_CORE) +
      " nofile=" + limit(RLIMIT_NOFILE) + " cpu=" + limit(RLIMIT_CPU) + " as=" + limit(RLIMIT_AS) +
      " stdin=" + target("/proc/self/fd/0") + " stdout=" + target("/proc/self/fd/1") +
      " stderr=" + target("/proc/self/fd/2");
  if (::send(kChannel, hello.data(), hello.size(), MSG_NOSIGNAL) < 0) return 1;
  std::vector<char> packet(64 * 1024);
  for (;;) {
    const ssize_t n = ::recv(kChannel, packet.data(), packet.size(), 0);
    if (n <= 0) return 0;
    const std::string_view text(packet.data(), static_cast<std::size_t>(n));
    if (text == "exit") return 0;
    // A session that hangs: it no longer reads its channel ("hold"), and may even ignore SIGTERM
    // ("stubborn"), so only the server's SIGKILL or the kernel's, when the server dies, ends it.
    if (text == "stubborn") ::signal(SIGTERM, SIG_IGN);
    if (text == "hold" || text == "stubborn") {
      for (;;) ::pause();
    }
    if (::send(kChannel, packet.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) < 0) return 1;
  }
}
