// The real lunder-devserver program for the end-to-end runs to point the game at (the
// refusing port and the silent server are in the shared test support).
#pragma once
#include <sys/types.h>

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

}  // namespace apptest
