// LogCapture: every log entry written while it lives, from any thread, for tests that check
// what was logged (and that something, a secret say, was not). The console stays quiet
// while any capture lives.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/Debug.h"

namespace lunder_test {

class LogCapture {
 public:
  struct Entry {
    std::string message;
    engine::LogType type;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Stops listening; what was captured stays readable.
  void Stop();

  std::vector<Entry> Entries() const;
  std::vector<Entry> Of(engine::LogType type) const;
  std::vector<std::string> Messages(engine::LogType type) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  engine::EventToken token_ = 0;
  bool running_ = true;
};

}  // namespace lunder_test
