/*
 * Runs small socket servers inside the test process. One records each POST under a lock, wakes
 * waiting tests, then answers; the port refuser binds without listening; the silent one polls its
 * sockets on its own thread until told to stop or out of time. Each binds in its constructor, so
 * the port is known before the test goes on.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lunder_test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Reads back the port the kernel chose for a bind to port 0, in host byte order; 0 means the
// lookup failed.
int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// LoopbackServer
// ---------------------------------------------------------------------------------------

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  server_.Post(".*", [this](const httplib::Request& q, httplib::Response& r) {
    {
      std::lock_guard lock(mutex_);
      // The params go in twice: fields starts as a copy and is filled from the body only when that
      // copy is empty.
      Received rec{q.path, q.body, q.get_header_value("Content-Type"), q.params, q.params};
      if (rec.fields.empty()) httplib::detail::parse_query_text(q.body, rec.fields);
      received_.push_back(std::move(rec));
    }
    // The lock is released by now, so a handler may call Requests() without deadlock. Recording
    // comes before the answer, so a client that holds its reply is already in the list.
    cv_.notify_all();
    if (handler_) handler_(q, r);
    else r.set_content("{}", "application/json");
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only works once the server runs.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

LoopbackServer::~LoopbackServer() {
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoopbackServer::Received> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool LoopbackServer::WaitForRequests(std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The predicate is checked before the first wait, so requests that came earlier count too.
  return cv_.wait_for(lock, limit, [&] { return received_.size() >= n; });
}

// ---------------------------------------------------------------------------------------
// RefusingPort
// ---------------------------------------------------------------------------------------

RefusingPort::RefusingPort(int port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // A server that has just stopped may leave connections in TIME_WAIT on its port.
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = Loopback(port);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  port_ = BoundPort(fd_);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) close(fd_);
}

// ---------------------------------------------------------------------------------------
// SilentServer
// ---------------------------------------------------------------------------------------

SilentServer::SilentServer(double lifetimeSeconds) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return;
  sockaddr_in a = Loopback(0);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 16) != 0) {
    close(listen_);
    // With no thread started, port() stays 0 and the destructor has nothing to join or close.
    listen_ = -1;
    return;
  }
  port_ = BoundPort(listen_);
  thread_ = std::thread([this, lifetimeSeconds] { Serve(lifetimeSeconds); });
}

SilentServer::~SilentServer() {
  stop_ = true;
  // Joined before the listening socket closes, as Serve still polls it; the 50 ms poll timeout
  // bounds how long an idle loop leaves stop_ unseen.
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) close(listen_);
}

void SilentServer::Serve(double lifetimeSeconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lifetimeSeconds));
  std::vector<int> clients;
  char buf[4096];
  while (!stop_ && Clock::now() < end) {
    // Rebuilt each round with the listener at index 0 and clients from 1, so a client accepted now
    // is first read next round.
    std::vector<pollfd> fds{{listen_, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 50) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        clients.push_back(c);
        ++accepted_;
      }
    }
    // Read and forget; a client that hangs up is closed, one that waits keeps waiting.
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      if (read(fds[i].fd, buf, sizeof buf) <= 0) {
        close(fds[i].fd);
        // Erasing from clients leaves fds, the list being walked, untouched.
        std::erase(clients, fds[i].fd);
      }
    }
  }
  for (int c : clients) close(c);
}

}  // namespace lunder_test
