/// \file
/// TextForm: the text a value shows when it is logged or joined into a list.
/// One place decides it, so the logger and the list helpers agree on every kind of value.
#pragma once
#include <charconv>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Ostrel::ToolkitLibrary {

/// A type may give its own text through a member `std::string ToString() const`.
template <class T>
concept HasToStringMember = requires(const T& v) {
  { v.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

/// Shortest text that reads back as the same number.
inline std::string ShortestNumberText(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}
/// The same for a float, in the float's own shortest form (11.4f gives "11.4").
inline std::string ShortestNumberText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

/// Texts as they are; numbers in decimal (floats in their shortest form); bools as
/// "true"/"false"; an absent optional or null pointer as "null"; enumerations by their
/// underlying number; records through ToString() or operator<<.
template <class T>
std::string TextOf(const T& value) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, std::string>) {
    return value;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    if constexpr (std::is_pointer_v<D>) {
      if (value == nullptr) return "null";
    }
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<D, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<D, char>) {
    return std::string(1, value);
  } else if constexpr (std::is_integral_v<D>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<D>) {
    return ShortestNumberText(value);
  } else if constexpr (std::is_enum_v<D>) {
    return std::to_string(static_cast<std::underlying_type_t<D>>(value));
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return "null";
  } else if constexpr (requires { value.has_value(); *value; }) {  // optional-like
    return value.has_value() ? TextOf(*value) : std::string("null");
  } else if constexpr (requires { value.get(); *value; }) {  // smart pointers
    return value ? TextOf(*value) : std::string("null");
  } else if constexpr (HasToStringMember<D>) {
    return std::string(value.ToString());
  } else if constexpr (Streamable<D>) {
    std::ostringstream os;
    os << value;
    return os.str();
  } else {
    static_assert(sizeof(D) == 0, "give the type a ToString() member or an operator<<");
  }
}

}  // namespace Ostrel::ToolkitLibrary
