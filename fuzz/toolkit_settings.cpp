// Fuzz target: the toolkit settings asset (assets/ToolkitLibrarySettings.json or the file
// given with --settings). Every group and shortcut must read, and the loaded settings must
// write back to an asset that loads the same.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "JsonSupport.h"
#include "engine/Device.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"

using namespace Ostrel::ToolkitLibrary;

namespace {


// Reads everything the services read, so a missing record or odd value shows up here.
std::size_t Touch(const ToolkitLibrarySettings& s) {
  // The sum gives every read a use and doubles as a fingerprint that the caller compares after
  // reloading. It adds lengths, not contents, so two different texts of equal length look the same
  // here; the comparison of the written JSON covers that.
  std::size_t n = 0;
  const auto& app = s.ApplicationSettings();
  n += app.ApiKey().value_or("").size() + app.Android().StoreIdentifier().size() + app.IOS().BundleName().size();
  const auto& perms = app.UsagePermissionSettings();
  // Five permissions on three platforms make fifteen lookups, so each description is asked for on
  // every platform listed.
  for (const auto* d : {&perms.UserTrackingUsagePermission(), &perms.CalendarUsagePermission(),
                        &perms.MotionUsagePermission(), &perms.LocationAlwaysUsagePermission(),
                        &perms.LocationInUseUsagePermission()})
    for (auto p : {engine::RuntimePlatform::Android, engine::RuntimePlatform::IPhonePlayer,
                   engine::RuntimePlatform::LinuxPlayer})
      n += d->GetDescription(p).size();
  const auto& ads = s.AdvertisingSettings();
  n += ads.AppKey().size() + ads.GoogleAdIdentifier().size() + ads.BannerPlacementId().value_or("").size() +
       ads.RewardedPlacementId().value_or("").size() + ads.InterstitialPlacementId().value_or("").size() +
       ads.OfferwallId().value_or("").size() + ads.OfferwallSecurityToken().value_or("").size();
  n += ads.UsesBanners() + ads.UsesRewarded() + ads.UsesInterstitials() + ads.UsesOfferwall() + ads.IsEnabled();
  // Only whether the time is finite is added, not the time itself: converting NaN, infinity or a
  // negative number such as -5.0 to size_t is undefined behaviour.
  n += static_cast<std::size_t>(std::isfinite(ads.AdTime()));
  n += s.InitialiserSettings().ServerURL().size() + s.InitialiserSettings().GameUpdatePromptPrompt();
  n += s.ReportingSettings().ServerURL().size() + s.ReportingSettings().EditorLogging();
  const auto& u = s.UtilitySettings();
  n += u.Facebook().PageId().size() + u.Instagram().size() + u.Twitter().size() + u.Youtube().size() +
       u.FacebookHost().size() + u.TwitterHost().size() + u.YoutubeHost().size() + u.InstagramHost().size();
  n += s.GetUsedFeatureNames().size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lunder_fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<ToolkitLibrarySettings> settings;
  try {
    settings = ToolkitLibrarySettings::LoadFromJson(lunder_fuzz::AsText(data, size));
  } catch (const JsonException&) {
    return 0;  // RegisterAssetFromFile turns this into a warning
  }
  FUZZ_CHECK(settings != nullptr, "a loaded asset is never null");
  // Runs before the non-finite exit below, so settings that cannot round-trip still have their
  // getters exercised.
  const std::size_t seen = Touch(*settings);

  // The tree is kept apart from its text because HasNonFinite must see the numbers before writing
  // turns infinity and NaN into null.
  const Json written = ToolkitJson::ToJsonValue(*settings);
  if (lunder_fuzz::HasNonFinite(written)) return 0;  // no JSON form for these
  const std::string text = ToolkitJson::ToJsonString(written);
  std::shared_ptr<ToolkitLibrarySettings> again;
  try {
    again = ToolkitLibrarySettings::LoadFromJson(text);
  } catch (const JsonException& e) {
    std::fprintf(stderr, "%s\nwritten: %s\n", e.what(), text.c_str());
    FUZZ_CHECK(false, "written settings load again");
  }
  // The first text was made in two steps, through ToJsonValue and ToJsonString, and this one by
  // ToJson, so the check also needs both routes to format alike.
  FUZZ_CHECK(ToolkitJson::ToJson(*again) == text, "written settings load unchanged");
  // Equal JSON does not prove equal getters: this catches a getter whose result depends on state
  // that is not written out.
  FUZZ_CHECK(Touch(*again) == seen, "the reloaded settings read the same");
  return 0;
}
