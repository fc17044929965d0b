// Child: fork and exec with a pipe for standard output; reads poll in short steps so every
// wait ends at its deadline.
#include "Child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// Runs a program with its standard output on a pipe and collects its lines and exit status under a
// deadline. The constructor forks; ReadLine moves pipe bytes into buffer_ and cuts lines from it,
// and ReadRest repeats that until nothing comes. Wait reaps the process and sets reaped_, after
// which Kill sends no more signals. RunToEnd chains these steps and reads the standard error file
// once the process is gone.
extern char** environ;

namespace lunder_stress {

namespace {

// Clamps the time left to 0..100 ms for poll: 250 ms left gives 100, a passed deadline gives 0. A
// negative value would make poll wait without end.
int MillisUntil(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, std::min<long long>(left.count(), 100)));
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::string& stderrFile,
             const std::vector<std::string>& extraEnv) {
  int fds[2];
  // Close-on-exec keeps these pipe ends out of other programs started later; a leaked write end
  // would hold back end of output here. The dup2 copy in the child does not carry the flag, so it
  // survives execve.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Everything the child needs is prepared before fork: only async-signal-safe calls after.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  for (const auto& e : extraEnv) envStore.push_back(e);
  std::vector<char*> env;
  for (auto& e : envStore) env.push_back(e.data());
  env.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  // The parent must drop its own write end, or read would never report end of output.
  close(fds[1]);
  if (err >= 0) close(err);
  out_ = fds[0];
}

Child::~Child() {
  if (!reaped_) {
    Kill(SIGKILL);
    Wait(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> Child::ReadLine(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The buffer is searched before the deadline is checked, so lines already received are still
    // handed out late. Text without a final newline stays in buffer_ and is not returned.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (eof_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, MillisUntil(deadline)) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      eof_ = true;
      continue;
    }
    buffer_.append(buf, static_cast<std::size_t>(n));
  }
}

std::vector<std::string> Child::ReadRest(std::chrono::steady_clock::time_point deadline) {
  std::vector<std::string> lines;
  while (auto line = ReadLine(deadline)) lines.push_back(*line);
  return lines;
}

void Child::Kill(int signal) {
  // Once reaped, the pid may belong to an unrelated process, so no signal may go to it.
  if (!reaped_ && pid_ > 0) kill(pid_, signal);
}

Child::Status Child::Wait(std::chrono::steady_clock::time_point deadline) {
  Status s;
  // A call after reaping has no status left to collect and returns the defaults: exited false,
  // code -1, signal 0.
  if (reaped_) return s;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) return s;
    if (std::chrono::steady_clock::now() >= deadline) {
      s.timedOut = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  reaped_ = true;
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

RunResult RunToEnd(const std::vector<std::string>& argv, const std::string& folder, double timeoutSeconds,
                   const std::vector<std::string>& extraEnv) {
  RunResult r;
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
  const std::string errFile = folder + "/stderr.txt";
  {
    Child child(argv, errFile, extraEnv);
    // Draining comes before waiting because a child blocked on a full pipe would never exit. Both
    // calls share one deadline.
    for (const auto& line : child.ReadRest(deadline)) r.out += line + "\n";
    r.status = child.Wait(deadline);
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.err = ReadFile(errFile);
  return r;
}

std::string FreshDir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(LUNDER_BINARY_DIR) / "tests" / "stress-runs" / (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace lunder_stress
