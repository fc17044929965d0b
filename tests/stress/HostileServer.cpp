// HostileServer: each connection is served on its own thread; every wait is a bounded
// poll that also watches for the server stopping, so tests always tear down quickly.
#include "HostileServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lunder_stress {

namespace {

// Serves one scripted kind of HTTP answer on a loopback port and records the requests it reads.
// AcceptLoop hands each connection to a worker thread running Serve, which reads the request,
// stores it, wakes waiting tests, lets Answer act out mode_ and closes the socket. The mutex
// guards requests_ and open_, and changed_ signals both new requests and shutdown. Socket loops
// poll in 50 ms steps and recheck stopping_, which lets the destructor join the acceptor first and
// then the workers.
constexpr std::size_t kHugeBytes = 100u * 1024 * 1024;
constexpr std::size_t kMaxRequestBytes = 8u * 1024 * 1024;

// The announced length is separate from the body so that a reply can promise more than it carries,
// as when 1000 bytes are announced and 100 sent.
std::string Reply(std::string_view status, std::string_view body, std::size_t announced) {
  std::string out = "HTTP/1.1 ";
  out += status;
  out += "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: ";
  out += std::to_string(announced);
  out += "\r\n\r\n";
  out += body;
  return out;
}
std::string Reply(std::string_view status, std::string_view body) { return Reply(status, body, body.size()); }

}  // namespace

std::string_view HostileModeName(HostileMode mode) {
  switch (mode) {
    case HostileMode::Healthy: return "Healthy";
    case HostileMode::Silent: return "Silent";
    case HostileMode::Drip: return "Drip";
    case HostileMode::Huge: return "Huge";
    case HostileMode::NotJson: return "NotJson";
    case HostileMode::WrongKinds: return "WrongKinds";
    case HostileMode::ServerError: return "ServerError";
    case HostileMode::Reset: return "Reset";
    case HostileMode::CloseMidBody: return "CloseMidBody";
  }
  return "?";
}

std::string HostileServer::HealthyConfiguration() {
  return R"({"response":{"version":"1.0.0","download_url":"https://example.invalid/lunder","config_version":3,"ad_time":45}})";
}

HostileServer::HostileServer(HostileMode mode) : mode_(mode) {
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) throw std::runtime_error("socket failed");
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 64) != 0)
    throw std::runtime_error("bind/listen on 127.0.0.1 failed");
  socklen_t len = sizeof addr;
  // Binding to port 0 let the kernel pick a free port, so the real number has to be read back
  // before Url can use it.
  getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HostileServer::~HostileServer() {
  stopping_ = true;
  changed_.notify_all();
  // With the acceptor gone, no new worker or socket can be added, so the loops below see final
  // lists.
  acceptor_.join();
  {
    // Wake workers blocked in a send to a client that stopped reading.
    std::lock_guard lock(mutex_);
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  // Joined without mutex_, because each worker takes it at the end of Serve and would otherwise
  // deadlock here.
  for (auto& w : workers_) w.thread.join();
  close(listen_);
}

std::string HostileServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<HostileServer::Request> HostileServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HostileServer::RequestsTo(std::string_view path) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

bool HostileServer::WaitForRequests(std::string_view path, std::size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                  [&](const Request& r) { return r.path == path; })) >= n;
  });
}

bool HostileServer::Pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // The predicate ignores wake-ups caused by new requests, so the result is true only after the
  // full time has passed without a stop.
  return !changed_.wait_for(lock, d, [this] { return stopping_.load(); });
}

void HostileServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Joining under the lock works only for finished workers: done is set after Serve returns,
      // when the thread no longer needs mutex_. Joining a busy one here would deadlock.
      if (!it->done->load()) { ++it; continue; }
      it->thread.join();
      it = workers_.erase(it);
    }
    // Registered before the thread starts, so shutdown can reach the socket from the outset and
    // Serve finds it to remove.
    open_.push_back(fd);
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, fd, done] { Serve(fd); *done = true; }), done});
  }
}

void HostileServer::Serve(int fd) {
  Request request;
  if (ReadRequest(fd, request)) {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
    Answer(fd, request);
  }
  // Removal and close share one lock; otherwise the destructor could shut down a descriptor number
  // already closed and reused.
  std::lock_guard lock(mutex_);
  open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  close(fd);
}

bool HostileServer::ReadRequest(int fd, Request& out) {
  std::string data;
  std::size_t headerEnd = std::string::npos, wanted = 0;
  char buf[16384];
  while (!stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > kMaxRequestBytes) return false;
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      std::string head = data.substr(0, headerEnd);
      std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
      // The name is 15 characters long, and stoul skips the space after it: "content-length: 42"
      // gives 42. Without the header, wanted stays 0 and the request ends with its headers.
      if (auto at = head.find("content-length:"); at != std::string::npos)
        wanted = std::stoul(head.substr(at + 15));
      // Taken from data, not the lower-cased head, to keep the path's case. In "POST /a HTTP/1.1"
      // the spaces are at 4 and 7, giving "/a".
      const std::size_t sp1 = data.find(' '), sp2 = data.find(' ', sp1 + 1);
      out.path = data.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    if (data.size() >= headerEnd + 4 + wanted) {
      out.body = data.substr(headerEnd + 4, wanted);
      return true;
    }
  }
  return false;
}

bool HostileServer::SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    if (stopping_) return false;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    // A send may take only part of the data, so the rest goes round again. MSG_NOSIGNAL turns a
    // client's hang-up into an error return instead of a SIGPIPE that would end the test process.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void HostileServer::Answer(int fd, const Request& request) {
  const bool report = request.path.find("/reporter/") == 0;
  const std::string healthy = report ? "{}" : HealthyConfiguration();
  switch (mode_) {
    case HostileMode::Healthy:
      SendAll(fd, Reply("200 OK", healthy));
      break;
    case HostileMode::Silent:
      while (Pause(std::chrono::milliseconds(200))) {
      }
      break;
    case HostileMode::Drip: {
      const std::string whole = Reply("200 OK", healthy);
      // The pause follows each byte, so a reply of 200 bytes takes about 200 seconds unless the
      // client leaves or the server stops.
      for (char c : whole)
        if (!SendAll(fd, std::string_view(&c, 1)) || !Pause(std::chrono::seconds(1))) break;
      break;
    }
    case HostileMode::Huge: {
      if (!SendAll(fd, Reply("200 OK", "", kHugeBytes))) break;
      const std::string chunk(64 * 1024, ' ');
      // 100 MiB in 64 KiB chunks makes 1600 sends; a failed one ends the flood early.
      for (std::size_t sent = 0; sent < kHugeBytes; sent += chunk.size())
        if (!SendAll(fd, chunk)) break;
      break;
    }
    case HostileMode::NotJson:
      SendAll(fd, Reply("200 OK", "<html><body>Service Unavailable</body></html>"));
      break;
    case HostileMode::WrongKinds:
      SendAll(fd, Reply("200 OK", R"({"response":{"version":7,"config_version":"three","ad_time":[45]}})"));
      break;
    case HostileMode::ServerError:
      SendAll(fd, Reply("500 Internal Server Error", R"({"code":500,"message":"boom"})"));
      break;
    case HostileMode::Reset: {
      linger hard{1, 0};  // close() then sends RST instead of FIN
      // Only the option is set here; the reset itself happens when Serve closes the socket.
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      break;
    }
    case HostileMode::CloseMidBody:
      SendAll(fd, Reply("200 OK", std::string(100, '{'), 1000));
      break;
  }
}

}  // namespace lunder_stress
