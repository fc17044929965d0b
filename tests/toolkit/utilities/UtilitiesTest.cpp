// Utilities: the per-platform native interface (Android through the fake Java runtime,
// the portable fallback), social addresses, safe-area anchors, layers, ids and the clock.
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include "support/LogCapture.h"
#include "engine/Device.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "ostrel/android/utilities/UtilityInterface.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/NativeSocialAppType.h"
#include "ostrel/utilities/SimpleNativeUtilityInterface.h"
#include "ostrel/utilities/Utilities.h"
#include "platform/Clock.h"
#include "platform/NativeBridgeFakeJava.h"

using namespace Ostrel::ToolkitLibrary;
using platform::Android::FakeJavaRuntime;
using platform::Android::JavaRuntime;
using platform::Android::JavaValue;
using Plugin = UtilitiesCore::Android::NativeUtilityInterface;

namespace {

// Checks the utilities front on two implementations: the Android plug-in, played by a fake Java
// runtime that records its calls, and the portable fallback. The implementation is chosen on first
// use from the running platform and then kept, so tests set the platform and the runtime first and
// reset the choice when they switch. These settings supply the names and hosts from which the
// social addresses are built, and the fixture's opener collects the addresses instead of opening
// them. The later tests cover canvas anchors, layers, ids, the clock and the enumeration bridge.
constexpr const char* kSettings = R"({"_utilitySettings":{
  "_facebook":{"_pageId":"1","_pageName":"maker.page"},"_instagram":"maker_gram","_twitter":"maker_tw",
  "_youtube":"UC123","_facebookHost":"www.facebook.com","_twitterHost":"twitter.com",
  "_youtubeHost":"www.youtube.com","_instagramHost":"www.instagram.com"}})";

class UtilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::UtilitiesTestAccess::Reset();
    ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(kSettings));
    // The callback captures the fixture, so TearDown has to remove it before the fixture dies.
    // Returning true reports the address as opened.
    engine::Application::SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    detail::UtilitiesTestAccess::Reset();
    detail::ToolkitSettingsTestAccess::Reset();
    // Runtime, platform, opener and clock source are shared by the process, so each goes back to
    // its default for the next test.
    JavaRuntime::SetCurrent(nullptr);
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    engine::Application::SetUrlOpener(nullptr);
    platform::Clock::SetSource(nullptr);
  }
  // The Android plug-in as the fake runtime knows it.
  std::shared_ptr<FakeJavaRuntime> InstallAndroid(bool vibrates = true) {
    auto java = std::make_shared<FakeJavaRuntime>();
    java->RegisterClass(Plugin::Native::kClassName,
                        {.constructor = {},
                         .methods = {{"isVibrationAvailable", [vibrates](const auto&, const auto&) { return JavaValue(vibrates); }},
                                     {"vibrate", {}}},
                         .staticMethods = {{"getLocale", [](const auto&) { return JavaValue(std::string("de")); }}}});
    // Both the runtime and the platform are needed: without a runtime Android falls back, and on
    // another platform the runtime is ignored.
    JavaRuntime::SetCurrent(java);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    return java;
  }
  // Picks the first argument of each vibrate call, in call order. A call without arguments or with
  // one that is not an int throws and so fails the test.
  static std::vector<int> VibrateDurations(const FakeJavaRuntime& java) {
    std::vector<int> out;
    for (const auto& c : java.Calls())
      if (c.method == "vibrate") out.push_back(std::get<int>(c.args.at(0)));
    return out;
  }
  std::vector<std::string> opened;
};

TEST_F(UtilitiesTest, AndroidVibratesThroughThePluginWithTheDurationOfEachStrength) {
  auto java = InstallAndroid();
  EXPECT_EQ(Utilities::GetPlatform(), "Google");
  EXPECT_EQ(java->Calls().size(), 1u);  // the plug-in object comes with the first use of any utility
  EXPECT_TRUE(Utilities::IsVibrationAvailable());
  Utilities::Vibrate(ImpactFeedback::Light);
  Utilities::Vibrate(ImpactFeedback::Medium);
  Utilities::Vibrate(ImpactFeedback::Heavy);
  Utilities::VibrateSelection();
  // A strength outside the three named ones is still passed on, with duration 0.
  Utilities::Vibrate(static_cast<ImpactFeedback>(7));
  // Light gives 1, medium 5 and heavy 20; a selection vibrates like light with 1, and the unknown
  // strength gives 0.
  EXPECT_EQ(VibrateDurations(*java), (std::vector<int>{1, 5, 20, 1, 0}));

  auto calls = java->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].className, Plugin::Native::kClassName);
  EXPECT_EQ(calls[0].method, "<init>");
  // The plug-in's constructor receives the current activity as its single argument.
  EXPECT_EQ(calls[0].args, std::vector<JavaValue>{JavaValue(java->CurrentActivity())});
  // Reading the platform name reached no Java method, so this is the first call after
  // construction.
  EXPECT_EQ(calls[1].method, "isVibrationAvailable");
  EXPECT_EQ(calls[1].args.size(), 0u);
}

TEST_F(UtilitiesTest, AndroidCountryCodeIsTheClassLevelLocaleAnswer) {
  auto java = InstallAndroid();
  EXPECT_EQ(Utilities::GetCountryCode(), "de");
  EXPECT_EQ(Utilities::GetCountryCode(), "de");
  std::size_t locales = 0;
  for (const auto& c : java->Calls())
    if (c.method == "getLocale") {
      ++locales;
      EXPECT_EQ(c.className, Plugin::Native::kClassName);
    }
  // Two requests make two Java calls: the locale is asked for each time and not cached.
  EXPECT_EQ(locales, 2u);
}

TEST_F(UtilitiesTest, AndroidWithoutAJavaRuntimeFallsBackAndLogsIt) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  lunder_test::LogCapture logs;
  EXPECT_FALSE(Utilities::IsVibrationAvailable());
  Utilities::Vibrate(ImpactFeedback::Heavy);
  // Two calls but one warning: the fallback is chosen and logged on first use, then kept.
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 1u);
  EXPECT_NE(dynamic_cast<UtilitiesCore::SimpleNativeUtilityInterface*>(&Utilities::NativeInterface()), nullptr);
}

TEST_F(UtilitiesTest, DesktopUsesThePortableInterfaceAndNeverVibrates) {
  auto java = std::make_shared<FakeJavaRuntime>();  // present, but not the running platform's
  JavaRuntime::SetCurrent(java);
  lunder_test::LogCapture logs;
  EXPECT_FALSE(Utilities::IsVibrationAvailable());
  Utilities::Vibrate(ImpactFeedback::Heavy);
  Utilities::VibrateSelection();
  // The installed runtime is not touched, not even to create the plug-in object.
  EXPECT_TRUE(java->Calls().empty());
  // On the desktop the portable interface is the normal choice, so nothing is logged, unlike the
  // fallback on Android.
  EXPECT_TRUE(logs.Entries().empty());
}

TEST_F(UtilitiesTest, SocialAddressesOnBothImplementations) {
  const std::vector<std::string> common{"https://www.facebook.com/maker.page", "https://twitter.com/maker_tw",
                                        "https://www.youtube.com/channel/UC123"};
  auto openAll = [] {
    Utilities::OpenFacebook();
    Utilities::OpenTwitter();
    Utilities::OpenYouTube();
    Utilities::OpenInstagram();
  };
  openAll();
  auto expected = common;
  expected.push_back("https://www.instagram.com/maker_gram");
  EXPECT_EQ(opened, expected);

  opened.clear();
  // Without this reset the portable implementation chosen above would stay in use after the switch
  // to Android.
  detail::UtilitiesTestAccess::Reset();
  InstallAndroid();
  openAll();
  expected = common;
  // The Android address ends in a slash and the portable one does not; the other three are the
  // same on both.
  expected.push_back("https://www.instagram.com/maker_gram/");
  EXPECT_EQ(opened, expected);
}

TEST_F(UtilitiesTest, MissingHostsOpenNothingAndMissingSettingsReachTheCaller) {
  // Newly made settings carry no hosts, so there is no address to build.
  ToolkitLibrarySettings::SetSettings(std::make_shared<ToolkitLibrarySettings>());
  lunder_test::LogCapture logs;
  Utilities::OpenInstagram();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 1u);

  detail::ToolkitSettingsTestAccess::Reset();
  // With no settings at all the exception passes through to the caller and is not turned into a
  // warning.
  EXPECT_THROW(Utilities::OpenTwitter(), platform::PluginNotConfiguredException);
}

TEST(SimpleNativeUtilityInterface, RegionOfTheLocale) {
  using UtilitiesCore::SimpleNativeUtilityInterface;
  // The region is the two letters after "_" or "-", in upper case: "pt-br" gives "BR". Encoding
  // and modifier endings are dropped, and a missing or numeric region such as "419" gives empty
  // text.
  const std::pair<const char*, const char*> cases[] = {
      {"en_GB.UTF-8", "GB"}, {"de_DE@euro", "DE"}, {"pt-br", "BR"}, {"C.UTF-8", ""}, {"en", ""}, {"", ""}, {"es_419", ""}};
  for (auto [locale, region] : cases) EXPECT_EQ(SimpleNativeUtilityInterface::RegionOfLocale(locale), region) << locale;
}

TEST_F(UtilitiesTest, SetCanvasSizeFitsTheAnchorsToTheSafeArea) {
  engine::World world;
  auto* rt = world.CreateGameObject("page")->AddComponent<engine::RectTransform>();
  // An unusual size, so that any change to it would show.
  rt->SetSizeDelta({3, 4});
  engine::Screen::SetSize(1080, 2400);
  engine::Screen::SetSafeArea({0, 60, 1080, 2280});
  Utilities::SetCanvasSize(rt);
  EXPECT_FLOAT_EQ(rt->anchorMin().x, 0);
  // The lower edge is 60 / 2400 = 0.025 of the screen height.
  EXPECT_FLOAT_EQ(rt->anchorMin().y, 0.025f);
  EXPECT_FLOAT_EQ(rt->anchorMax().x, 1);
  // The upper edge is (60 + 2280) / 2400 = 0.975.
  EXPECT_FLOAT_EQ(rt->anchorMax().y, 0.975f);
  EXPECT_EQ(rt->sizeDelta(), (engine::Vector2{3, 4}));  // nothing else changes

  engine::Screen::SetSize(1920, 1080);  // the safe area resets to the whole screen
  Utilities::SetCanvasSize(rt);
  EXPECT_EQ(rt->anchorMin(), (engine::Vector2{0, 0}));
  EXPECT_EQ(rt->anchorMax(), (engine::Vector2{1, 1}));
  EXPECT_THROW(Utilities::SetCanvasSize(nullptr), platform::ArgumentNullException);
}

TEST_F(UtilitiesTest, SetLayerRecursivelySkipsTheSubtreeOfAFailingObject) {
  engine::World world;
  // A null parent makes a root object.
  auto make = [&](const char* name, engine::GameObject* parent) {
    return world.CreateGameObject(name, parent ? &parent->transform() : nullptr);
  };
  auto* root = make("root", nullptr);
  auto* a = make("a", root);
  auto* a1 = make("a1", a);
  auto* b = make("b", root);  // fails: on its way out
  auto* b1 = make("b1", b);
  auto* c = make("c", root);
  auto* c1 = make("c1", c);
  // No world step follows, so the object is still in the hierarchy when the layers are set.
  world.Destroy(b);

  lunder_test::LogCapture logs;
  Utilities::SetLayerRecursively(root, 5);
  // The sibling after the failing object and its child are still reached, so one failure does not
  // end the walk.
  for (auto* set : {root, a, a1, c, c1}) EXPECT_EQ(set->layer, 5) << set->name;
  EXPECT_EQ(b->layer, 0);
  // The child is skipped only because its parent failed.
  EXPECT_EQ(b1->layer, 0);
  // The skipped child adds no message of its own.
  EXPECT_EQ(logs.Messages(engine::LogType::Error), std::vector<std::string>{"Failed to set recursively to layer 5"});

  logs.Clear();
  // A null root is logged like any other failure instead of throwing.
  EXPECT_NO_THROW(Utilities::SetLayerRecursively(nullptr, 3));
  EXPECT_EQ(logs.Messages(engine::LogType::Error), std::vector<std::string>{"Failed to set recursively to layer 3"});
}

TEST_F(UtilitiesTest, UuidsAreVersionFourTextsAndDiffer) {
  // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the variant.
  // Capital letters do not match.
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string id = Utilities::GetUUID();
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[23], '-');
    seen.insert(id);
  }
  // A set drops duplicates, so 50 entries mean that no id came twice.
  EXPECT_EQ(seen.size(), 50u);
}

TEST_F(UtilitiesTest, UnixTimestampTruncatesWholeSeconds) {
  using namespace std::chrono;
  const system_clock::time_point billion{seconds(1000000000)};
  struct Case {
    system_clock::time_point at;
    std::int32_t expected;
  };
  // 999 ms past the second are cut off, not rounded up. Half a second before the epoch gives 0,
  // since truncation goes towards zero; rounding down would give -1.
  for (const Case& c : {Case{billion, 1000000000}, Case{billion + milliseconds(999), 1000000000},
                        Case{system_clock::time_point{} - milliseconds(500), 0}}) {
    // The time is copied into the source, which stays installed after the loop variable is gone.
    platform::Clock::SetSource([at = c.at] { return at; });
    EXPECT_EQ(Utilities::UnixTimestampUTC(), c.expected);
  }
  // The name is the same on the desktop as on Android.
  EXPECT_EQ(Utilities::GetPlatform(), "Google");
}

TEST_F(UtilitiesTest, SocialAppTypeConvertsThroughTheEnumerationConstants) {
  using namespace Plugins::Ostrel::ToolkitLibrary::Runtime::Core::Utilities;
  auto java = std::make_shared<FakeJavaRuntime>();
  JavaRuntime::SetCurrent(java);
  FakeJavaRuntime::ClassSpec constant;
  // The runtime keeps this method, so it must not keep the runtime (a cycle never freed).
  constant.methods["ordinal"] = [weak = std::weak_ptr<FakeJavaRuntime>(java)](const platform::Android::JavaObjectRef& self,
                                                                              const auto&) {
    // An object's place among the created ones serves as its ordinal, so the first is 0; an object
    // that is not found gives -1.
    auto all = weak.lock()->ObjectsOf(NativeSocialAppType::kClassName);
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == self) return JavaValue(static_cast<int>(i));
    return JavaValue(-1);
  };
  // Registered twice because of a circular need: the constants can be created only once the class
  // is known, and the values method can return them only once they exist.
  java->RegisterClass(NativeSocialAppType::kClassName, constant);
  std::vector<platform::Android::JavaObjectRef> constants;
  for (int i = 0; i < 3; ++i) constants.push_back(java->NewObject(NativeSocialAppType::kClassName, {}));
  FakeJavaRuntime::ClassSpec withValues = constant;
  // The list is captured by value, so the method keeps its own references to the constants.
  withValues.staticMethods["values"] = [constants](const auto&) { return JavaValue(constants); };
  java->RegisterClass(NativeSocialAppType::kClassName, withValues);

  auto instagram = NativeSocialAppType::CreateWithValue(eLinkOptionsAndroid::INSTAGRAM);
  // The native value picks the constant at the same place, here the third.
  EXPECT_EQ(instagram.GetRawObject(), constants[2]);
  EXPECT_EQ(NativeSocialAppType::ReadFromValue(instagram), eLinkOptionsAndroid::INSTAGRAM);
  // Three constants have the places 0 to 2, so 3 is out of range and ends in a Java exception.
  EXPECT_THROW(NativeSocialAppType::CreateWithValue(static_cast<eLinkOptionsAndroid>(3)),
               platform::Android::JavaException);
}

}  // namespace
