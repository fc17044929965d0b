/// \file
/// NativeSocialAppType: converts between eLinkOptionsAndroid and the Android plug-in's own
/// enumeration objects, through the native plug-in bridge.
#pragma once
#include "platform/NativeBridgeAndroid.h"
#include "ostrel/utilities/eLinkOptionsAndroid.h"

namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities {

/// Converts between eLinkOptionsAndroid and the Android plug-in's enumeration objects.
struct NativeSocialAppType {
  /// The plug-in's enumeration class.
  static constexpr const char* kClassName = "com.ostrel.android.toolkitplugins.features.utilities.Enums$eLinkOptions";

  /// The Android constant at position `value` of the enumeration's values().
  static platform::Android::AndroidJavaObject CreateWithValue(eLinkOptionsAndroid value);
  /// The constant's ordinal().
  static eLinkOptionsAndroid ReadFromValue(const platform::Android::AndroidJavaObject& nativeValue);
};

}  // namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities
