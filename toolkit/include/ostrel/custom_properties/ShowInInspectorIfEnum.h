/// \file
/// Editor hint: show a settings member only while an enumeration field has a given value.
/// Marks data only; nothing reads it at run time.
#pragma once
#include <any>
#include <string>

namespace Ostrel::ToolkitLibrary {

/// Marks a field an editor shows only while an enumeration field has a given value.
struct ShowInInspectorIfEnum {
  /// The enumeration field's name.
  std::string EnumField;
  /// The value that shows the marked field.
  std::any EnumValue;
  /// Shown while `enumField` equals `enumValue`.
  ShowInInspectorIfEnum(std::string enumField, std::any enumValue)
      : EnumField(std::move(enumField)), EnumValue(std::move(enumValue)) {}
};

}  // namespace Ostrel::ToolkitLibrary
