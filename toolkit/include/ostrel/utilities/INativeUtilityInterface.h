/// \file
/// INativeUtilityInterface: what the utilities need from the device, one implementation
/// per platform (chosen by the native plug-in bridge).
#pragma once
#include <string>
#include "ostrel/setup/UtilitySettings.h"
#include "ostrel/utilities/ImpactFeedback.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

/// What each platform implements for Utilities: social links, the country code, vibration.
class INativeUtilityInterface {
 public:
  /// Implementations are held through this interface.
  virtual ~INativeUtilityInterface() = default;
  /// Opens the Facebook page.
  virtual void OpenFacebook(const UtilitySettings::FacebookSettings& facebook) = 0;
  /// Opens the Twitter account.
  virtual void OpenTwitter(const std::string& accountName) = 0;
  /// Opens the YouTube channel.
  virtual void OpenYouTube(const std::string& channelName) = 0;
  /// Opens the Instagram account.
  virtual void OpenInstagram(const std::string& accountName) = 0;
  /// The device's country, as the platform gives it.
  virtual std::string GetCountryCode() = 0;
  /// The device can vibrate.
  virtual bool IsVibrationSupported() = 0;
  /// A vibration of that strength.
  virtual void Vibrate(ImpactFeedback feedback) = 0;
  /// The short tick of a selection change.
  virtual void VibrateSelection() = 0;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
