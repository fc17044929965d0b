// Where the engine's trace lines go in a run of lunder: the --trace file (or standard output)
// and any watchers, such as a script's `until`. Thread-safe: any thread may emit.
#pragma once
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class TraceHub {
 public:
  TraceHub() = default;
  ~TraceHub();
  TraceHub(const TraceHub&) = delete;
  TraceHub& operator=(const TraceHub&) = delete;

  // "-" is standard output. Returns false with a reason when the file cannot be written.
  bool Open(const std::string& path, std::string& error);
  // True once a line could not be written (a full disk, a closed output): from then on the
  // file is left alone, the watchers still see every line, and Error() says why.
  bool Failed() const;
  std::string Error() const;
  void AddWatcher(std::function<void(const std::string& line)> watcher);

  // Becomes the engine's trace sink / stops being it (and flushes).
  void Install();
  void Uninstall();

  void Write(const std::string& line);
  void Flush();

 private:
  void FailLocked(int err);

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string name_;
  std::string error_;
  bool ownsFile_ = false;
  bool dirty_ = false;
  bool installed_ = false;
  std::vector<std::function<void(const std::string&)>> watchers_;
};

}  // namespace app
