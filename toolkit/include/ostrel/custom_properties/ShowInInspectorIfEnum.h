// Editor hint: show a settings member only while an enumeration field has a given value.
// Marks data only; nothing reads it at run time.
#pragma once
#include <any>
#include <string>

namespace Ostrel::ToolkitLibrary {

struct ShowInInspectorIfEnum {
  std::string EnumField;
  std::any EnumValue;
  ShowInInspectorIfEnum(std::string enumField, std::any enumValue)
      : EnumField(std::move(enumField)), EnumValue(std::move(enumValue)) {}
};

}  // namespace Ostrel::ToolkitLibrary
