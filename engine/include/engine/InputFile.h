// Reading a file of outside input whole (a script, settings, a table of texts): never
// trusted to be small, so a runaway file or a device such as /dev/zero is refused at a
// ceiling instead of filling memory.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Far above any file the program reads, and far below what would hurt.
constexpr std::size_t kMaxInputFileBytes = std::size_t{16} << 20;

// Reads the whole of `path` into `text`. False with the reason in `why` (without the path,
// which the caller names in its own words) when the file cannot be opened or read, or holds
// more than `maxBytes`; at most maxBytes + 1 bytes are ever read.
bool ReadInputFile(const std::string& path, std::string& text, std::string& why,
                   std::size_t maxBytes = kMaxInputFileBytes);

// `text` without a leading UTF-8 byte-order mark, which some editors write.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace engine
