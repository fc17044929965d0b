/// \file
/// Description texts attached to enumeration members, for menus and logs.
///
///   template <> struct Ostrel::ToolkitLibrary::EnumDescriptions<Speed> {
///     static constexpr std::pair<Speed, const char*> entries[] = {{Speed::Fast, "Very fast"}};
///   };
///   EnumExtensions::GetEnumDescription(Speed::Fast)  // "Very fast"
#pragma once
#include <string>
#include <type_traits>
#include <utility>

namespace Ostrel::ToolkitLibrary {

/// Specialise with a static `entries` array of (member, description) pairs.
template <class E>
struct EnumDescriptions {};

namespace EnumExtensions {

/// The description of the member `val` names; the empty text when it has none.
template <class E>
  requires std::is_enum_v<E>
std::string GetEnumDescription(E val) {
  if constexpr (requires { EnumDescriptions<E>::entries; }) {
    for (const auto& [member, text] : EnumDescriptions<E>::entries)
      if (member == val) return text ? std::string(text) : std::string();
  }
  return {};
}

}  // namespace EnumExtensions
}  // namespace Ostrel::ToolkitLibrary
