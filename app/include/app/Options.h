// lunder's command line: parses the flags into LaunchOptions, or says why it cannot.
// The only place that knows the parser library, so the rest of the app builds quickly.
#pragma once
#include <string>
#include "app/LaunchOptions.h"

namespace app {

struct ParsedCommandLine {
  LaunchOptions options;
  // Set when the program should stop right away: 0 after --help (text in `output`),
  // 2 for bad arguments (reason in `error`).
  int exitCode = -1;
  std::string output;
  std::string error;
  bool ShouldExit() const { return exitCode >= 0; }
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace app
