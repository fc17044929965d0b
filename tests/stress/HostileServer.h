// HostileServer: a loopback HTTP server on raw sockets that misbehaves on purpose (never
// answers, drips, floods, garbles, fails, resets, hangs up mid-body) for the stress tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace lunder_stress {

enum class HostileMode {
  Healthy,       // 200 with a valid configuration record (reports get "{}")
  Silent,        // reads the request, then never answers
  Drip,          // a valid reply, one byte a second
  Huge,          // 200 announcing and sending 100 MB
  NotJson,       // 200 with a body that is not JSON
  WrongKinds,    // 200 with JSON whose values have the wrong kinds
  ServerError,   // 500
  Reset,         // reads the request, then resets the connection
  CloseMidBody,  // announces 1000 bytes, sends 100, hangs up
};

std::string_view HostileModeName(HostileMode mode);

class HostileServer {
 public:
  struct Request {
    std::string path;
    std::string body;  // raw form body
  };

  explicit HostileServer(HostileMode mode);
  ~HostileServer();
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;

  int port() const { return port_; }
  std::string Url(std::string_view path) const;
  std::vector<Request> Requests() const;
  std::size_t RequestsTo(std::string_view path) const;
  // True once `n` requests to `path` have been read; false after `limit`.
  bool WaitForRequests(std::string_view path, std::size_t n, std::chrono::milliseconds limit);

  // The body a healthy configuration reply carries.
  static std::string HealthyConfiguration();

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool ReadRequest(int fd, Request& out);
  void Answer(int fd, const Request& request);
  bool SendAll(int fd, std::string_view data);
  // Sleeps up to `d`; false when the server is stopping.
  bool Pause(std::chrono::milliseconds d);

  HostileMode mode_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Request> requests_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;  // finished ones are joined as new connections come
  std::vector<int> open_;  // client sockets still being served
};

}  // namespace lunder_stress
