/// \file
/// UtilityInterface (Android): the utilities through the toolkit's Android plug-in, with
/// the social pages opened by address.
#pragma once
#include <memory>
#include <string>
#include "ostrel/android/utilities/NativeUtilityInterface.h"
#include "ostrel/utilities/NativeUtilityInterfaceBase.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

/// The Android implementation: links through the link opener, country and vibration
/// through the plug-in object.
class UtilityInterface : public NativeUtilityInterfaceBase {
 public:
  /// Needs the Android runtime: throws platform::Android::JavaException without one.
  UtilityInterface();

  void OpenFacebook(const UtilitySettings::FacebookSettings& facebook) override;
  void OpenTwitter(const std::string& accountName) override;
  void OpenYouTube(const std::string& channelName) override;
  /// With a closing "/".
  void OpenInstagram(const std::string& accountName) override;
  /// The plug-in's country code.
  std::string GetCountryCode() override;
  /// The plug-in's answer.
  bool IsVibrationSupported() override;
  /// Light 1 ms, Medium 5, Heavy 20, anything else 0 (sent all the same).
  void Vibrate(ImpactFeedback feedback) override;
  /// A Light vibration.
  void VibrateSelection() override;

  /// The milliseconds Vibrate sends for a strength.
  static int DurationOf(ImpactFeedback feedback);

 private:
  std::unique_ptr<NativeUtilityInterface> _utilityInterface;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
