// Outside text (an argument, a word of a script) as a message shows it: whole when short,
// otherwise its start and its length, so one bad argument cannot flood a terminal or a log.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace app {

constexpr std::size_t kShownTextBytes = 80;

inline std::string ShownText(std::string_view text, std::size_t keep = kShownTextBytes) {
  if (text.size() <= keep) return std::string(text);
  // Never cut inside a UTF-8 sequence.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  return std::string(text.substr(0, keep)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace app
