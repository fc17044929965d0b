// Reads in blocks and stops one byte past the ceiling, so neither the size a file claims
// (devices and /proc claim 0) nor its real length decides how much memory is taken.
#include "engine/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace engine {

bool ReadInputFile(const std::string& path, std::string& text, std::string& why, std::size_t maxBytes) {
  text.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  char block[65536];
  for (;;) {
    const std::size_t want = std::min(sizeof block, maxBytes + 1 - text.size());
    const std::size_t n = std::fread(block, 1, want, f.get());
    text.append(block, n);
    if (text.size() > maxBytes) {
      text.clear();
      const bool mebibytes = maxBytes > 0 && maxBytes % (std::size_t{1} << 20) == 0;
      why = "larger than " + (mebibytes ? std::to_string(maxBytes >> 20) + " MiB" : std::to_string(maxBytes) + " bytes") +
            ", more than any real one";
      return false;
    }
    if (n < want) break;
  }
  if (std::ferror(f.get())) {
    why = std::strerror(errno);
    text.clear();
    return false;
  }
  return true;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

}  // namespace engine
