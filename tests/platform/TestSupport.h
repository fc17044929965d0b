// Shared fixtures of the platform tests: a fresh temporary folder per test, and captures
// of the trace and of log warnings.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Trace.h"

namespace platform_test {

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info ? info->test_suite_name() : "suite") + "-" + (info ? info->name() : "test");
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / ("lunder-platform-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Collects trace lines (parsed) while alive.
class TraceCapture {
 public:
  TraceCapture() {
    engine::Trace::SetSink([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(nlohmann::ordered_json::parse(line));
    });
  }
  ~TraceCapture() { engine::Trace::SetSink(nullptr); }
  std::vector<nlohmann::ordered_json> Events(const std::string& ev) const {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::ordered_json> out;
    for (auto& l : lines_)
      if (l.value("ev", "") == ev) out.push_back(l);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::ordered_json> lines_;
};

// Collects log entries of one type while alive.
class LogCapture {
 public:
  explicit LogCapture(engine::LogType type = engine::LogType::Warning) : type_(type) {
    engine::Debug::SetQuiet(true);
    token_ = engine::Debug::logMessageReceived().Add(
        [this](const std::string& message, const std::string&, engine::LogType t) {
          if (t != type_) return;
          std::lock_guard lock(mutex_);
          messages_.push_back(message);
        });
  }
  ~LogCapture() {
    engine::Debug::logMessageReceived().Remove(token_);
    engine::Debug::SetQuiet(false);
  }
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  engine::LogType type_;
  engine::EventToken token_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> messages_;
};

}  // namespace platform_test
