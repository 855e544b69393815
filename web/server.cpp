// The server: a listener that only accepts; an HTTP connection that reads one request whole,
// under limits, and either answers it or decides the upgrade; a WebSocket session that relays
// between the page and its process; and the table of session processes, which ends and reaps
// them and holds the places they take under the caps. One thread runs it all.
#include "web/server.h"

#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <utility>  // before Asio, whose 1.74 headers use std::exchange without it
// clang-format off
#include <boost/asio.hpp>
// clang-format on
#include <algorithm>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "shell/program_flow.h"
#include "web/deflate.h"
#include "web/server_page.h"
#include "web/server_process.h"

namespace weather::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr auto kHandshakeTime = 10s;        // to send a request, or to finish a WebSocket handshake
constexpr std::size_t kHeaderLimit = 8192;  // a request's header, in bytes
constexpr std::size_t kMessageLimit = 1024;    // a message from the page, in bytes
constexpr std::size_t kPacketLimit = 4 << 20;  // a packet from a session; more is a broken session
constexpr auto kKillWait = 2s;                 // from SIGTERM to SIGKILL of a session's group
constexpr auto kCloseWait = 2s;       // for the page's side of a close handshake, once ours is sent
constexpr auto kAcceptPause = 100ms;  // between tries to accept while descriptors or memory lack

// An accept that failed for want of descriptors or memory, which only time can give back.
bool outOfResources(const beast::error_code& error) {
  if (error.category() != boost::system::system_category()) return false;
  const int code = error.value();
  return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

// Equal but for the case of ASCII letters, as scheme and host are compared.
bool sameText(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view text(beast::string_view view) {
  return {view.data(), view.size()};
}
beast::string_view view(std::string_view text) {
  return {text.data(), text.size()};
}

// The value of `key` in a request target's query ("a=1&b=2"), or nothing.
std::optional<std::string_view> queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const auto equals = pair.find('=');
    if (pair.substr(0, equals) == key) {
      return equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

}  // namespace

std::string newToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 15];
  }
  return token;
}

bool sameToken(std::string_view given, std::string_view expected) {
  unsigned difference = given.size() != expected.size() ? 1 : 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char mine = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= mine ^ static_cast<unsigned char>(expected[i]);
  }
  return difference == 0;
}

bool allowedOrigin(std::string_view origin, std::string_view host, const ServerOptions& options) {
  if (origin.empty()) return false;
  if (options.origin && sameText(origin, *options.origin)) return true;
  if (host.empty()) return false;
  const std::string hostText(host);
  return sameText(origin, "http://" + hostText) || sameText(origin, "https://" + hostText);
}

namespace {

class Server;

// Something the server ends when it is told to stop: an open connection.
class Connection {
 public:
  virtual ~Connection() = default;
  virtual void stop() = 0;
};

// A place under the caps, held for as long as its session's process lives.
class Place {
 public:
  Place(Server& server, std::string address);
  Place(Place&& other) noexcept
      : server_(std::exchange(other.server_, nullptr)), address_(std::move(other.address_)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  Place& operator=(Place&&) = delete;
  ~Place();

 private:
  Server* server_;
  std::string address_;
};

class Server {
 public:
  Server(asio::io_context& context, const ServerOptions& options)
      : context_(context),
        options_(options),
        token_(options.isPublic ? std::string() : newToken()),
        acceptor_(context),
        acceptPause_(context),
        endings_(context, SIGTERM, SIGINT),
        childEnded_(context, SIGCHLD) {}

  // Binds and listens; a refusal comes back as an exception with the reason.
  void listen() {
    const tcp::endpoint endpoint(asio::ip::make_address(options_.listenAddress),
                                 options_.listenPort);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
  }

  std::string address() const {
    const tcp::endpoint endpoint = acceptor_.local_endpoint();
    const std::string host = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]"
                                                        : endpoint.address().to_string();
    std::string text = "http://" + host + ":" + std::to_string(endpoint.port()) + "/";
    if (!options_.isPublic) text += "?token=" + token_;
    return text;
  }

  void start() {
    accept();
    waitForEnding();
    waitForChildren();
  }

  const ServerOptions& options() const { return options_; }
  const std::string& token() const { return token_; }
  asio::io_context& context() { return context_; }

  // Whether a session from `address` may open now.
  bool hasRoomFor(const std::string& address) const {
    if (open_ >= options_.maxSessions) return false;
    const auto found = perAddress_.find(address);
    return found == perAddress_.end() || found->second < options_.maxPerAddress;
  }

  void take(const std::string& address) {
    ++open_;
    ++perAddress_[address];
  }
  void give(const std::string& address) {
    --open_;
    if (--perAddress_[address] == 0) perAddress_.erase(address);
  }

  // Starts a session process for `program` holding `place`; nothing when it cannot be started.
  std::optional<SessionProcess> startSession(std::string_view program, Place place) {
    const std::string executable = options_.sessionProgram.value_or("/proc/self/exe");
    const auto process = startSessionProcess({.executable = executable,
                                              .program = std::string(program),
                                              .idleMinutes = options_.idleMinutes});
    if (process)
      children_.emplace(process->pid, Child{.place = std::move(place), .killTimer = nullptr});
    return process;
  }

  // Ends a session's process group: SIGTERM now, SIGKILL if it is still there after a while.
  // A process already reaped is not touched (its id may belong to another by now).
  void endSession(pid_t pid) {
    const auto found = children_.find(pid);
    if (found == children_.end() || found->second.killTimer) return;
    ::kill(-pid, SIGTERM);
    found->second.killTimer = std::make_unique<asio::steady_timer>(context_, kKillWait);
    found->second.killTimer->async_wait([this, pid](beast::error_code error) {
      if (!error && children_.contains(pid)) ::kill(-pid, SIGKILL);
    });
  }

  void add(const std::shared_ptr<Connection>& connection) {
    std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
    connections_.push_back(connection);
  }

  bool stopping() const { return stopping_; }

 private:
  struct Child {
    Place place;
    std::unique_ptr<asio::steady_timer> killTimer;
  };

  void accept();
  void waitForEnding() {
    endings_.async_wait([this](beast::error_code error, int) {
      if (error) return;
      stopping_ = true;
      acceptor_.close();
      acceptPause_.cancel();
      for (const auto& weak : connections_) {
        if (const auto connection = weak.lock()) connection->stop();
      }
      finishIfDone();
    });
  }
  void waitForChildren() {
    childEnded_.async_wait([this](beast::error_code error, int) {
      if (error) return;
      int status = 0;
      pid_t pid = 0;
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) children_.erase(pid);
      if (!finishIfDone()) waitForChildren();
    });
  }
  // Once stopping and no session process is left, lets the event loop run out of work.
  bool finishIfDone() {
    if (!stopping_ || !children_.empty()) return false;
    endings_.cancel();
    childEnded_.cancel();
    return true;
  }

  asio::io_context& context_;
  ServerOptions options_;
  std::string token_;
  tcp::acceptor acceptor_;
  asio::steady_timer acceptPause_;
  asio::signal_set endings_;
  asio::signal_set childEnded_;
  bool stopping_ = false;
  unsigned open_ = 0;
  std::map<std::string, unsigned> perAddress_;
  std::map<pid_t, Child> children_;  // after the counts, which its places give back to
  std::vector<std::weak_ptr<Connection>> connections_;
};

Place::Place(Server& server, std::string address) : server_(&server), address_(std::move(address)) {
  server.take(address_);
}

Place::~Place() {
  if (server_ != nullptr) server_->give(address_);
}

// A page's WebSocket and its session's process: each message one packet, each packet one
// message, one at a time each way (a side that does not read holds the other back). Either end
// closing ends both.
class WebSocketSession : public Connection, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(Server& server, beast::tcp_stream&& stream, SessionProcess process)
      : server_(server),
        socket_(std::move(stream)),
        channel_(server.context(), asio::generic::seq_packet_protocol(AF_UNIX, SOCK_SEQPACKET),
                 process.channel),
        pid_(process.pid),
        closeTimer_(server.context()) {}

  void accept(const http::request<http::empty_body>& request) {
    beast::get_lowest_layer(socket_).expires_never();
    websocket::stream_base::timeout timeout =
        websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeout.handshake_timeout = kHandshakeTime;
    socket_.set_option(timeout);
    socket_.read_message_max(kMessageLimit);  // counted after inflating: no small bomb gets in
    socket_.binary(true);
    // Compressed when the browser offers it (they all do), with a small window each way.
    websocket::permessage_deflate deflate;
    deflate.server_enable = true;
    deflate.server_max_window_bits = kDeflateWindowBits;
    deflate.client_max_window_bits = kDeflateWindowBits;
    deflate.compLevel = kDeflateLevel;
    deflate.memLevel = kDeflateMemLevel;
    socket_.set_option(deflate);
    socket_.async_accept(
        request, beast::bind_front_handler(&WebSocketSession::accepted, shared_from_this()));
  }

  void stop() override {
    endProcess();
    closeWith(websocket::close_code::going_away);
  }

 private:
  void accepted(beast::error_code error) {
    if (error) return end();
    readPage();
    readSession();
  }

  void readPage() {
    socket_.async_read(fromPage_,
                       beast::bind_front_handler(&WebSocketSession::pageSaid, shared_from_this()));
  }

  void pageSaid(beast::error_code error, std::size_t) {
    if (error) return end();
    // The page speaks in binary messages only; a text message is not the page.
    if (!socket_.got_binary()) {
      endProcess();
      return closeWith(websocket::close_code::unknown_data);
    }
    channel_.async_send(fromPage_.data(), 0,
                        [self = shared_from_this()](beast::error_code sent, std::size_t) {
                          self->fromPage_.consume(self->fromPage_.size());
                          if (sent) return self->sessionEnded();
                          self->readPage();
                        });
  }

  // A packet's length is learned first, so each is read whole into a buffer of its size. The
  // socket is tried first; the event loop is waited on only when it has nothing.
  void readSession() {
    const int fd = channel_.native_handle();
    const ssize_t length = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      channel_.async_wait(asio::socket_base::wait_read,
                          [self = shared_from_this()](beast::error_code error) {
                            if (error) return self->sessionEnded();
                            self->readSession();
                          });
      return;
    }
    if (length <= 0 || static_cast<std::size_t>(length) > kPacketLimit) return sessionEnded();
    toPage_.resize(static_cast<std::size_t>(length));
    if (::recv(fd, toPage_.data(), toPage_.size(), MSG_DONTWAIT) != length) return sessionEnded();
    writing_ = true;
    socket_.async_write(asio::buffer(toPage_),
                        [self = shared_from_this()](beast::error_code written, std::size_t) {
                          self->writing_ = false;
                          if (written) return self->end();
                          if (self->closeCode_) return self->close();
                          self->readSession();
                        });
  }

  // The session is over from its side (it left, crashed or broke the channel): the page is told.
  void sessionEnded() {
    endProcess();
    closeWith(websocket::close_code::normal);
  }

  // A close frame is sent once no message is being written; the connection ends after it.
  void closeWith(websocket::close_code code) {
    if (!closeCode_) closeCode_ = code;
    if (!writing_) close();
  }

  void close() {
    if (closing_ || ended_) return;
    closing_ = true;
    // A page that never answers the close frame is not waited for: it has been told.
    closeTimer_.expires_after(kCloseWait);
    closeTimer_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (!error) self->end();
    });
    socket_.async_close(*closeCode_,
                        [self = shared_from_this()](beast::error_code) { self->end(); });
  }

  // Closes the channel first (the session sees its page go), then ends the process group.
  void endProcess() {
    if (processEnded_) return;
    processEnded_ = true;
    beast::error_code ignored;
    channel_.close(ignored);
    server_.endSession(pid_);
  }

  void end() {
    endProcess();
    if (ended_) return;
    ended_ = true;
    closeTimer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(socket_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(socket_).close();
  }

  Server& server_;
  websocket::stream<beast::tcp_stream> socket_;
  asio::generic::seq_packet_protocol::socket channel_;
  pid_t pid_;
  beast::flat_buffer fromPage_;
  std::vector<char> toPage_;
  bool writing_ = false;
  bool closing_ = false;
  bool ended_ = false;
  bool processEnded_ = false;
  std::optional<websocket::close_code> closeCode_;
  asio::steady_timer closeTimer_;
};

// One HTTP connection until it upgrades or closes: each request read whole, its header under
// 8 KiB, within 10 s; the page's files answered, the upgrade checked and handed on.
class HttpConnection : public Connection, public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(Server& server, tcp::socket&& socket)
      : server_(server), stream_(std::move(socket)) {
    beast::error_code error;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(error);
    if (!error) peer_ = peer.address().to_string();
    // Every write is a whole response or a whole frame: held back for an acknowledgement, each
    // would wait out the peer's delayed ACK (40 ms a file as the page loads, again per frame).
    stream_.socket().set_option(tcp::no_delay(true), error);
  }

  void read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(0);
    stream_.expires_after(kHandshakeTime);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpConnection::received, shared_from_this()));
  }

  void stop() override {
    if (!upgraded_) stream_.close();
  }

 private:
  void received(beast::error_code error, std::size_t) {
    if (error == http::error::header_limit) {
      return answer(http::status::request_header_fields_too_large, false);
    }
    if (error || server_.stopping()) return stream_.close();
    const http::request<http::empty_body>& request = parser_->get();
    const std::string_view target = text(request.target());
    const auto mark = target.find('?');
    const std::string_view path = target.substr(0, mark);
    const std::string_view query =
        mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);
    if (request.method() != http::verb::get) {
      return answer(http::status::method_not_allowed, false);
    }
    if (path == "/session") return upgrade(request, query);
    const PageFile* file = findPageFile(path);
    if (file == nullptr) return answer(http::status::not_found, request.keep_alive());
    answer(http::status::ok, request.keep_alive(), file);
  }

  void upgrade(const http::request<http::empty_body>& request, std::string_view query) {
    if (!websocket::is_upgrade(request)) return answer(http::status::bad_request, false);
    if (!allowedOrigin(text(request[http::field::origin]), text(request[http::field::host]),
                       server_.options())) {
      return answer(http::status::forbidden, false);
    }
    if (!server_.options().isPublic) {
      const auto token = queryValue(query, "token");
      if (!token || !sameToken(*token, server_.token())) {
        return answer(http::status::forbidden, false);
      }
    }
    const std::string_view name = queryValue(query, "program").value_or("weather");
    if (!isSessionProgram(name)) return answer(http::status::not_found, false);
    if (peer_.empty() || !server_.hasRoomFor(peer_)) {
      return answer(http::status::service_unavailable, false);
    }
    const auto process =
        server_.startSession(name == "weather" ? kMenuName : name, Place(server_, peer_));
    if (!process) return answer(http::status::service_unavailable, false);
    const auto session = std::make_shared<WebSocketSession>(server_, std::move(stream_), *process);
    upgraded_ = true;
    server_.add(session);
    session->accept(request);
  }

  // Sends a response with the page's safety headers; `file` is its body, else the status's words.
  void answer(http::status status, bool keepAlive, const PageFile* file = nullptr) {
    auto& response = response_.emplace(status, 11);
    response.set("Content-Security-Policy", "default-src 'self'");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.set(http::field::cache_control, "no-store");
    response.set(http::field::content_type,
                 view(file != nullptr ? file->contentType : "text/plain; charset=utf-8"));
    response.body() = file != nullptr ? std::string(file->body)
                                      : std::string(http::obsolete_reason(status)) + "\n";
    response.keep_alive(keepAlive);
    response.prepare_payload();
    http::async_write(stream_, response,
                      [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                        if (error || !keepAlive) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return self->stream_.close();
                        }
                        self->read();
                      });
  }

  Server& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::string peer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  bool upgraded_ = false;  // the stream is the WebSocket session's now
};

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (stopping_) return;
    if (!error) {
      const auto connection = std::make_shared<HttpConnection>(*this, std::move(socket));
      add(connection);
      connection->read();
    } else if (outOfResources(error)) {
      // The connection stays queued and the listener stays readable, so trying again at once
      // would spin: it is tried again once a session or a connection may have given some back.
      acceptPause_.expires_after(kAcceptPause);
      acceptPause_.async_wait([this](beast::error_code waited) {
        if (!waited && !stopping_) accept();
      });
      return;
    }
    accept();
  });
}

// Each session holds two descriptors here (its page's connection and its channel), and each page
// being served one: the soft limit on open files, often 1024, is raised as far as the hard limit
// allows, so that the caps, not that limit, say how many sessions may open.
void raiseOpenFilesLimit() {
  rlimit bound{};
  if (::getrlimit(RLIMIT_NOFILE, &bound) != 0 || bound.rlim_cur >= bound.rlim_max) return;
  bound.rlim_cur = bound.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &bound);
}

}  // namespace

int runServer(const ServerOptions& options) {
  raiseOpenFilesLimit();
  asio::io_context context(1);
  Server server(context, options);
  try {
    server.listen();
  } catch (const boost::system::system_error& error) {
    std::fprintf(stderr, "weather-web: cannot listen on %s:%u: %s\n", options.listenAddress.c_str(),
                 options.listenPort, error.code().message().c_str());
    return 1;
  }
  std::printf("%s\n", server.address().c_str());
  std::fflush(stdout);
  server.start();
  context.run();
  return 0;
}

}  // namespace weather::web
