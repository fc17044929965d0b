// Shared pieces of the fuzz targets: a quiet log, a file view of the input for loaders that
// only read paths, and a check that stops the run with a message libFuzzer keeps.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Debug.h"

namespace lunder_fuzz {

// Property violations abort, so libFuzzer records the input like any other crash.
#define FUZZ_CHECK(cond, what)                                                     \
  do {                                                                             \
    if (!(cond)) {                                                                 \
      std::fprintf(stderr, "fuzz property failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
      std::abort();                                                                \
    }                                                                              \
  } while (0)

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Printing every entry would drown libFuzzer's own output and cost most of the time.
inline void QuietLog() { engine::Debug::SetQuiet(true); }

// One in-memory file, rewritten for each input; loaders open it by its /proc path.
class InputFile {
 public:
  InputFile() : fd_(memfd_create("lunder-fuzz-input", 0)) {
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& Write(std::string_view text) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      std::perror("memfd write");
      std::abort();
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

}  // namespace lunder_fuzz
