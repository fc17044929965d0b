// Text helpers of the report model's stack-trace parsers (internal to the library).
// Searches follow the reports' rule: a match at position 0 counts as no match.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Ostrel::ToolkitLibrary::reporting_detail {

inline constexpr std::size_t npos = std::string::npos;

inline std::size_t LastPos(std::string_view s, std::string_view what, std::size_t atOrBefore = npos) {
  std::size_t r = s.rfind(what, atOrBefore);
  return r == 0 ? npos : r;
}
inline std::size_t FirstPos(std::string_view s, std::string_view what) {
  std::size_t r = s.find(what);
  return r == 0 ? npos : r;
}

inline bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
inline std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

inline std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// A 32-bit signed decimal with an optional sign and blanks around it; nothing else.
inline std::optional<std::int32_t> ParseInt32(std::string_view s) {
  const std::string_view t = TrimView(s);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > std::int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace Ostrel::ToolkitLibrary::reporting_detail
