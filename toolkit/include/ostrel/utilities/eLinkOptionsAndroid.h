// eLinkOptionsAndroid: the social sites the Android plug-in knows, in the order of its
// own enumeration.
#pragma once

namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities {

enum class eLinkOptionsAndroid : int { FB = 0, TWITTER = 1, INSTAGRAM = 2 };

}  // namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities
