/// \file
/// eLinkOptionsAndroid: the social sites the Android plug-in knows, in the order of its
/// own enumeration.
#pragma once

namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities {

/// The social sites of the Android plug-in, in the order of its own enumeration.
enum class eLinkOptionsAndroid : int { FB = 0, TWITTER = 1, INSTAGRAM = 2 };

}  // namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities
