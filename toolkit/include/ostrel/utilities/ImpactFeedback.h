// ImpactFeedback: how strong a vibration is.
#pragma once

namespace Ostrel::ToolkitLibrary {

enum class ImpactFeedback : int { Light = 0, Medium = 1, Heavy = 2 };

}  // namespace Ostrel::ToolkitLibrary
