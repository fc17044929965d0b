/// \file
/// Editor hint: show a settings member only while a bool field has a given value. Marks
/// data only; nothing reads it at run time.
#pragma once
#include <string>

namespace Ostrel::ToolkitLibrary {

/// Marks a field an editor shows only while a bool field has a given value.
struct ShowInInspectorIfBool {
  /// The bool field's name.
  std::string BooleanField;
  /// The value that shows the marked field.
  bool EqualsValue;
  /// Shown while `booleanField` equals `equalsValue`.
  ShowInInspectorIfBool(std::string booleanField, bool equalsValue)
      : BooleanField(std::move(booleanField)), EqualsValue(equalsValue) {}
};

}  // namespace Ostrel::ToolkitLibrary
