// ToolkitJson: parsing, error texts and the compact writer with the toolkit's number
// forms (shortest round-trip doubles, ".0" on integral ones). Strings are escaped here
// rather than by a dump of each one: the error reports write thousands of them.
#include "ostrel/json/ToolkitJson.h"
#include <cctype>

namespace Ostrel::ToolkitLibrary {

namespace detail {

bool KeyEqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string DescribeKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    // Kinds only, never values: the text may be a settings file holding keys.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a text";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

void Fail(std::string_view path, std::string_view expected, const Json& got) {
  throw JsonException("Error converting value at '" + std::string(path) + "': expected " + std::string(expected) +
                      ", got " + DescribeKind(got));
}

double WidenFloat(float f) {
  if (!std::isfinite(f)) return static_cast<double>(f);
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = 0;
  std::from_chars(buf, r.ptr, d);
  return d;
}

namespace {

// What each byte needs inside a JSON string: copied as it is, an escape, or the start (or
// stray part) of a UTF-8 sequence that has to be checked.
enum : unsigned char { kCopy, kEscape, kMultiByte };
constexpr std::array<unsigned char, 256> kByteKinds = [] {
  std::array<unsigned char, 256> kinds{};
  for (int c = 0; c < 256; ++c) kinds[c] = c < 0x20 || c == '"' || c == '\\' ? kEscape : c < 0x80 ? kCopy : kMultiByte;
  return kinds;
}();

void AppendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '\b': out += "\\b"; break;
    case '\t': out += "\\t"; break;
    case '\n': out += "\\n"; break;
    case '\f': out += "\\f"; break;
    case '\r': out += "\\r"; break;
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    default: {
      const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(u, sizeof u);
    }
  }
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 with `resume` set to where
// reading goes on: a bad lead byte is skipped, a sequence broken off is dropped up to the
// byte that broke it, which is read again on its own (nlohmann's replace rule).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, std::size_t& resume) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    resume = i + 1;
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= s.size()) {
      resume = s.size();
      return 0;
    }
    const auto c = static_cast<unsigned char>(s[i + k]);
    if (c < low || c > high) {
      resume = i + k;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) {
  out += '"';
  const char* p = s.data();
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t run = i;
    while (run < s.size() && kByteKinds[static_cast<unsigned char>(p[run])] == kCopy) ++run;
    out.append(p + i, run - i);
    i = run;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(p[i]);
    if (kByteKinds[c] == kEscape) {
      AppendEscape(out, c);
      ++i;
      continue;
    }
    std::size_t resume = 0;
    if (std::size_t n = Utf8Sequence(s, i, resume)) {
      out.append(p + i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i = resume;
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, double d) {
  if (!std::isfinite(d)) {  // JSON has no form for these
    out += "null";
    return;
  }
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

namespace {

template <class I>
void AppendInteger(std::string& out, I v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

}  // namespace

void AppendTree(std::string& out, const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: AppendInteger(out, j.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: AppendInteger(out, j.get<std::uint64_t>()); break;
    case Json::value_t::number_float: AppendNumber(out, j.get<double>()); break;
    case Json::value_t::string: AppendQuoted(out, j.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : j) {
        if (!first) out += ',';
        first = false;
        AppendTree(out, e);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        AppendQuoted(out, it.key());
        out += ':';
        AppendTree(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::binary: out += j.dump(); break;
    case Json::value_t::discarded: break;
  }
}

}  // namespace detail

Json ToolkitJson::FromJson(std::string_view jsonString) {
  // The parser's own messages end with the text it last read, which may be a key from a
  // settings file; the message keeps the position and the kind of fault only.
  try {
    return Json::parse(jsonString.begin(), jsonString.end());
  } catch (const nlohmann::json::parse_error& e) {
    std::string_view what = e.what();
    if (auto id = what.find("] "); id != std::string_view::npos) what.remove_prefix(id + 2);
    what = what.substr(0, what.find("; last read:"));
    throw JsonException("Malformed JSON: " + std::string(what));
  } catch (const nlohmann::json::out_of_range&) {
    throw JsonException("Malformed JSON: a number out of range");
  } catch (const nlohmann::json::exception&) {
    throw JsonException("Malformed JSON");
  }
}

std::string ToolkitJson::ToJsonString(const Json& value) {
  std::string out;
  detail::AppendTree(out, value);
  return out;
}

bool ToolkitJson::IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace Ostrel::ToolkitLibrary
