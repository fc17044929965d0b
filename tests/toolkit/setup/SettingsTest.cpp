// The toolkit's settings object: the shared instance, feature names, defaults, the package
// record, and the stored asset the game ships.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>
#include "engine/Device.h"
#include "engine/Resources.h"
#include "ostrel/internal/ImplementationBlueprint.h"
#include "ostrel/setup/ReporterSettings.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "support/LogCapture.h"

using namespace Ostrel::ToolkitLibrary;

namespace {

// Checks how the toolkit settings are shared, loaded, defaulted and read per platform, then the
// package record, the shipped JSON asset and the table of native utility types. The settings come
// from SetSettings or, failing that, from an asset registered under a fixed name, and stay shared
// for the process. The fixture therefore resets the instance and unregisters the asset on both
// sides of each test, and puts the platform back to Linux afterwards. Tests that need particular
// values parse small JSON texts, and fields left out of those keep their defaults.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::ToolkitSettingsTestAccess::Reset();
    engine::Resources::Unregister(ToolkitLibrarySettings::DefaultSettingsAssetName);
  }
  void TearDown() override {
    detail::ToolkitSettingsTestAccess::Reset();
    engine::Resources::Unregister(ToolkitLibrarySettings::DefaultSettingsAssetName);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  }
};

TEST_F(SettingsTest, InstanceFailsOnEveryReadUntilSettingsAreSet) {
  // Two rounds show that a failed read leaves nothing behind that would make the next read succeed
  // or fail differently.
  for (int i = 0; i < 2; ++i) {
    try {
      ToolkitLibrarySettings::Instance();
      FAIL() << "no settings exist yet";
    } catch (const platform::PluginNotConfiguredException& e) {
      EXPECT_EQ(e.Message(), "Please configure Native plugin, before you start using it in your project.");
    }
  }
  auto settings = std::make_shared<ToolkitLibrarySettings>();
  ToolkitLibrarySettings::SetSettings(settings);
  // Shared pointers compare by address, so this proves that the very same object comes back, not a
  // copy.
  EXPECT_EQ(ToolkitLibrarySettings::Instance(), settings);
  EXPECT_EQ(ToolkitLibrarySettings::Instance(), settings);
}

TEST_F(SettingsTest, SetSettingsRefusesAnAbsentArgumentAndKeepsTheInstance) {
  auto settings = std::make_shared<ToolkitLibrarySettings>();
  ToolkitLibrarySettings::SetSettings(settings);
  try {
    ToolkitLibrarySettings::SetSettings(nullptr);
    FAIL() << "an absent argument must be refused";
  } catch (const platform::ArgumentNullException& e) {
    EXPECT_EQ(e.Message(), "Arg settings is null.");
  }
  // The argument is checked before anything is replaced, so a refused call leaves the earlier
  // settings in force.
  EXPECT_EQ(ToolkitLibrarySettings::Instance(), settings);
}

TEST_F(SettingsTest, InstanceLoadsTheRegisteredAssetByNameOnce) {
  auto stored = ToolkitLibrarySettings::LoadFromJson(R"({"_applicationSettings":{"_apiKey":"k1"}})");
  // Registering only makes the asset available by name; the first Instance call below loads it.
  ToolkitLibrarySettings::RegisterAsset(stored);
  auto first = ToolkitLibrarySettings::Instance();
  EXPECT_EQ(first, stored);
  EXPECT_EQ(first->ApplicationSettings().ApiKey(), "k1");
  // Replacing the asset later does not replace the loaded instance...
  ToolkitLibrarySettings::RegisterAsset(std::make_shared<ToolkitLibrarySettings>());
  EXPECT_EQ(ToolkitLibrarySettings::Instance(), stored);
  // ...until that instance is destroyed (unloaded); then the next read loads again.
  stored->Destroy();
  // The test still holds the destroyed object, so its address cannot be reused and the inequality
  // proves that another object was loaded.
  EXPECT_NE(ToolkitLibrarySettings::Instance(), stored);
}

TEST_F(SettingsTest, UsedFeatureNamesFollowTheGroupsEnabledFlags) {
  auto all = ToolkitLibrarySettings();
  EXPECT_EQ(all.GetAvailableFeatureNames(), (std::vector<std::string>{"Advertising", "Reporting", "Utilities"}));
  EXPECT_EQ(all.GetUsedFeatureNames(), (std::vector<std::string>{"Advertising", "Reporting", "Utilities"}));
  EXPECT_TRUE(all.IsFeatureUsed("Advertising"));
  // Feature names are matched with case.
  EXPECT_FALSE(all.IsFeatureUsed("advertising"));
  // The initialiser has a settings group but is not among the features, so its name counts as
  // unused.
  EXPECT_FALSE(all.IsFeatureUsed("Initialiser"));
  EXPECT_FALSE(all.IsFeatureUsed(std::nullopt));

  // Reporting and utilities are not mentioned here and so stay enabled by default. Turning the
  // initialiser on adds no name, which leaves two of the three features.
  auto noAds = ToolkitLibrarySettings::LoadFromJson(
      R"({"_advertisingSettings":{"_isEnabled":false},"_initialiserSettings":{"_isEnabled":true}})");
  EXPECT_EQ(noAds->GetUsedFeatureNames(), (std::vector<std::string>{"Reporting", "Utilities"}));
  EXPECT_FALSE(noAds->IsFeatureUsed("Advertising"));
  EXPECT_TRUE(noAds->IsFeatureUsed("Utilities"));
  // The available names do not depend on the enabled flags.
  EXPECT_EQ(noAds->GetAvailableFeatureNames().size(), 3u);

  // Clearing the caller's list must not reach the settings, which still report three names.
  auto names = all.GetUsedFeatureNames();
  names.clear();
  EXPECT_EQ(all.GetUsedFeatureNames().size(), 3u);
}

TEST_F(SettingsTest, NewlyConstructedRecordsHoldTheirDefaults) {
  ApplicationSettings app;
  // An unset key is absent, while the store identifiers below default to empty text.
  EXPECT_FALSE(app.ApiKey());
  EXPECT_EQ(app.Android().StoreIdentifier(), "");
  EXPECT_EQ(app.Android().AmazonStoreIdentifier(), "");
  EXPECT_EQ(app.IOS().StoreIdentifier(), "");
  EXPECT_EQ(app.IOS().BundleName(), "");
  EXPECT_EQ(app.IOS().TVOSIdentifier(), "");
  const auto& usage = app.UsagePermissionSettings();
  EXPECT_EQ(usage.UserTrackingUsagePermission().Description(),
            "$(PRODUCT_NAME) will use this identifier to deliver personalised ads to you.");
  EXPECT_EQ(usage.CalendarUsagePermission().Description(), "$(PRODUCT_NAME) requires access to your calendar");
  EXPECT_EQ(usage.MotionUsagePermission().Description(),
            "$(PRODUCT_NAME) may require access to accelerometer for interactive ad experience.");
  EXPECT_EQ(usage.LocationAlwaysUsagePermission().Description(),
            "$(PRODUCT_NAME) may require access to your locations for interactive ad experience.");
  // Both location permissions share one default text.
  EXPECT_EQ(usage.LocationInUseUsagePermission().Description(), usage.LocationAlwaysUsagePermission().Description());
  EXPECT_TRUE(usage.CalendarUsagePermission().Overrides().empty());

  ToolkitLibrarySettings s;
  EXPECT_TRUE(s.AdvertisingSettings().IsEnabled());
  EXPECT_EQ(s.AdvertisingSettings().GroupName(), "Advertising");
  EXPECT_EQ(s.AdvertisingSettings().AdTime(), 0);
  // A platform record is absent until the stored data supplies one; the ad shortcuts have to cope
  // with that.
  EXPECT_FALSE(s.AdvertisingSettings().AndroidSettings());
  EXPECT_EQ(s.InitialiserSettings().GroupName(), "Initialiser");
  EXPECT_EQ(s.InitialiserSettings().ServerURL(), "http://127.0.0.1:8000/initialiser/initGame");
  EXPECT_FALSE(s.InitialiserSettings().GameUpdatePromptPrompt());
  EXPECT_EQ(s.ReportingSettings().ServerURL(), "http://127.0.0.1:8000/reporter/reportError");
  EXPECT_FALSE(s.ReportingSettings().EditorLogging());
  // A reporter settings object made on its own starts with the same address as the reporting
  // group.
  EXPECT_EQ(ReporterSettings().ServerURL(), s.ReportingSettings().ServerURL());
  EXPECT_EQ(s.UtilitySettings().GroupName(), "Utilities");
  EXPECT_EQ(s.UtilitySettings().Facebook().PageName(), "");
  EXPECT_EQ(s.UtilitySettings().Instagram(), "");
}

TEST_F(SettingsTest, UsageTextsNameTheProduct) {
  // The first text is the general one and the map holds replacements for single platforms.
  platform::NativeFeatureUsagePermissionDefinition d(
      "$(PRODUCT_NAME) needs it", {{engine::RuntimePlatform::Android, "On Android $(PRODUCT_NAME) needs it"}});
  std::string product = engine::Application::productName();
  // Linux has no entry in the map, so it gets the general text; Android gets its own. The product
  // name is filled in for both.
  EXPECT_EQ(d.GetDescription(engine::RuntimePlatform::LinuxPlayer), product + " needs it");
  EXPECT_EQ(d.GetDescription(engine::RuntimePlatform::Android), "On Android " + product + " needs it");
}

TEST_F(SettingsTest, AdvertisingShortcutsReadTheRunningPlatformsRecord) {
  // The two records differ on purpose: only Android has a rewarded ad and an offerwall, only iOS
  // has a banner, so an answer shows which record was read.
  auto s = ToolkitLibrarySettings::LoadFromJson(R"({"_advertisingSettings":{
      "_androidSettings":{"_appKey":"droid","_rewardAdIdentifier":{"_isEnabled":true,"_id":"R"},
                          "_offerwallIdentifier":{"_isEnabled":true,"_appId":"W","_securityToken":"T"}},
      "_iosSettings":{"_appKey":"apple","_bannerAdIdentifier":{"_isEnabled":true,"_id":"B"}}}})");
  const auto& ads = s->AdvertisingSettings();
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(ads.AppKey(), "droid");
  EXPECT_TRUE(ads.UsesRewarded());
  EXPECT_EQ(ads.RewardedPlacementId(), "R");
  // The Android record has no banner entry, which reads as not used.
  EXPECT_FALSE(ads.UsesBanners());
  // A missing placement gives an absent id, not an empty one.
  EXPECT_FALSE(ads.InterstitialPlacementId());
  EXPECT_TRUE(ads.UsesOfferwall());
  EXPECT_EQ(ads.OfferwallId(), "W");
  EXPECT_EQ(ads.OfferwallSecurityToken(), "T");
  // The same settings reference now answers differently, because the platform is looked up on each
  // read and not when the settings load.
  engine::Application::SetPlatform(engine::RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(ads.AppKey(), "apple");
  EXPECT_TRUE(ads.UsesBanners());
  EXPECT_EQ(ads.BannerPlacementId(), "B");
  engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(ads.AppKey(), "droid");  // the desktop is configured like Android

  // Without the record every shortcut reads empty instead of failing.
  ToolkitLibrarySettings bare;
  // The app key falls back to empty text, while the placement id below is absent.
  EXPECT_EQ(bare.AdvertisingSettings().AppKey(), "");
  EXPECT_FALSE(bare.AdvertisingSettings().UsesRewarded());
  EXPECT_FALSE(bare.AdvertisingSettings().RewardedPlacementId());
}

TEST_F(SettingsTest, PackageRecord) {
  const auto& p = ToolkitLibrarySettings::Package();
  // The record is one shared object, so equal addresses are expected on repeated calls.
  EXPECT_EQ(&p, &ToolkitLibrarySettings::Package());
  EXPECT_EQ(ToolkitLibrarySettings::PackageName(), "com.ostrel.toolkitlibrary");
  EXPECT_EQ(ToolkitLibrarySettings::DisplayName(), "Toolkit Library");
  EXPECT_EQ(ToolkitLibrarySettings::Version(), "1.8.0");
  EXPECT_EQ(p.DefaultInstallPath(), "Assets/Plugins/Ostrel/ToolkitLibrary");
  EXPECT_EQ(p.MutableResourcesPath(), "Assets/Resources");
  ASSERT_EQ(p.Dependencies().size(), 1u);
  EXPECT_EQ(p.Dependencies()[0], platform::PackageDefinition::Core());
  // The path joins the mutable resources folder, the settings asset name and the .asset ending.
  EXPECT_EQ(ToolkitLibrarySettings::DefaultSettingsAssetPath(), "Assets/Resources/ToolkitLibrarySettings.asset");
  // The package name is the last folder, under the engine's own data path.
  EXPECT_EQ(ToolkitLibrarySettings::PersistentDataPath(),
            engine::Application::persistentDataPath() + "/com.ostrel.toolkitlibrary");
}

// Every key path of a JSON tree, objects only ("a.b.c").
std::set<std::string> KeyPaths(const Json& j, const std::string& prefix = "") {
  std::set<std::string> out;
  // Numbers, texts and arrays end the descent, so the contents of an array add no paths.
  if (!j.is_object()) return out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    // The top level has no prefix and so no leading dot: {"a":{"b":1}} gives "a" and "a.b".
    std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
    out.insert(path);
    for (auto& sub : KeyPaths(it.value(), path)) out.insert(sub);
  }
  return out;
}

TEST_F(SettingsTest, ShippedAssetStoresEveryFieldByItsNameAndNothingElse) {
  const std::string path = std::string(LUNDER_ASSET_DIR) + "/ToolkitLibrarySettings.json";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  Json asset = ToolkitJson::FromJson(text.str());
  auto loaded = ToolkitLibrarySettings::LoadFromJson(text.str());
  // Loading and writing back yields the full set of fields the code knows. Equality works both
  // ways: a field missing from the asset fails, and so does a key that no field reads. Values are
  // not compared here.
  EXPECT_EQ(KeyPaths(asset), KeyPaths(ToolkitJson::ToJsonValue(*loaded)));

  EXPECT_TRUE(loaded->ApplicationSettings().ApiKey().has_value());
  // The shipped asset must hold the same addresses that the code uses by default.
  EXPECT_EQ(loaded->InitialiserSettings().ServerURL(), InitialiserSettings::kDefaultServerURL);
  EXPECT_EQ(loaded->ReportingSettings().ServerURL(), ReportingSettings::kDefaultServerURL);
  // The social links need a host from the asset, because settings without hosts open nothing.
  for (const std::string* host : {&loaded->UtilitySettings().FacebookHost(), &loaded->UtilitySettings().TwitterHost(),
                                  &loaded->UtilitySettings().YoutubeHost(), &loaded->UtilitySettings().InstagramHost()})
    EXPECT_FALSE(host->empty());
}

TEST_F(SettingsTest, RegisterAssetFromFileRefusesMissingAndMalformedFiles) {
  lunder_test::LogCapture logs;
  // The process id in the folder name keeps test runs at the same time apart.
  auto dir = std::filesystem::temp_directory_path() / ("toolkit-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto bad = dir / "bad.json";
  // The JSON is well formed but puts text where a number belongs. The temporary stream closes at
  // the end of the statement, so the file is complete before it is read.
  std::ofstream(bad) << R"({"_advertisingSettings":{"_adTime":"soon"}})";
  EXPECT_FALSE(ToolkitLibrarySettings::RegisterAssetFromFile((dir / "missing.json").string()));
  EXPECT_FALSE(ToolkitLibrarySettings::RegisterAssetFromFile(bad.string()));
  // The missing file and the malformed one log one warning each.
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 2u);
  // Neither refused file may leave an asset registered.
  EXPECT_THROW(ToolkitLibrarySettings::Instance(), platform::PluginNotConfiguredException);

  auto good = dir / "good.json";
  std::ofstream(good) << R"({"_advertisingSettings":{"_adTime":12.5}})";
  // An earlier refusal does not stop a good file from being registered.
  EXPECT_TRUE(ToolkitLibrarySettings::RegisterAssetFromFile(good.string()));
  EXPECT_FLOAT_EQ(ToolkitLibrarySettings::Instance()->AdvertisingSettings().AdTime(), 12.5f);
  std::filesystem::remove_all(dir);
}

TEST(ImplementationBlueprint, UtilitiesTable) {
  auto config = ImplementationBlueprint::Utilities();
  ASSERT_TRUE(config);
  EXPECT_NE(config, ImplementationBlueprint::Utilities());  // a new object every call
  // Joins assembly and type name into one text for comparison, and gives "none" when the platform
  // has no package and the lookup returns null.
  auto full = [&](engine::RuntimePlatform p) {
    const auto* pkg = config->GetPackageForPlatform(p);
    return pkg ? pkg->assembly + " " + pkg->FullTypeName() : std::string("none");
  };
  EXPECT_EQ(full(engine::RuntimePlatform::Android),
            "Ostrel.ToolkitLibrary.AndroidModule Ostrel.ToolkitLibrary.UtilitiesCore.Android.UtilityInterface");
  EXPECT_EQ(full(engine::RuntimePlatform::IPhonePlayer),
            "Ostrel.ToolkitLibrary.iOSModule Ostrel.ToolkitLibrary.UtilitiesCore.iOS.NativeUtilityInterface");
  // tvOS shares the iOS implementation.
  EXPECT_EQ(full(engine::RuntimePlatform::tvOS), full(engine::RuntimePlatform::IPhonePlayer));
  // Linux has no entry of its own; the fallback package below covers such platforms.
  EXPECT_EQ(full(engine::RuntimePlatform::LinuxPlayer), "none");
  EXPECT_EQ(config->FallbackPackage().assembly, "Ostrel.ToolkitLibrary");
  EXPECT_EQ(config->FallbackPackage().FullTypeName(), "Ostrel.ToolkitLibrary.UtilitiesCore.SimpleNativeUtilityInterface");
  EXPECT_TRUE(ImplementationBlueprint::GetRuntimeConfiguration("Utilities"));
  // Names without a table give an empty result, and the lookup minds the case, as the next check
  // shows.
  EXPECT_FALSE(ImplementationBlueprint::GetRuntimeConfiguration("Advertising"));
  EXPECT_FALSE(ImplementationBlueprint::GetRuntimeConfiguration("utilities"));
}

}  // namespace
