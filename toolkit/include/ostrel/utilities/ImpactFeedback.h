/// \file
/// ImpactFeedback: how strong a vibration is.
#pragma once

namespace Ostrel::ToolkitLibrary {

/// How strong a vibration is.
enum class ImpactFeedback : int { Light = 0, Medium = 1, Heavy = 2 };

}  // namespace Ostrel::ToolkitLibrary
