// Editor hint: show a settings member only while a bool field has a given value. Marks
// data only; nothing reads it at run time.
#pragma once
#include <string>

namespace Ostrel::ToolkitLibrary {

struct ShowInInspectorIfBool {
  std::string BooleanField;
  bool EqualsValue;
  ShowInInspectorIfBool(std::string booleanField, bool equalsValue)
      : BooleanField(std::move(booleanField)), EqualsValue(equalsValue) {}
};

}  // namespace Ostrel::ToolkitLibrary
