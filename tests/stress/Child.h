// Child: a program started for a stress test, with its standard output read line by line
// through a pipe (standard error goes to a file), killed or awaited within a deadline.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace lunder_stress {

class Child {
 public:
  // Starts argv[0] with the given arguments; `stderrFile` receives its standard error.
  Child(const std::vector<std::string>& argv, const std::string& stderrFile,
        const std::vector<std::string>& extraEnv = {});
  ~Child();  // kills and reaps a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next whole line of standard output, or nullopt at end of output or at the deadline.
  std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point deadline);
  // Everything still to come until the output closes (or the deadline), as lines.
  std::vector<std::string> ReadRest(std::chrono::steady_clock::time_point deadline);

  void Kill(int signal);
  struct Status {
    bool exited = false;  // ended normally, with `code`
    int code = -1;
    int signal = 0;       // the signal that ended it, when not exited
    bool timedOut = false;
  };
  // Waits for the end; on the deadline kills with SIGKILL and reports timedOut.
  Status Wait(std::chrono::steady_clock::time_point deadline);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
  bool eof_ = false;
  bool reaped_ = false;
};

// Runs a program to the end with its output to files; kills it at the deadline.
struct RunResult {
  Child::Status status;
  double seconds = 0;  // wall time
  std::string out, err;
};
RunResult RunToEnd(const std::vector<std::string>& argv, const std::string& folder, double timeoutSeconds,
                   const std::vector<std::string>& extraEnv = {});

// A fresh, empty folder under the build tree for one test.
std::string FreshDir(const std::string& name);
std::string ReadFile(const std::string& path);

}  // namespace lunder_stress
