// SimpleNativeUtilityInterface: the portable utilities.
#include "ostrel/utilities/SimpleNativeUtilityInterface.h"
#include <cctype>
#include <cstdlib>
#include "ostrel/setup/ToolkitLibrarySettings.h"

namespace Ostrel::ToolkitLibrary::UtilitiesCore {

namespace {
// Opens social pages at addresses built from the configured hosts, and works out a country code
// from the process's locale variables. An empty host makes SocialAddress return an empty string,
// which OpenAddress ignores. The settings are fetched anew for each page, so unconfigured settings
// raise an exception there.
const UtilitySettings& Sites() { return ToolkitLibrarySettings::Instance()->UtilitySettings(); }
}  // namespace

void SimpleNativeUtilityInterface::OpenFacebook(const UtilitySettings::FacebookSettings& facebook) {
  OpenAddress(SocialAddress(Sites().FacebookHost(), "/" + facebook.PageName(), "Facebook"));
}
void SimpleNativeUtilityInterface::OpenTwitter(const std::string& accountName) {
  OpenAddress(SocialAddress(Sites().TwitterHost(), "/" + accountName, "Twitter"));
}
void SimpleNativeUtilityInterface::OpenYouTube(const std::string& channelName) {
  OpenAddress(SocialAddress(Sites().YoutubeHost(), "/channel/" + channelName, "YouTube"));
}
void SimpleNativeUtilityInterface::OpenInstagram(const std::string& accountName) {
  OpenAddress(SocialAddress(Sites().InstagramHost(), "/" + accountName, "Instagram"));
}

// For "de_at.UTF-8" the separator is at 2 and the end at 5, so "at" is cut out and returned as
// "AT". "C" has no separator and "zh-Hant-TW" leaves "Hant-TW", so both give an empty string.
std::string SimpleNativeUtilityInterface::RegionOfLocale(const std::string& localeName) {
  auto sep = localeName.find_first_of("_-");
  if (sep == std::string::npos) return {};
  auto end = localeName.find_first_of(".@", sep + 1);
  std::string region = localeName.substr(sep + 1, end == std::string::npos ? std::string::npos : end - sep - 1);
  if (region.size() != 2 || !std::isalpha(static_cast<unsigned char>(region[0])) ||
      !std::isalpha(static_cast<unsigned char>(region[1])))
    return {};
  for (char& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return region;
}

std::string SimpleNativeUtilityInterface::GetCountryCode() {
  // The first variable that is set and not empty decides, even without a region: LC_ALL=C hides
  // LANG=en_US.UTF-8 and the result is empty.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) return RegionOfLocale(value);
  }
  return {};
}

}  // namespace Ostrel::ToolkitLibrary::UtilitiesCore
