/// \file
/// MinMax: a float range stored as two fields (min, max), for tuning values that a game
/// draws at random or keeps within bounds.
#pragma once
#include <string_view>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// A range of floats, stored as "min" and "max".
struct MinMax {
  /// The low end.
  float min = 0;
  /// The high end.
  float max = 0;

  ///@{
  /// 0 to 0, or the range given.
  constexpr MinMax() = default;
  constexpr MinMax(float min_, float max_) : min(min_), max(max_) {}
  ///@}

  ///@{
  /// The low end.
  float Min() const { return min; }
  void SetMin(float v) { min = v; }
  ///@}
  ///@{
  /// The high end.
  float Max() const { return max; }
  void SetMax(float v) { max = v; }
  ///@}

  /// Uniform in [Min, Max], both ends included, from the process's shared random source.
  float RandomValue() const;
  /// Min below the range, else Max above it, else the value. With Min above Max, every
  /// value below Min gives Min.
  float Clamp(float value) const {
    if (value < min) return min;
    if (value > max) return max;
    return value;
  }

  /// Same ends.
  bool operator==(const MinMax&) const = default;
  static constexpr auto Fields() { return std::tuple{Field("min", &MinMax::min), Field("max", &MinMax::max)}; }
};

}  // namespace Ostrel::ToolkitLibrary
