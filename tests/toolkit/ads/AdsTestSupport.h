// Shared pieces of the advertising tests: settings built from a few switches, and a routine
// that runs Initialise and says when it has ended.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include "engine/Routine.h"
#include "ostrel/ads/Advertising.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"

namespace adstest {

struct AdConfig {
  float adTime = 30;
  bool rewarded = true;
  bool interstitials = true;
  bool banners = true;
  bool offerwall = true;
};

// App key "app-key"; placements "rv", "banner", "is"; offer wall "ow-app" / "ow-token".
inline std::shared_ptr<Ostrel::ToolkitLibrary::ToolkitLibrarySettings> MakeSettings(const AdConfig& c) {
  auto b = [](bool v) { return v ? "true" : "false"; };
  std::string json = std::string(R"({"_advertisingSettings":{"_isEnabled":true,"_adTime":)") + std::to_string(c.adTime) +
                     R"(,"_androidSettings":{"_appKey":"app-key",)" +
                     R"("_rewardAdIdentifier":{"_isEnabled":)" + b(c.rewarded) + R"(,"_id":"rv"},)" +
                     R"("_bannerAdIdentifier":{"_isEnabled":)" + b(c.banners) + R"(,"_id":"banner"},)" +
                     R"("_interstitialAdIdentifier":{"_isEnabled":)" + b(c.interstitials) + R"(,"_id":"is"},)" +
                     R"("_offerwallIdentifier":{"_isEnabled":)" + b(c.offerwall) +
                     R"(,"_appId":"ow-app","_securityToken":"ow-token"}}}})";
  return Ostrel::ToolkitLibrary::ToolkitLibrarySettings::LoadFromJson(json);
}

// A capturing lambda would dangle after its first wait; parameters live in the frame.
inline engine::Routine InitialiseAndFlag(std::optional<std::string> userId, bool* done) {
  co_await Ostrel::ToolkitLibrary::Advertising::Initialise(std::move(userId));
  *done = true;
}

}  // namespace adstest
