/*
 * Collects log entries under a mutex by subscribing to the engine's message event, and counts live
 * captures so that the first silences the console and the last to stop lets it speak. Readers get
 * copies, and stopping twice does nothing.
 */
#include "LogCapture.h"

#include <atomic>

namespace lunder_test {
namespace {
// Captures nest (a fixture's and a test's own): the console speaks again after the last.
std::atomic<int> g_live{0};
}  // namespace

LogCapture::LogCapture() {
  if (g_live.fetch_add(1) == 0) engine::Debug::SetQuiet(true);
  token_ = engine::Debug::logMessageReceived().Add(
      [this](const std::string& message, const std::string&, engine::LogType type) {
        std::lock_guard lock(mutex_);
        entries_.push_back({message, type});
      });
}

LogCapture::~LogCapture() { Stop(); }

void LogCapture::Stop() {
  if (!running_) return;
  engine::Debug::logMessageReceived().Remove(token_);
  running_ = false;
  if (g_live.fetch_sub(1) == 1) engine::Debug::SetQuiet(false);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<LogCapture::Entry> LogCapture::Of(engine::LogType type) const {
  std::vector<Entry> out;
  // Entries() takes the non-recursive mutex and returns a copy, so this function must not lock it
  // as well.
  for (auto& e : Entries())
    if (e.type == type) out.push_back(e);
  return out;
}

std::vector<std::string> LogCapture::Messages(engine::LogType type) const {
  std::vector<std::string> out;
  for (auto& e : Of(type)) out.push_back(e.message);
  return out;
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace lunder_test
