/// \file
/// SimpleNativeUtilityInterface: the portable utilities for platforms without their own
/// implementation (the desktop among them): links through the system's link opener, the
/// country from the locale, and no vibration.
#pragma once
#include <string>
#include "ostrel/utilities/NativeUtilityInterfaceBase.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

/// The portable implementation (the desktop's): links through the link opener, no vibration.
class SimpleNativeUtilityInterface : public NativeUtilityInterfaceBase {
 public:
  /// Without a native feature behind it.
  SimpleNativeUtilityInterface() : NativeUtilityInterfaceBase(false) {}

  void OpenFacebook(const UtilitySettings::FacebookSettings& facebook) override;
  void OpenTwitter(const std::string& accountName) override;
  void OpenYouTube(const std::string& channelName) override;
  /// Unlike the Android form, without a closing "/".
  void OpenInstagram(const std::string& accountName) override;
  /// The two-letter region of the process's locale (LC_ALL, LC_CTYPE, LANG: "en_GB.UTF-8"
  /// gives "GB"); empty when the locale names no region.
  std::string GetCountryCode() override;
  ///@{
  /// No vibration on the desktop.
  bool IsVibrationSupported() override { return false; }
  void Vibrate(ImpactFeedback) override {}
  void VibrateSelection() override {}
  ///@}

  /// The region part of a locale name, upper case; empty when there is none.
  static std::string RegionOfLocale(const std::string& localeName);
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
