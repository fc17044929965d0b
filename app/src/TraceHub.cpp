// Writes each trace line whole under one lock and hands it to the watchers.
// Flushing is left to the host's frame boundary: one write a frame, not one a line.
#include "app/TraceHub.h"

#include <cerrno>
#include <cstring>
#include "engine/Trace.h"

namespace app {

TraceHub::~TraceHub() {
  Uninstall();
  if (ownsFile_ && file_) std::fclose(file_);
}

bool TraceHub::Open(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  if (path == "-") {
    file_ = stdout;
    ownsFile_ = false;
    return true;
  }
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = "cannot write the trace to " + path + ": " + std::strerror(errno);
    return false;
  }
  file_ = f;
  ownsFile_ = true;
  return true;
}

void TraceHub::AddWatcher(std::function<void(const std::string&)> watcher) {
  std::lock_guard lock(mutex_);
  watchers_.push_back(std::move(watcher));
}

void TraceHub::Install() {
  if (installed_) return;
  installed_ = true;
  engine::Trace::SetSink([this](const std::string& line) { Write(line); });
}

void TraceHub::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  engine::Trace::SetSink({});
  Flush();
}

void TraceHub::Write(const std::string& line) {
  std::lock_guard lock(mutex_);
  if (file_) {
    std::size_t n = line.size();
    while (n > 0 && line[n - 1] == '\n') --n;
    std::fwrite(line.data(), 1, n, file_);
    std::fputc('\n', file_);
    dirty_ = true;
  }
  for (auto& w : watchers_) w(line);
}

void TraceHub::Flush() {
  std::lock_guard lock(mutex_);
  if (file_ && dirty_) std::fflush(file_);
  dirty_ = false;
}

}  // namespace app
