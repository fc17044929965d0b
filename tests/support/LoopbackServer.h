// Servers on 127.0.0.1 for tests that talk to the network: an HTTP server that keeps what
// it was sent and answers as the test says, a port that refuses every connection, and a
// server that accepts and never answers.
#pragma once
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lunder_test {

// A cpp-httplib server on a free loopback port, for tests that need to see exactly what was
// sent, or to answer in odd ways.
class LoopbackServer {
 public:
  struct Received {
    std::string path;
    std::string body;  // raw, as it came over the wire
    std::string contentType;
    httplib::Params params;  // as the server parsed them
    httplib::Params fields;  // the params, or else the body read as a form
  };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Without a handler every POST gets 200 and "{}".
  explicit LoopbackServer(Handler handler = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;

  std::vector<Received> Requests() const;
  // True once at least n requests have arrived; gives up after `limit`.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  Handler handler_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Received> received_;
};

// A loopback port that is bound but never listened on: every connection is refused, and
// nothing else can take the port while this object lives.
class RefusingPort {
 public:
  explicit RefusingPort(int port = 0);  // 0: any free port
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Accepts every connection, reads what comes and never writes a byte. Serves for at most
// `lifetimeSeconds`, so a test that forgets it cannot keep it running.
class SilentServer {
 public:
  explicit SilentServer(double lifetimeSeconds = 120);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  int Accepted() const { return accepted_.load(); }

 private:
  void Serve(double lifetimeSeconds);

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace lunder_test
