// lunder-devserver for the end-to-end runs. Its output goes to files, not pipes, so a
// chatty server can never block on a pipe nobody drains.
#include "DevServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "Process.h"

namespace apptest {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// ---------------------------------------------------------------------------------------
// DevServerProcess
// ---------------------------------------------------------------------------------------
DevServerProcess::DevServerProcess(const std::string& dir, const std::vector<std::string>& extraFlags)
    : outFile_(dir + "/devserver.out"), errFile_(dir + "/devserver.err"), reportsFile_(dir + "/reports.jsonl") {
#ifndef LUNDER_DEVSERVER_EXE
  problem_ = "lunder-devserver is not in this build";
#else
  // Port 0 asks for whichever port is free, so the number is known only once the server prints it;
  // the extra flags follow the fixed ones.
  std::vector<std::string> argv{LUNDER_DEVSERVER_EXE, "--port", "0", "--bind", "127.0.0.1", "--reports", reportsFile_};
  argv.insert(argv.end(), extraFlags.begin(), extraFlags.end());
  // These pointers borrow the strings in argv, so argv must not change after this point, and execv
  // needs the closing null. Building them before the fork leaves the child little to do.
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
    // Reached only when execv fails; _exit keeps the child from running the parent's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  if (pid_ < 0) {
    problem_ = "fork failed";
    return;
  }
  // Its first line names the port it bound.
  static const std::regex listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // Each pass rereads the whole file. The pattern needs the slash after the digits, so a
  // half-written port cannot match: "808" with no "/" yet means another pass.
  while (Clock::now() < deadline) {
    std::smatch m;
    const std::string out = ReadText(outFile_);
    if (std::regex_search(out, m, listening)) {
      port_ = std::stoi(m[1].str());
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so its number may be reused; -1 keeps Stop() from
      // signalling some other process.
      pid_ = -1;
      problem_ = "lunder-devserver ended at start: " + ReadText(errFile_);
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

std::string DevServerProcess::Output() const { return ReadText(outFile_); }

bool DevServerProcess::Stop() {
  // Covers a server that never started and one already stopped, so the destructor may follow an
  // explicit Stop().
  if (pid_ <= 0) return false;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so a blocking wait is enough here; it reaps the child and leaves
    // no zombie.
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  return done == 0 ? false : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace apptest
