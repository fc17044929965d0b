// LogCapture: collects the platform log entries written while it lives, for tests that
// check what the toolkit logged (and that it logged nothing).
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

  LogCapture() {
    engine::Debug::SetQuiet(true);
    token_ = engine::Debug::logMessageReceived().Add(
        [this](const std::string& message, const std::string&, engine::LogType type) {
          std::lock_guard lock(mutex_);
          entries_.push_back({message, type});
        });
  }
  ~LogCapture() { engine::Debug::logMessageReceived().Remove(token_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<std::string> Messages(engine::LogType type) const {
    std::vector<std::string> out;
    for (const auto& e : Entries())
      if (e.type == type) out.push_back(e.message);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  engine::EventToken token_ = 0;
};

}  // namespace lunder_test
