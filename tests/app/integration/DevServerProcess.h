// The servers the end-to-end runs point the game at: the real lunder-devserver program, a
// port that refuses every connection, and a server that accepts and never answers.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

// lunder-devserver started on a free loopback port, its output kept in files of `dir`.
class DevServerProcess {
 public:
  // Extra flags go after --port/--bind/--reports (e.g. {"--config", file}).
  DevServerProcess(const std::string& dir, const std::vector<std::string>& extraFlags = {});
  ~DevServerProcess();  // stops it when still running
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;

  // 0 when it did not start; then Problem() says why.
  int port() const { return port_; }
  const std::string& Problem() const { return problem_; }
  std::string Url(const std::string& path) const;
  const std::string& ReportsFile() const { return reportsFile_; }
  // What it printed so far (one line per request).
  std::string Output() const;

  // SIGTERM, then waits (SIGKILL after 5 s). True when it ended by itself with code 0.
  bool Stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::string outFile_, errFile_, reportsFile_, problem_;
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

}  // namespace apptest
