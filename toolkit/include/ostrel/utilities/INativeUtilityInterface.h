// INativeUtilityInterface: what the utilities need from the device, one implementation
// per platform (chosen by the native plug-in bridge).
#pragma once
#include <string>
#include "ostrel/setup/UtilitySettings.h"
#include "ostrel/utilities/ImpactFeedback.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

class INativeUtilityInterface {
 public:
  virtual ~INativeUtilityInterface() = default;
  virtual void OpenFacebook(const UtilitySettings::FacebookSettings& facebook) = 0;
  virtual void OpenTwitter(const std::string& accountName) = 0;
  virtual void OpenYouTube(const std::string& channelName) = 0;
  virtual void OpenInstagram(const std::string& accountName) = 0;
  virtual std::string GetCountryCode() = 0;
  virtual bool IsVibrationSupported() = 0;
  virtual void Vibrate(ImpactFeedback feedback) = 0;
  virtual void VibrateSelection() = 0;
};

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
