// Writes each trace line whole under one lock and hands it to the watchers.
// Flushing is left to the host's frame boundary: one write a frame, not one a line.
#include "app/TraceHub.h"

#include <cerrno>
#include <cstring>
#include "app/ShownText.h"
#include "engine/Trace.h"

namespace app {

TraceHub::~TraceHub() {
  // Takes the sink away and flushes while the file is still open, so this must come before the
  // close.
  Uninstall();
  if (ownsFile_ && file_) std::fclose(file_);
}

bool TraceHub::Open(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  if (path == "-") {
    file_ = stdout;
    // stdout is borrowed, so the destructor must not close it.
    ownsFile_ = false;
    name_ = "standard output";
    return true;
  }
  name_ = ShownText(path);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = "cannot write the trace to " + name_ + ": " + std::strerror(errno);
    return false;
  }
  file_ = f;
  ownsFile_ = true;
  return true;
}

bool TraceHub::Failed() const {
  std::lock_guard lock(mutex_);
  return !error_.empty();
}

std::string TraceHub::Error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// The caller holds mutex_. The first failure is kept, and once it is set Write and Flush leave the
// file alone.
void TraceHub::FailLocked(int err) {
  if (error_.empty()) error_ = "cannot write the trace to " + name_ + ": " + std::strerror(err);
}

void TraceHub::AddWatcher(std::function<void(const std::string&)> watcher) {
  std::lock_guard lock(mutex_);
  watchers_.push_back(std::move(watcher));
}

void TraceHub::Install() {
  if (installed_) return;
  installed_ = true;
  // The sink captures this hub, so it must be removed before the hub is destroyed.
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
  if (file_ && error_.empty()) {
    // Trailing newlines are dropped and one is put back: "a\n\n" has n go from 3 to 1, then is
    // written as "a\n".
    std::size_t n = line.size();
    while (n > 0 && line[n - 1] == '\n') --n;
    // Cleared so that an older errno is not reported; if the failure sets none, EIO stands in.
    errno = 0;
    if (std::fwrite(line.data(), 1, n, file_) != n || std::fputc('\n', file_) == EOF) FailLocked(errno ? errno : EIO);
    dirty_ = true;
  }
  // Watchers get the line as it came, even with no file open or after a write failed.
  for (auto& w : watchers_) w(line);
}

void TraceHub::Flush() {
  std::lock_guard lock(mutex_);
  if (file_ && dirty_ && error_.empty()) {
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) FailLocked(errno ? errno : EIO);
  }
  dirty_ = false;
}

}  // namespace app
