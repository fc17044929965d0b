// Editor hint for a MinMax member: the slider's bounds. Marks data only; nothing reads it
// at run time.
#pragma once

namespace Ostrel::ToolkitLibrary {

struct MinMaxSliderAttribute {
  float Min;
  float Max;
  constexpr MinMaxSliderAttribute(float min, float max) : Min(min), Max(max) {}
};

}  // namespace Ostrel::ToolkitLibrary
