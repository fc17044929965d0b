// UtilityInterface (Android): the utilities through the toolkit's Android plug-in, with
// the social pages opened by address.
#pragma once
#include <memory>
#include <string>
#include "ostrel/android/utilities/NativeUtilityInterface.h"
#include "ostrel/utilities/NativeUtilityInterfaceBase.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

class UtilityInterface : public NativeUtilityInterfaceBase {
 public:
  // Needs the Android runtime: throws platform::Android::JavaException without one.
  UtilityInterface();

  void OpenFacebook(const UtilitySettings::FacebookSettings& facebook) override;
  void OpenTwitter(const std::string& accountName) override;
  void OpenYouTube(const std::string& channelName) override;
  // With a closing "/".
  void OpenInstagram(const std::string& accountName) override;
  std::string GetCountryCode() override;
  bool IsVibrationSupported() override;
  // Light 1 ms, Medium 5, Heavy 20, anything else 0 (sent all the same).
  void Vibrate(ImpactFeedback feedback) override;
  void VibrateSelection() override;

  static int DurationOf(ImpactFeedback feedback);

 private:
  std::unique_ptr<NativeUtilityInterface> _utilityInterface;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
