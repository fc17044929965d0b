// Runs a program to completion for the end-to-end tests: its output, its exit code, and a
// deadline after which it is killed, so a hung run fails instead of stalling the suite.
#pragma once
#include <string>
#include <vector>

namespace apptest {

struct ProcessResult {
  int exitCode = -1;      // -1 when killed or not started
  bool timedOut = false;
  std::string out;
  std::string err;
};

// With `closedStandardOutput` the program starts with its standard output closed, as
// `>&-` in a shell does; `out` then stays empty.
ProcessResult RunProcess(const std::vector<std::string>& argv, double timeoutSeconds = 120,
                         bool closedStandardOutput = false);

// The built lunder executable.
std::string LunderExe();

// A fresh, empty folder under the build tree for one test.
std::string FreshDir(const std::string& name);

// The whole file; empty when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace apptest
