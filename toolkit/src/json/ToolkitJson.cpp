// ToolkitJson: parsing, error texts and the compact writer with the toolkit's number
// forms (shortest round-trip doubles, ".0" on integral ones).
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

void WriteNumber(double d, std::string& out) {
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

void WriteText(const std::string& s, std::string& out) {
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void WriteValue(const Json& j, std::string& out) {
  switch (j.type()) {
    case Json::value_t::null: out += "null"; break;
    case Json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(j.get<std::int64_t>()); break;
    case Json::value_t::number_unsigned: out += std::to_string(j.get<std::uint64_t>()); break;
    case Json::value_t::number_float: WriteNumber(j.get<double>(), out); break;
    case Json::value_t::string: WriteText(j.get_ref<const std::string&>(), out); break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : j) {
        if (!first) out += ',';
        first = false;
        WriteValue(e, out);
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
        WriteText(it.key(), out);
        out += ':';
        WriteValue(it.value(), out);
      }
      out += '}';
      break;
    }
    case Json::value_t::binary: out += j.dump(); break;
    case Json::value_t::discarded: break;
  }
}

}  // namespace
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
  detail::WriteValue(value, out);
  return out;
}

bool ToolkitJson::IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace Ostrel::ToolkitLibrary
