// Loopback servers for the end-to-end runs. The devserver's output goes to files, not
// pipes, so a chatty server can never block on a pipe nobody drains.
#include "Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

namespace apptest {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int BoundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DevServerProcess
// ---------------------------------------------------------------------------------------
DevServerProcess::DevServerProcess(const std::string& dir, const std::vector<std::string>& extraFlags)
    : outFile_(dir + "/devserver.out"), errFile_(dir + "/devserver.err"), reportsFile_(dir + "/reports.jsonl") {
#ifndef LUNDER_DEVSERVER_EXE
  problem_ = "lunder-devserver is not in this build";
#else
  std::vector<std::string> argv{LUNDER_DEVSERVER_EXE, "--port", "0", "--bind", "127.0.0.1", "--reports", reportsFile_};
  argv.insert(argv.end(), extraFlags.begin(), extraFlags.end());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) dup2(out, STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid_ < 0) {
    problem_ = "fork failed";
    return;
  }
  // Its first line names the port it bound.
  static const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    std::smatch m;
    const std::string out = ReadAll(outFile_);
    if (std::regex_search(out, m, listening)) {
      port_ = std::stoi(m[1].str());
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "lunder-devserver ended at start: " + ReadAll(errFile_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  problem_ = "lunder-devserver did not say where it listens within 10 s";
  Stop();
#endif
}

DevServerProcess::~DevServerProcess() { Stop(); }

std::string DevServerProcess::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string DevServerProcess::Output() const { return ReadAll(outFile_); }

bool DevServerProcess::Stop() {
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  return done == 0 ? false : WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    listen_ = -1;
    return;
  }
  port_ = BoundPort(listen_);
  thread_ = std::thread([this, lifetimeSeconds] { Serve(lifetimeSeconds); });
}

SilentServer::~SilentServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listen_ >= 0) close(listen_);
}

void SilentServer::Serve(double lifetimeSeconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(lifetimeSeconds));
  std::vector<int> clients;
  char buf[4096];
  while (!stop_ && Clock::now() < end) {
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
        std::erase(clients, fds[i].fd);
      }
    }
  }
  for (int c : clients) close(c);
}

}  // namespace apptest
