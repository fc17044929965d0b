/// \file
/// NativeUtilityInterfaceBase: base of the per-platform utility implementations; records
/// whether the platform really offers the feature.
#pragma once
#include <string>
#include "ostrel/utilities/INativeUtilityInterface.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

/// Shared parts of the platform implementations: forming and opening social addresses.
class NativeUtilityInterfaceBase : public platform::NativeFeatureInterfaceBase, public INativeUtilityInterface {
 protected:
  /// `isAvailable`: the platform has the native feature behind it.
  explicit NativeUtilityInterfaceBase(bool isAvailable) : platform::NativeFeatureInterfaceBase(isAvailable) {}

  /// https://HOST/PATH with the host from the stored settings. Empty when the settings name
  /// no host for the site (a warning says which), since no address could be formed then.
  static std::string SocialAddress(const std::string& host, const std::string& path, const char* site);
  /// Hands an address to the platform's link opener; an empty one is skipped.
  static void OpenAddress(const std::string& url);
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
