// lunder's log, kept the way a desktop program keeps it: every entry, stack traces
// included, goes to lunder.log in the data folder (the previous run's log kept as
// lunder.log.1), and the terminal shows only warnings and errors, one line each, with
// their stack traces under --verbose. The trace's log events do not change.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include "engine/Debug.h"

namespace app {

constexpr const char* kLogFileName = "lunder.log";
// A run that logs an error every frame must not fill the disk: past this size the file
// says so once and takes no more entries (the terminal still shows them).
constexpr std::size_t kMaxLogFileBytes = 16u << 20;

class DesktopLog {
 public:
  struct Rules {
    bool terminal = true;  // false: nothing on the terminal (the trace is on standard output)
    bool verbose = false;  // stack traces on the terminal too
  };

  DesktopLog();
  ~DesktopLog();  // stops taking entries
  DesktopLog(const DesktopLog&) = delete;
  DesktopLog& operator=(const DesktopLog&) = delete;

  // Keeps the last run's log as lunder.log.1 and starts a new lunder.log in `dataDir`.
  // False, with the reason, when it cannot be written; the terminal rules still apply then.
  bool Open(const std::string& dataDir, std::string& error, std::size_t maxBytes = kMaxLogFileBytes);
  // From now on every log entry goes through these rules instead of the engine's printing.
  void Install(Rules rules);

  const std::string& path() const;

  // What one entry shows on the terminal, line breaks included; empty for nothing.
  // `logPath` is named where the full text of an entry is only in the file.
  static std::string TerminalText(engine::LogType type, const std::string& message, const std::string& stack,
                                  const Rules& rules, const std::string& logPath);
  // One entry as the file holds it: a UTC time stamp, the type, the message, and the stack
  // trace indented under it.
  static std::string FileText(const std::string& timestamp, engine::LogType type, const std::string& message,
                              const std::string& stack);

 private:
  struct State;
  std::shared_ptr<State> state_;
  bool installed_ = false;
};

}  // namespace app
