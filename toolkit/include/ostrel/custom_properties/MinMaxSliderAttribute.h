/// \file
/// Editor hint for a MinMax member: the slider's bounds. Marks data only; nothing reads it
/// at run time.
#pragma once

namespace Ostrel::ToolkitLibrary {

/// Marks a MinMax field for an editor's two-handled slider between Min and Max.
struct MinMaxSliderAttribute {
  ///@{
  /// The slider's ends.
  float Min;
  float Max;
  ///@}
  /// A slider from min to max.
  constexpr MinMaxSliderAttribute(float min, float max) : Min(min), Max(max) {}
};

}  // namespace Ostrel::ToolkitLibrary
