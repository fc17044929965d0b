// Text parsing behind the map reads: whole-text numbers and booleans, white space allowed
// around them, nothing else.
#include "ostrel/extensions/IDictionaryExtensions.h"
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace Ostrel::ToolkitLibrary::IDictionaryExtensions::detail {

// Turns text into optional values: each parser trims through TrimmedText first, then accepts the
// remainder only if all of it matches, so malformed text comes back as nullopt, not as an
// exception. Blank text gives nullopt too, and inner white space is kept, so "1 2" is no number.
std::optional<std::string> TrimmedText(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  if (b == e) return std::nullopt;
  return std::string(s.substr(b, e - b));
}

std::optional<bool> ParseBool(std::string_view s) {
  auto t = TrimmedText(s);
  if (!t) return std::nullopt;
  std::string lower;
  // The unsigned char cast matters: std::tolower is undefined for negative values other than EOF.
  for (char c : *t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

std::optional<std::int64_t> ParseInteger(std::string_view s) {
  auto t = TrimmedText(s);
  if (!t) return std::nullopt;
  std::string_view v = *t;
  // std::from_chars takes no leading plus, so one is dropped here: " +7 " gives 7.
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  std::int64_t out = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  // Overflow sets ec; leftover characters, as in "12a", leave p before the end.
  if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return out;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view s) {
  auto t = TrimmedText(s);
  if (!t) return std::nullopt;
  std::string_view v = *t;
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  std::uint64_t out = 0;
  // A minus sign fails here, since from_chars reads none for unsigned types.
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return out;
}

std::optional<double> ParseDouble(std::string_view s) {
  auto t = TrimmedText(s);
  if (!t) return std::nullopt;
  std::string_view v = *t;
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  double out = 0;
  auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || p != v.data() + v.size()) return std::nullopt;
  return out;
}

// So 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double d) { return std::nearbyint(d); }  // default rounding mode: ties to even

}  // namespace Ostrel::ToolkitLibrary::IDictionaryExtensions::detail
