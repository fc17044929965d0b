/// \file
/// ToolkitJson: the one place the toolkit reads and writes JSON (nlohmann ordered_json).
/// Records declare their fields once; the same list drives writing and reading.
///
///   struct Details {
///     std::optional<std::string> version;
///     int config_version = 0;
///     static constexpr auto Fields() {
///       return std::tuple{Ostrel::ToolkitLibrary::Field("version", &Details::version),
///                         Ostrel::ToolkitLibrary::Field("config_version", &Details::config_version)};
///     }
///   };
///   std::string text = ToolkitJson::ToJson(details);   // {"version":null,"config_version":0}
///   auto d = ToolkitJson::FromJson<Details>(text);
///
/// Writing: keys in Fields() order, every key present; absent values (empty optional, null
/// pointer) as null; doubles in their shortest round-trip form with ".0" when integral;
/// floats widened through their shortest text, so 11.4f is written 11.4.
/// Reading: each key goes to the field of the same name, else to one whose name matches
/// without regard to case; unknown keys are ignored; fields without a key keep their
/// defaults; a value of the wrong kind fails with JsonException.
/// Other kinds: bool, integers, floating point, std::string, std::optional, std::shared_ptr,
/// sequences (std::vector...), maps with text keys, enumerations (by their underlying number),
/// the JSON value itself, a specialisation of JsonAdapter<T>, and finally anything nlohmann
/// can convert (to_json / from_json found by argument-dependent lookup).
#pragma once
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <nlohmann/json.hpp>
#include "engine/Exception.h"
#include "ostrel/extensions/TextForm.h"

namespace Ostrel::ToolkitLibrary {

/// The JSON tree: nlohmann's, keeping keys in their order.
using Json = nlohmann::ordered_json;

/// A JSON text that cannot be parsed, or a value of the wrong kind for its field.
class JsonException : public engine::Exception {
 public:
  /// With the place in the text and what was wrong there.
  explicit JsonException(std::string message)
      : engine::Exception("JsonException", "Ostrel.ToolkitLibrary.JsonException", std::move(message)) {}
};

/// One stored field of a record: its key and the member it lives in.
template <class C, class M>
struct JsonField {
  /// The JSON key.
  std::string_view name;
  /// Where the value lives in the record.
  M C::*member;
};
/// One entry of a record's Fields(): its JSON key and its member.
template <class C, class M>
constexpr JsonField<C, M> Field(std::string_view name, M C::*member) { return {name, member}; }

/// Specialise for a kind that is neither a record nor built in (a date-time, say):
///   template <> struct JsonAdapter<Stamp> {
///     static void Write(Json& out, const Stamp& v);
///     static void Read(const Json& in, Stamp& v);   // throw JsonException on a wrong kind
///   };
template <class T>
struct JsonAdapter;

namespace detail {

template <class T>
concept HasJsonAdapter = requires(Json& out, const Json& in, const T& cv, T& v) {
  JsonAdapter<T>::Write(out, cv);
  JsonAdapter<T>::Read(in, v);
};
template <class T>
concept JsonRecord = requires { T::Fields(); };
template <class T>
concept OptionalLike = requires(T v) {
  typename T::value_type;
  v.has_value();
  v.reset();
} && std::is_same_v<T, std::optional<typename T::value_type>>;
template <class T>
struct IsSharedPtr : std::false_type {};
template <class U>
struct IsSharedPtr<std::shared_ptr<U>> : std::true_type {};
template <class T>
concept MapLike = requires(T m) {
  typename T::key_type;
  typename T::mapped_type;
  m.begin();
  m.end();
  m.emplace(std::declval<typename T::key_type>(), std::declval<typename T::mapped_type>());
};
template <class T>
concept SequenceLike = !MapLike<T> && !std::is_convertible_v<const T&, std::string_view> &&
                       requires(T s) {
                         typename T::value_type;
                         s.begin();
                         s.end();
                         s.clear();
                         s.push_back(std::declval<typename T::value_type>());
                       };

bool KeyEqualsIgnoreCase(std::string_view a, std::string_view b);
std::string DescribeKind(const Json& j);
[[noreturn]] void Fail(std::string_view path, std::string_view expected, const Json& got);
double WidenFloat(float f);

// The compact writer's pieces, appending to one text: a string as a JSON literal (escaped as
// nlohmann's dump escapes it, bad UTF-8 replaced by U+FFFD), a double in the toolkit's form,
// and a whole tree.
void AppendQuoted(std::string& out, std::string_view s);
void AppendNumber(std::string& out, double d);
void AppendTree(std::string& out, const Json& j);

template <class T>
void Write(Json& out, const T& v);
template <class T>
void Emit(std::string& out, const T& v);
template <class T>
void Read(const Json& in, T& v, const std::string& path);

template <class T>
void WriteRecord(Json& out, const T& v) {
  out = Json::object();
  std::apply([&](const auto&... f) { (Write(out[std::string(f.name)], v.*(f.member)), ...); }, T::Fields());
}

template <class T>
void ReadRecord(const Json& in, T& v, const std::string& path) {
  if (in.is_null()) { v = T{}; return; }
  if (!in.is_object()) Fail(path, "an object", in);
  constexpr auto fields = T::Fields();
  constexpr std::size_t n = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
  std::array<std::string_view, n> names{};
  std::size_t i = 0;
  std::apply([&](const auto&... f) { ((names[i++] = f.name), ...); }, fields);
  for (auto it = in.begin(); it != in.end(); ++it) {
    const std::string& key = it.key();
    std::size_t found = n;
    for (std::size_t k = 0; k < n && found == n; ++k)
      if (names[k] == key) found = k;
    for (std::size_t k = 0; k < n && found == n; ++k)
      if (KeyEqualsIgnoreCase(names[k], key)) found = k;
    if (found == n) continue;  // unknown keys are ignored
    std::size_t idx = 0;
    std::apply([&](const auto&... f) {
      ((idx++ == found ? Read(it.value(), v.*(f.member), path + "." + std::string(f.name)) : void()), ...);
    }, fields);
  }
}

template <class T>
void Write(Json& out, const T& v) {
  using D = std::remove_cvref_t<T>;
  if constexpr (HasJsonAdapter<D>) {
    JsonAdapter<D>::Write(out, v);
  } else if constexpr (std::is_same_v<D, Json>) {
    out = v;
  } else if constexpr (std::is_same_v<D, nlohmann::json>) {
    out = Json::parse(v.dump());
  } else if constexpr (std::is_same_v<D, bool>) {
    out = v;
  } else if constexpr (std::is_integral_v<D>) {
    out = v;
  } else if constexpr (std::is_same_v<D, float>) {
    out = WidenFloat(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    out = static_cast<double>(v);
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    if constexpr (std::is_pointer_v<D>) {
      if (v == nullptr) { out = nullptr; return; }
    }
    out = std::string(std::string_view(v));
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    out = nullptr;
  } else if constexpr (OptionalLike<D>) {
    if (v) Write(out, *v); else out = nullptr;
  } else if constexpr (IsSharedPtr<D>::value) {
    if (v) Write(out, *v); else out = nullptr;
  } else if constexpr (std::is_enum_v<D>) {
    out = static_cast<std::underlying_type_t<D>>(v);
  } else if constexpr (JsonRecord<D>) {
    WriteRecord(out, v);
  } else if constexpr (MapLike<D>) {
    out = Json::object();
    for (const auto& [k, val] : v) Write(out[TextOf(k)], val);
  } else if constexpr (SequenceLike<D>) {
    out = Json::array();
    for (const auto& e : v) { out.push_back(nullptr); Write(out.back(), e); }
  } else if constexpr (std::is_constructible_v<Json, const D&>) {
    out = Json(v);
  } else {
    static_assert(sizeof(D) == 0, "declare Fields() or specialise JsonAdapter for this type");
  }
}

// Records are written straight to text only when no two of their fields share a key: the
// tree would keep one of them, in the first one's place.
template <class T>
consteval bool FieldNamesDistinct() {
  constexpr auto fields = T::Fields();
  constexpr std::size_t n = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
  std::array<std::string_view, n> names{};
  std::size_t i = 0;
  std::apply([&](const auto&... f) { ((names[i++] = f.name), ...); }, fields);
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      if (names[a] == names[b]) return false;
  return true;
}
template <class T>
concept DistinctFieldRecord = JsonRecord<T> && FieldNamesDistinct<T>();

// Maps whose keys are distinct texts come out in their own order, as the tree would keep them.
template <class T>
concept UniqueTextKeyMap = MapLike<T> && std::is_same_v<typename T::key_type, std::string> &&
                           requires(T m, typename T::value_type e) { m.insert(e).second; };

// The same text Write's tree would give, without building the tree: records, optionals,
// pointers, lists and maps are written as they are walked; kinds whose text comes from a
// tree (adapters, JSON values, nlohmann's own conversions) still go through one.
template <class T>
void Emit(std::string& out, const T& v) {
  using D = std::remove_cvref_t<T>;
  if constexpr (HasJsonAdapter<D>) {
    Json j;
    JsonAdapter<D>::Write(j, v);
    AppendTree(out, j);
  } else if constexpr (std::is_same_v<D, Json>) {
    AppendTree(out, v);
  } else if constexpr (std::is_same_v<D, nlohmann::json>) {
    AppendTree(out, Json::parse(v.dump()));
  } else if constexpr (std::is_same_v<D, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<D>) {
    AppendTree(out, Json(v));
  } else if constexpr (std::is_same_v<D, float>) {
    AppendNumber(out, WidenFloat(v));
  } else if constexpr (std::is_floating_point_v<D>) {
    AppendNumber(out, static_cast<double>(v));
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    if constexpr (std::is_pointer_v<D>) {
      if (v == nullptr) { out += "null"; return; }
    }
    AppendQuoted(out, std::string_view(v));
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    out += "null";
  } else if constexpr (OptionalLike<D> || IsSharedPtr<D>::value) {
    if (v) Emit(out, *v); else out += "null";
  } else if constexpr (std::is_enum_v<D>) {
    Emit(out, static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (DistinctFieldRecord<D>) {
    out += '{';
    bool first = true;
    std::apply([&](const auto&... f) {
      ((out += first ? "" : ",", first = false, AppendQuoted(out, f.name), out += ':', Emit(out, v.*(f.member))), ...);
    }, D::Fields());
    out += '}';
  } else if constexpr (UniqueTextKeyMap<D>) {
    out += '{';
    bool first = true;
    for (const auto& [k, val] : v) {
      if (!first) out += ',';
      first = false;
      AppendQuoted(out, k);
      out += ':';
      Emit(out, val);
    }
    out += '}';
  } else if constexpr (SequenceLike<D>) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      Emit(out, e);
    }
    out += ']';
  } else {
    Json j;
    Write(j, v);
    AppendTree(out, j);
  }
}

template <class I>
void ReadInteger(const Json& in, I& v, const std::string& path) {
  if (in.is_number_unsigned()) {
    auto u = in.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) Fail(path, "an integer in range", in);
    v = static_cast<I>(u);
  } else if (in.is_number_integer()) {
    auto s = in.get<std::int64_t>();
    if (std::is_unsigned_v<I> && s < 0) Fail(path, "an integer in range", in);
    if constexpr (std::is_signed_v<I>) {
      if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
        Fail(path, "an integer in range", in);
    } else {
      if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
        Fail(path, "an integer in range", in);
    }
    v = static_cast<I>(s);
  } else if (in.is_number_float()) {
    double d = in.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d ||
        d < static_cast<double>(std::numeric_limits<I>::min()) ||
        d > static_cast<double>(std::numeric_limits<I>::max()))
      Fail(path, "an integer", in);
    v = static_cast<I>(d);
  } else {
    Fail(path, "an integer", in);
  }
}

template <class T>
void Read(const Json& in, T& v, const std::string& path) {
  using D = std::remove_cvref_t<T>;
  if constexpr (HasJsonAdapter<D>) {
    JsonAdapter<D>::Read(in, v);
  } else if constexpr (std::is_same_v<D, Json>) {
    v = in;
  } else if constexpr (std::is_same_v<D, nlohmann::json>) {
    v = nlohmann::json::parse(in.dump());
  } else if constexpr (std::is_same_v<D, bool>) {
    if (!in.is_boolean()) Fail(path, "a boolean", in);
    v = in.get<bool>();
  } else if constexpr (std::is_integral_v<D>) {
    ReadInteger(in, v, path);
  } else if constexpr (std::is_floating_point_v<D>) {
    if (!in.is_number()) Fail(path, "a number", in);
    v = static_cast<D>(in.get<double>());
  } else if constexpr (std::is_same_v<D, std::string>) {
    if (in.is_null()) { v.clear(); return; }
    if (!in.is_string()) Fail(path, "a text", in);
    v = in.get<std::string>();
  } else if constexpr (OptionalLike<D>) {
    if (in.is_null()) { v.reset(); return; }
    typename D::value_type inner{};
    Read(in, inner, path);
    v = std::move(inner);
  } else if constexpr (IsSharedPtr<D>::value) {
    if (in.is_null()) { v.reset(); return; }
    auto inner = std::make_shared<typename D::element_type>();
    Read(in, *inner, path);
    v = std::move(inner);
  } else if constexpr (std::is_enum_v<D>) {
    std::underlying_type_t<D> raw{};
    ReadInteger(in, raw, path);
    v = static_cast<D>(raw);
  } else if constexpr (JsonRecord<D>) {
    ReadRecord(in, v, path);
  } else if constexpr (MapLike<D>) {
    static_assert(std::is_same_v<typename D::key_type, std::string>, "maps are read with text keys");
    if (!in.is_object()) Fail(path, "an object", in);
    v.clear();
    for (auto it = in.begin(); it != in.end(); ++it) {
      typename D::mapped_type val{};
      Read(it.value(), val, path + "." + it.key());
      v.emplace(it.key(), std::move(val));
    }
  } else if constexpr (SequenceLike<D>) {
    if (!in.is_array()) Fail(path, "an array", in);
    v.clear();
    std::size_t i = 0;
    for (const auto& e : in) {
      typename D::value_type val{};
      Read(e, val, path + "[" + std::to_string(i++) + "]");
      v.push_back(std::move(val));
    }
  } else {
    try {
      v = in.template get<D>();
    } catch (const nlohmann::json::exception& e) {
      throw JsonException(path + ": " + e.what());
    }
  }
}

}  // namespace detail

/// The toolkit's JSON reading and writing (the rules are in this file's notes).
struct ToolkitJson {
  /// Serialises any supported value to compact JSON text.
  template <class T>
  static std::string ToJson(const T& jsonObject) {
    std::string out;
    detail::Emit(out, jsonObject);
    return out;
  }

  /// Parses into the generic JSON tree. Throws JsonException when the text is not JSON.
  static Json FromJson(std::string_view jsonString);

  /// Parses into a T. An empty or blank text gives a default T; so does "null" for a record,
  /// an optional or a pointer. Throws JsonException on malformed text or a wrong kind.
  template <class T>
  static T FromJson(std::string_view jsonString) {
    T out{};
    if (IsBlank(jsonString)) return out;
    detail::Read(FromJson(jsonString), out, "$");
    return out;
  }
  /// The same, with nullopt instead of an exception.
  template <class T>
  static std::optional<T> TryFromJson(std::string_view jsonString) {
    try {
      return FromJson<T>(jsonString);
    } catch (const JsonException&) {
      return std::nullopt;
    }
  }

  /// The JSON tree of a supported value.
  template <class T>
  static Json ToJsonValue(const T& value) {
    Json j;
    detail::Write(j, value);
    return j;
  }
  /// A T read from a JSON tree. Throws JsonException on a wrong kind.
  template <class T>
  static T FromJsonValue(const Json& value) {
    T out{};
    detail::Read(value, out, "$");
    return out;
  }
  /// Reads a JSON tree into an existing T, keeping the fields it has no key for.
  template <class T>
  static void FromJsonValue(const Json& value, T& into) { detail::Read(value, into, "$"); }

  /// Compact text of a JSON tree, with the toolkit's number forms (see the file banner).
  /// Text that is not valid UTF-8 has its bad bytes replaced rather than failing.
  static std::string ToJsonString(const Json& value);

 private:
  static bool IsBlank(std::string_view s);
};

namespace JSONParserExtensions {
/// ToolkitJson::ToJson of a map.
template <class K, class V, class C, class A>
std::string ToJSON(const std::map<K, V, C, A>& dictionary) { return ToolkitJson::ToJson(dictionary); }
/// ToolkitJson::ToJson of a list.
template <class V, class A>
std::string ToJSON(const std::vector<V, A>& list) { return ToolkitJson::ToJson(list); }
}  // namespace JSONParserExtensions

}  // namespace Ostrel::ToolkitLibrary
