// The options screen on the real scene: loading its switches writes and plays nothing, each
// switch stores and applies its setting at once, the links, and both ways back.
#include "CompleteFixture.h"
#include "engine/Device.h"
#include "engine/Resources.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/Utilities.h"
#include "platform/GameSettings.h"
#include "game/run/Constants.h"
#include "game/screens/OptionsManager.h"

namespace VantorGames::testing {
namespace {

// Presses the real buttons and switches of the options screen and checks what comes out: stored
// preferences, sounds, shakes, arm movement and opened links. Most tests begin with OpenFromMenu,
// which reaches the menu, clears the trace and runs the screen's first frame. Exact counts of cues
// and events hold from the last ClearTrace, so a test that counts clears again just before the
// step it measures. Stored values that the screen should load have to be set before the scene
// starts, which the derived fixture does.
class OptionsTest : public CompleteFixture {
 protected:
  // Screen gives null when no such screen is alive, so use this only between opening the options
  // and their closing.
  OptionsManager& options() { return *Screen<OptionsManager>(); }
  void OpenFromMenu() {
    ReachMenu();
    // Clearing here drops the events of the launch but keeps those of the opening itself, so a
    // test can still prove that loading the switches wrote nothing.
    ClearTrace();
    Click("Options_OnClick");
    ASSERT_TRUE(WaitWindow("Options", 1));
    Frame();  // the screen's first frame loads the switches
  }
  // Click retries until its timeout, but this tries once, so the switch has to be on screen
  // already.
  void Toggle(const std::string& name, bool on) {
    std::string error;
    ASSERT_TRUE(engine::UI::SetToggleByName(name, on, &error)) << error;
  }
};

TEST_F(OptionsTest, OpeningAndClosingWithoutTouchingASwitchPlaysAndWritesNothing) {
  ReachMenu();
  gm().loops = 4;  // the menu path prepares the arena again on the way back
  Click("Options_OnClick");
  ASSERT_TRUE(WaitWindow("Options", 1));
  EXPECT_FALSE(WindowOpen("MainMenu"));
  // Whatever the opening click traced is dropped here; the counts below cover the idle frames and
  // the closing.
  ClearTrace();
  Frames(10);
  EXPECT_TRUE(options().fromMenu);
  EXPECT_EQ(options().VersionText->text(), "Ver: " + engine::Application::version());
  EXPECT_FALSE(Shown(options().TestSuite));
  EXPECT_TRUE(options().MusicToggle->isOn());

  Click("Close_OnClick");
  EXPECT_EQ(Cues("affirm1"), 0);
  EXPECT_TRUE(Events("pref").empty());
  // Closing saves even when no preference was written, so one save event stands beside an empty
  // list of writes.
  EXPECT_EQ(Events("pref-save").size(), 1u) << "closing saves the store";
  ASSERT_TRUE(WaitClosed("Options", 1));
  EXPECT_TRUE(WindowOpen("MainMenu"));
  // The 4 set above has become 0, which shows that closing took the menu path and prepared the
  // arena.
  EXPECT_EQ(gm().loops, 0);
}

class StoredOffOptionsTest : public OptionsTest {
 protected:
  // The keys for sound effects and hands are left unset, so the test also shows that a missing
  // value loads as on.
  void BeforeScene() override {
    OptionsTest::BeforeScene();
    platform::PlayerPrefs::SetInt("Shake", 2);  // anything but 1 is off
    platform::PlayerPrefs::SetInt("music", 0);
    platform::PlayerPrefs::SetInt("Vibration", 0);
  }
};

TEST_F(StoredOffOptionsTest, SwitchesShowTheStoredValuesAndVibrationHidesWhereTheDeviceCannot) {
  OpenFromMenu();
  EXPECT_FALSE(options().ShakeToggle->isOn());
  EXPECT_FALSE(options().MusicToggle->isOn());
  EXPECT_TRUE(options().SFXToggle->isOn());
  EXPECT_TRUE(options().HandsToggle->isOn());
  ASSERT_FALSE(Ostrel::ToolkitLibrary::Utilities::IsVibrationAvailable()) << "this desktop has no vibration";
  EXPECT_FALSE(Shown(options().VibrationToggle));
  EXPECT_FALSE(Shown(options().VibrationText));
  EXPECT_TRUE(Events("pref").empty());
  Click("Close_OnClick");
  // The default given to GetInt is the opposite of the expected value, so a missing key would read
  // 1 and fail; only a stored 0 passes.
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Vibration", 1), 0) << "a hidden switch keeps its stored value";
  // The 2 is still there: loading shows it as off but does not rewrite it as 0.
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Shake", 1), 2);
}

TEST_F(OptionsTest, EachSwitchStoresAndAppliesItsSettingAtOnce) {
  OpenFromMenu();
  struct Case {
    const char* toggle;
    const char* key;
  };
  for (const Case& c : {Case{"MusicToggle", "music"}, Case{"SFXToggle", "sfx"}, Case{"ShakeToggle", "Shake"},
                        Case{"HandsToggle", "ShowHands"}}) {
    SCOPED_TRACE(c.toggle);
    // Each switch starts from an empty trace. It is not cleared between off and on, so the cue
    // count goes from 1 to 2.
    ClearTrace();
    Toggle(c.toggle, false);
    EXPECT_EQ(Cues("affirm1"), 1);
    // The list must match as a whole: one write of 0 under this key, with no repeat and no other
    // value.
    EXPECT_EQ(Prefs(c.key), std::vector<Json>{0});
    EXPECT_EQ(platform::PlayerPrefs::GetInt(c.key, 1), 0);
    Toggle(c.toggle, true);
    EXPECT_EQ(Cues("affirm1"), 2);
    EXPECT_EQ(platform::PlayerPrefs::GetInt(c.key, 0), 1);
    EXPECT_TRUE(Events("pref-save").empty()) << "switches rely on the save at closing";
  }
}

TEST_F(OptionsTest, WhatEachSwitchAppliesBesidesTheStore) {
  OpenFromMenu();
  Toggle("MusicToggle", false);
  // Off means a volume of 0.01, not 0. The effects switch below drives two categories, "sfx" and
  // "3D", which must move together.
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
  Toggle("SFXToggle", false);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 0.01f);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("3D"), 0.01f);
  Toggle("SFXToggle", true);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 1);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("3D"), 1);

  ClearTrace();
  Toggle("ShakeToggle", false);
  EXPECT_TRUE(Events("shake").empty());
  Toggle("ShakeToggle", true);
  EXPECT_EQ(Events("shake").size(), 1u) << "one preview shake when switched on";

  engine::GameObject& arms = *gm().player->Arms;
  // The flag changes at once, but the arms object stays active while it moves away, so its state
  // is read only after the frames below.
  Toggle("HandsToggle", false);
  EXPECT_FALSE(gm().ArmsOn);
  Frames(150);  // the arms go off screen, then hide
  EXPECT_FALSE(arms.activeSelf());
  EXPECT_NEAR(arms.transform().localPosition().y, PlayerLunder::kArmsOffScreen.y, 1e-3f);
  Toggle("HandsToggle", true);
  EXPECT_TRUE(gm().ArmsOn);
  // No frame has run since the switch, so the arms must become active in the handler itself; only
  // their way back to the idle position takes time.
  EXPECT_TRUE(arms.activeSelf());
  Frames(100);
  EXPECT_NEAR(arms.transform().localPosition().y, PlayerLunder::kArmsIdle.y, 1e-3f);

  // Vibration has no switch on this desktop; its handler only stores and answers.
  ClearTrace();
  options().Vibration_OnChange(false);
  EXPECT_EQ(Prefs("Vibration"), std::vector<Json>{0});
  EXPECT_EQ(Cues("affirm1"), 1);
}

TEST_F(OptionsTest, MusicOffHoldsAtOnceAndAtTheNextStart) {
  OpenFromMenu();
  Toggle("MusicToggle", false);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
  Click("Close_OnClick");
  // The options are not opened again after this restart, so the low music volume has to come from
  // the stored preference at launch. Effects at 1 show that the other category is not lowered with
  // it.
  Restart();
  ReachMenu();
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 1);
}

TEST_F(OptionsTest, LinksOpenTheMakersPagesAndTheStorePage) {
  OpenFromMenu();
  ClearTrace();
  // The order matters: links[0] to links[6] below are read in the order of these clicks.
  for (const char* link : {"VantorTwitter_OnClick", "VantorFacebook_OnClick", "VantorInstagram_OnClick",
                           "VantorYoutube_OnClick", "VantorGames_OnClick", "ContactUs_OnClick", "Rate_OnClick"})
    Click(link);
  const std::vector<std::string> links = Links();
  ASSERT_EQ(links.size(), 7u);
  const auto& social = Ostrel::ToolkitLibrary::ToolkitLibrarySettings::Instance()->UtilitySettings();
  // The social links are checked only for their configured host, while the last three must equal
  // their whole address.
  EXPECT_NE(links[0].find(social.TwitterHost()), std::string::npos) << links[0];
  EXPECT_NE(links[1].find(social.FacebookHost()), std::string::npos) << links[1];
  EXPECT_NE(links[2].find(social.InstagramHost()), std::string::npos) << links[2];
  EXPECT_NE(links[3].find(social.YoutubeHost()), std::string::npos) << links[3];
  EXPECT_EQ(links[4], platform::GameSettings::Get(OptionsManager::kDeveloperPageKey));
  EXPECT_EQ(links[5], platform::GameSettings::Get(OptionsManager::kSupportPageKey));
  EXPECT_EQ(links[6], Constants::DownloadUrl());
  // Two empty strings would also compare equal above, so these lines make sure that both settings
  // really hold a page.
  EXPECT_FALSE(links[4].empty());
  EXPECT_FALSE(links[5].empty());
}

TEST_F(OptionsTest, ASocialLinkWithoutToolkitSettingsIsLoggedAndTheScreenGoesOn) {
  OpenFromMenu();
  // The asset is unregistered before the reset, so that the next request for the settings finds
  // nothing to load.
  engine::Resources::Unregister(Ostrel::ToolkitLibrary::ToolkitLibrarySettings::DefaultSettingsAssetName);
  Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
  ClearTrace();
  Click("VantorTwitter_OnClick");
  Frames(5);
  std::vector<std::string> failures;
  for (const Json& e : Events("log"))
    if (e["type"] == "Exception") failures.push_back(e["message"].get<std::string>());
  ASSERT_EQ(failures.size(), 1u);
  // rfind with start position 0 can match only at the beginning, so this tests that the message
  // starts with the exception's name.
  EXPECT_EQ(failures[0].rfind("PluginNotConfiguredException: ", 0), 0u) << failures[0];
  EXPECT_TRUE(Links().empty());

  // The screen still answers: a link that needs no toolkit settings, then the way back.
  EXPECT_TRUE(WindowOpen("Options"));
  Click("ContactUs_OnClick");
  EXPECT_EQ(Links().size(), 1u);
  Click("Close_OnClick");
  EXPECT_TRUE(WaitWindow("MainMenu", 2));
}

TEST_F(OptionsTest, FromTheGameOverScreenClosingShowsAFreshGameOverWithoutTheReveal) {
  ReachGameOver(3);
  Frames(60);
  Click("Options_OnClick");
  ASSERT_TRUE(WaitWindow("Options", 1));
  EXPECT_FALSE(WindowOpen("GameOver"));
  Frame();
  // This flag tells the two ways back apart: true returns to the menu and resets the loops, false
  // returns to the game over and keeps them.
  EXPECT_FALSE(options().fromMenu);
  Click("Close_OnClick");
  ASSERT_TRUE(WaitWindow("GameOver", 1));
  // CanClick looks once without waiting, so a button still hidden by a reveal would fail here.
  EXPECT_TRUE(CanClick("Rerun")) << "shown at once, no reveal";
  EXPECT_EQ(Texts("Loops").back(), "3");
  EXPECT_EQ(gm().loops, 3) << "the arena was not prepared again";
}

}  // namespace
}  // namespace VantorGames::testing
