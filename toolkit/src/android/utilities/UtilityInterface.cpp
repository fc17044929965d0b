// UtilityInterface (Android): utilities through the toolkit's Android plug-in.
#include "ostrel/android/utilities/UtilityInterface.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android {

namespace {
// Opens social pages by joining a host from the toolkit settings to a path, and passes country and
// vibration requests on to the Android plug-in. The settings are asked for on each call, while the
// plug-in object is created once in the constructor and owned by this object.
const UtilitySettings& Sites() { return ToolkitLibrarySettings::Instance()->UtilitySettings(); }
}  // namespace

UtilityInterface::UtilityInterface()
    : NativeUtilityInterfaceBase(true),
      _utilityInterface(std::make_unique<NativeUtilityInterface>(platform::Android::NativeContext::Current())) {}

void UtilityInterface::OpenFacebook(const UtilitySettings::FacebookSettings& facebook) {
  OpenAddress(SocialAddress(Sites().FacebookHost(), "/" + facebook.PageName(), "Facebook"));
}
void UtilityInterface::OpenTwitter(const std::string& accountName) {
  OpenAddress(SocialAddress(Sites().TwitterHost(), "/" + accountName, "Twitter"));
}
// The argument fills the path after the fixed part, so "abc" gives "/channel/abc".
void UtilityInterface::OpenYouTube(const std::string& channelName) {
  OpenAddress(SocialAddress(Sites().YoutubeHost(), "/channel/" + channelName, "YouTube"));
}
void UtilityInterface::OpenInstagram(const std::string& accountName) {
  OpenAddress(SocialAddress(Sites().InstagramHost(), "/" + accountName + "/", "Instagram"));
}

std::string UtilityInterface::GetCountryCode() { return NativeUtilityInterface::GetCountryCode(); }
bool UtilityInterface::IsVibrationSupported() { return _utilityInterface->IsVibrationSupported(); }

// Maps a strength to milliseconds of vibration: Vibrate(Medium) asks the plug-in for 5.
int UtilityInterface::DurationOf(ImpactFeedback feedback) {
  switch (feedback) {
    case ImpactFeedback::Light: return 1;
    case ImpactFeedback::Medium: return 5;
    case ImpactFeedback::Heavy: return 20;
  }
  // Reached only by a value outside the three cases; Vibrate still calls the plug-in, with 0.
  return 0;
}

void UtilityInterface::Vibrate(ImpactFeedback feedback) { _utilityInterface->Vibrate(DurationOf(feedback)); }
void UtilityInterface::VibrateSelection() { Vibrate(ImpactFeedback::Light); }

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore::Android
