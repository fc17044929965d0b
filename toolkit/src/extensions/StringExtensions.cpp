// Text helpers: containment, counter formatting and ordinals. Numbers use the English
// group and decimal marks (",", "."), the forms the game's texts are written for.
#include "ostrel/extensions/StringExtensions.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <locale>

namespace Ostrel::ToolkitLibrary::StringExtensions {

namespace {

const std::ctype<wchar_t>* WideCaseFacet() {
  // A UTF-8 locale knows the case of non-ASCII letters; the classic one only of ASCII.
  static const std::locale loc = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      try {
        return std::locale(name);
      } catch (const std::runtime_error&) {
      }
    }
    return std::locale::classic();
  }();
  return &std::use_facet<std::ctype<wchar_t>>(loc);
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is not valid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return len;
}

void EncodeUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  std::string out;
  std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && i % 3 == lead) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// The "0.##" form: at most two decimals, trailing zeros and point dropped. The digits are
// taken at 15 significant places and rounded half away from zero, so a quotient such as
// 1.005 (stored as 1.00499999...) shows as 1.01, the way it reads.
std::string UpToTwoDecimals(double q) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.14e", q);
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  int keep = exp + 3;  // digits from 10^exp down to 10^-2
  std::string kept;
  if (keep <= 0) {
    kept = (keep == 0 && digits[0] >= '5') ? "1" : "0";
  } else if (keep >= static_cast<int>(digits.size())) {
    kept = digits + std::string(static_cast<std::size_t>(keep) - digits.size(), '0');
  } else {
    kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
      int i = static_cast<int>(kept.size()) - 1;
      while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
      if (i < 0) kept.insert(kept.begin(), '1');
      else ++kept[static_cast<std::size_t>(i)];
    }
  }
  // kept is q x 100, rounded.
  while (kept.size() < 3) kept.insert(kept.begin(), '0');
  std::string whole = kept.substr(0, kept.size() - 2);
  std::string frac = kept.substr(kept.size() - 2);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? whole : whole + "." + frac;
}

std::string Formatted(std::int64_t value, bool smallFormatting) {
  if (!smallFormatting || value < 100000) return Grouped(value);
  double v = static_cast<double>(value);
  if (value >= 1000000000) return UpToTwoDecimals(v / 1e9) + "B";
  if (value >= 1000000) return UpToTwoDecimals(v / 1e6) + "M";
  return UpToTwoDecimals(v / 1e3) + "K";
}

}  // namespace

std::string ToLowerText(std::string_view text) {
  const auto* facet = WideCaseFacet();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeUtf8(text, i, cp);
    if (len == 0) {  // not UTF-8: keep the byte
      out += text[i++];
      continue;
    }
    if (cp < 0x80) {
      out += static_cast<char>(std::tolower(static_cast<int>(cp)));
    } else {
      EncodeUtf8(static_cast<char32_t>(facet->tolower(static_cast<wchar_t>(cp))), out);
    }
    i += len;
  }
  return out;
}

bool Contains(std::string_view str, std::string_view stringToCheck, bool ignoreCase) {
  if (ignoreCase) return str.find(stringToCheck) != std::string_view::npos;
  return ToLowerText(str).find(ToLowerText(stringToCheck)) != std::string::npos;
}

std::string FormattedNumber(std::int32_t value, bool smallFormatting) { return Formatted(value, smallFormatting); }
std::string FormattedNumber(std::int64_t value, bool smallFormatting) { return Formatted(value, smallFormatting); }

std::string AddOrdinal(std::int64_t value) {
  std::string number = std::to_string(value);
  if (value <= 0) return number;
  switch (value % 100) {
    case 11:
    case 12:
    case 13: return number + "th";
  }
  switch (value % 10) {
    case 1: return number + "st";
    case 2: return number + "nd";
    case 3: return number + "rd";
    default: return number + "th";
  }
}

}  // namespace Ostrel::ToolkitLibrary::StringExtensions
