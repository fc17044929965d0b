/// \file
/// ImplementationBlueprint: which class implements the utilities feature on each platform,
/// in the form the native plug-in bridge creates feature interfaces from.
#pragma once
#include <memory>
#include <string_view>
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

/// Where each platform's implementation of a native feature lives, by assembly and namespace.
struct ImplementationBlueprint {
  ///@{
  /// Assembly and namespace names of the implementations.
  static constexpr const char* kMainAssembly = "Ostrel.ToolkitLibrary";
  static constexpr const char* kIOSAssembly = "Ostrel.ToolkitLibrary.iOSModule";
  static constexpr const char* kAndroidAssembly = "Ostrel.ToolkitLibrary.AndroidModule";
  static constexpr const char* kRootNamespace = "Ostrel.ToolkitLibrary";
  static constexpr const char* kUtilitiesNamespace = "Ostrel.ToolkitLibrary.UtilitiesCore";
  ///@}

  /// A new configuration on every call: Android, iOS, tvOS and the portable fallback.
  static std::shared_ptr<platform::NativeFeatureRuntimeConfiguration> Utilities();
  /// The utilities configuration for "Utilities"; nullptr for any other name.
  static std::shared_ptr<platform::NativeFeatureRuntimeConfiguration> GetRuntimeConfiguration(
      std::string_view featureName);
};

}  // namespace Ostrel::ToolkitLibrary
