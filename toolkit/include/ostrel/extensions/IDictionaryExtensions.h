/// \file
/// Map helpers: add a key only when it is new, and read a value converted to the kind the
/// caller wants, with a default for anything missing or unconvertible. Values may be held
/// loosely (std::any, a JSON value) as settings and event parameters often are.
#pragma once
#include <any>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <nlohmann/json.hpp>
#include "ostrel/extensions/TextForm.h"

namespace Ostrel::ToolkitLibrary::IDictionaryExtensions {

/// Adds (key, value) unless the key is there already; true either way (unlike the list form).
template <class M, class K, class V>
bool AddIfNew(M& sourceDictionary, K&& key, V&& value) {
  if (sourceDictionary.find(key) == sourceDictionary.end())
    sourceDictionary.emplace(std::forward<K>(key), std::forward<V>(value));
  return true;
}

namespace detail {

std::optional<std::string> TrimmedText(std::string_view s);
std::optional<bool> ParseBool(std::string_view s);
std::optional<double> ParseDouble(std::string_view s);
std::optional<std::int64_t> ParseInteger(std::string_view s);
std::optional<std::uint64_t> ParseUnsigned(std::string_view s);
/// Whole number nearest to d, ties to even, as numeric conversions of stored values round.
double RoundHalfEven(double d);

template <class W, class S>
std::optional<W> NumberTo(S s) {
  if constexpr (std::is_same_v<W, bool>) {
    return s != S{};
  } else if constexpr (std::is_floating_point_v<W>) {
    return static_cast<W>(s);
  } else {  // integral W
    if constexpr (std::is_floating_point_v<S>) {
      if (!std::isfinite(s)) return std::nullopt;
      double r = RoundHalfEven(static_cast<double>(s));
      if (r < static_cast<double>(std::numeric_limits<W>::min()) ||
          r >= static_cast<double>(std::numeric_limits<W>::max()) + 1.0)
        return std::nullopt;
      return static_cast<W>(r);
    } else if constexpr (std::is_same_v<S, bool>) {
      return static_cast<W>(s ? 1 : 0);
    } else {
      if (!std::in_range<W>(s)) return std::nullopt;
      return static_cast<W>(s);
    }
  }
}

template <class W>
std::optional<W> TextTo(std::string_view text) {
  if constexpr (std::is_same_v<W, std::string>) {
    return std::string(text);
  } else if constexpr (std::is_same_v<W, bool>) {
    return ParseBool(text);
  } else if constexpr (std::is_floating_point_v<W>) {
    auto d = ParseDouble(text);
    if (!d) return std::nullopt;
    return static_cast<W>(*d);
  } else if constexpr (std::is_integral_v<W> && std::is_signed_v<W>) {
    auto i = ParseInteger(text);
    if (!i || !std::in_range<W>(*i)) return std::nullopt;
    return static_cast<W>(*i);
  } else if constexpr (std::is_integral_v<W>) {
    auto u = ParseUnsigned(text);
    if (!u || !std::in_range<W>(*u)) return std::nullopt;
    return static_cast<W>(*u);
  } else {
    return std::nullopt;
  }
}

template <class W, class V>
std::optional<W> Convert(const V& v);

template <class W>
std::optional<W> ConvertAny(const std::any& a) {
  if (!a.has_value()) return std::nullopt;
  if (auto* p = std::any_cast<W>(&a)) return *p;
#define OSTREL_TRY_ANY(Kind) \
  if (auto* p = std::any_cast<Kind>(&a)) return Convert<W>(*p);
  OSTREL_TRY_ANY(bool)
  OSTREL_TRY_ANY(int)
  OSTREL_TRY_ANY(unsigned)
  OSTREL_TRY_ANY(long)
  OSTREL_TRY_ANY(unsigned long)
  OSTREL_TRY_ANY(long long)
  OSTREL_TRY_ANY(unsigned long long)
  OSTREL_TRY_ANY(short)
  OSTREL_TRY_ANY(unsigned short)
  OSTREL_TRY_ANY(float)
  OSTREL_TRY_ANY(double)
  OSTREL_TRY_ANY(std::string)
  OSTREL_TRY_ANY(std::string_view)
  OSTREL_TRY_ANY(const char*)
#undef OSTREL_TRY_ANY
  return std::nullopt;
}

template <class W, class J>
std::optional<W> ConvertJson(const J& j) {
  if constexpr (std::is_same_v<W, J>) return j;
  if (j.is_null()) return std::nullopt;
  if (j.is_boolean()) return Convert<W>(j.template get<bool>());
  if (j.is_number_unsigned()) return Convert<W>(j.template get<std::uint64_t>());
  if (j.is_number_integer()) return Convert<W>(j.template get<std::int64_t>());
  if (j.is_number_float()) return Convert<W>(j.template get<double>());
  if (j.is_string()) return Convert<W>(j.template get<std::string>());
  return std::nullopt;
}

template <class W, class V>
std::optional<W> Convert(const V& v) {
  using D = std::remove_cvref_t<V>;
  if constexpr (std::is_same_v<D, W>) {
    return v;
  } else if constexpr (std::is_same_v<D, std::any>) {
    return ConvertAny<W>(v);
  } else if constexpr (std::is_same_v<D, nlohmann::json> || std::is_same_v<D, nlohmann::ordered_json>) {
    return ConvertJson<W>(v);
  } else if constexpr (requires { v.has_value(); *v; }) {  // optional: absent gives none
    if (!v.has_value()) return std::nullopt;
    return Convert<W>(*v);
  } else if constexpr (std::is_enum_v<W>) {
    using U = std::underlying_type_t<W>;
    if constexpr (std::is_enum_v<D>) {
      return Convert<W>(static_cast<std::underlying_type_t<D>>(v));
    } else if constexpr (std::is_arithmetic_v<D> && !std::is_same_v<D, bool> && !std::is_floating_point_v<D>) {
      auto u = NumberTo<U>(v);
      if (!u) return std::nullopt;
      return static_cast<W>(*u);
    } else {
      return std::nullopt;
    }
  } else if constexpr (std::is_enum_v<D>) {
    return Convert<W>(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_arithmetic_v<W> && std::is_arithmetic_v<D>) {
    return NumberTo<W>(v);
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    if constexpr (std::is_pointer_v<D>) {
      if (v == nullptr) return std::nullopt;
    }
    return TextTo<W>(std::string_view(v));
  } else if constexpr (std::is_same_v<W, std::string> && std::is_arithmetic_v<D>) {
    return TextOf(v);
  } else if constexpr (std::is_convertible_v<const D&, W>) {
    return static_cast<W>(v);
  } else {
    return std::nullopt;
  }
}

}  // namespace detail

/// The value stored under `key`, as a W. defaultValue when the key is absent, the map lacks
/// it, the stored value is absent, or it cannot be converted (numbers between kinds, numeric
/// text, "true"/"false", enumerations from their underlying number).
template <class M, class W>
W GetIfAvailable(const M& sourceDictionary, const std::optional<typename M::key_type>& key, W defaultValue) {
  if (!key) return defaultValue;
  try {
    auto it = sourceDictionary.find(*key);
    if (it == sourceDictionary.end()) return defaultValue;
    if (auto converted = detail::Convert<W>(it->second)) return std::move(*converted);
  } catch (...) {
  }
  return defaultValue;
}
/// An absent map gives defaultValue.
template <class M, class W>
W GetIfAvailable(const M* sourceDictionary, const std::optional<typename M::key_type>& key, W defaultValue) {
  if (!sourceDictionary) return defaultValue;
  return GetIfAvailable(*sourceDictionary, key, std::move(defaultValue));
}

}  // namespace Ostrel::ToolkitLibrary::IDictionaryExtensions
