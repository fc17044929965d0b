// LogRecorder: keeps every platform log entry made while it lives, from any thread, so tests
// can check what the toolkit's services wrote (and that secrets were not among it).
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "engine/Debug.h"

namespace lunder_test {

class LogRecorder {
 public:
  struct Entry {
    std::string message;
    engine::LogType type;
  };
  LogRecorder() {
    token_ = engine::Debug::logMessageReceived().Add([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(mutex_);
      entries_.push_back({m, t});
    });
  }
  ~LogRecorder() { engine::Debug::logMessageReceived().Remove(token_); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  std::vector<Entry> All() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<Entry> Of(engine::LogType type) const {
    std::vector<Entry> out;
    for (auto& e : All())
      if (e.type == type) out.push_back(e);
    return out;
  }
  std::vector<std::string> Messages(engine::LogType type) const {
    std::vector<std::string> out;
    for (auto& e : Of(type)) out.push_back(e.message);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  engine::EventToken token_ = 0;
};

}  // namespace lunder_test
