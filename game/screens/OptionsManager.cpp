// OptionsManager: loads the switches without reacting to them, then stores and applies
// each change; closing saves the store and goes back where the player came from.
#include "game/screens/OptionsManager.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "ostrel/ads/Advertising.h"
#include "ostrel/utilities/Utilities.h"
#include "game/general/AudioCues.h"
#include "platform/CameraShake.h"
#include "platform/GameSettings.h"
#include "platform/PlayerPrefs.h"
#include "game/run/Constants.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using Ostrel::ToolkitLibrary::Utilities;

namespace {
// Start copies the stored settings into the switches while _init is up, and the change handlers
// return at once during that time. Later changes write 0 or 1 to PlayerPrefs, and where there is
// something to apply, such as a volume or the runner's arms, the handler does so in the same call.
// Awake notes where the screen was opened from, and Close_OnClick uses that to choose the way back
// after saving.
constexpr float kOffVolume = 0.01f;  // off is nearly silent, never 0

// A key that was never stored reads as on through the default of 1; a stored value other than 1,
// such as 0 or 2, reads as off.
bool IsOn(const char* key) { return platform::PlayerPrefs::GetInt(key, 1) == 1; }
void Load(const engine::Ref<engine::Toggle>& toggle, bool on) {
  if (toggle) toggle->SetIsOn(on);
}
}  // namespace

void OptionsManager::Awake() {
  // The screen manager notes where the screen is opened from just before creating it.
  if (uiManager* ui = uiManager::Instance()) fromMenu = ui->optionsFromMenu();
}

void OptionsManager::Start() {
  if (TestSuite) TestSuite->SetActive(false);
  // The flag must be up before the first SetIsOn and come down after the last. Otherwise loading
  // would play cues, write the settings back and, with Shake on, shake the camera.
  _init = true;
  if (VersionText) VersionText->SetText("Ver: " + engine::Application::version());
  if (GameManager* gm = GameManager::Instance())
    if (Background) Background->color = gm->glowCol.WithAlpha(0.8f);
  Load(HandsToggle, IsOn("ShowHands"));
  Load(ShakeToggle, IsOn("Shake"));
  Load(MusicToggle, IsOn("music"));
  Load(SFXToggle, IsOn("sfx"));
  // Where vibration is not available the label and switch are hidden, but the switch still takes
  // its stored value.
  if (VibrationToggle) {
    const bool available = Utilities::IsVibrationAvailable();
    if (VibrationText) VibrationText->SetActive(available);
    VibrationToggle->gameObject().SetActive(available);
    VibrationToggle->SetIsOn(IsOn("Vibration"));
  }
  _init = false;
}

// ---------------------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------------------
void OptionsManager::ShowHands_OnChange(bool value) {
  if (_init) return;
  AudioCues::Play("affirm1");
  // Stored before the checks below, so the choice is kept even when there is no game manager or
  // runner to apply it to.
  platform::PlayerPrefs::SetInt("ShowHands", value ? 1 : 0);
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  gm->ArmsOn = value;
  PlayerLunder* runner = gm->player.get();
  if (!runner) return;
  if (value) {
    if (runner->Arms) runner->Arms->SetActive(true);
    runner->PlayerArmsIdle(0);
  } else {
    // Turning the hands off leaves the Arms object active here and sends the arms away through the
    // runner instead.
    runner->PlayerArmsOffScreen();
  }
}

void OptionsManager::Shake_OnChange(bool value) {
  if (_init) return;
  AudioCues::Play("affirm1");
  platform::PlayerPrefs::SetInt("Shake", value ? 1 : 0);
  // Only switching on gives a shake at once; switching off just stores the 0.
  if (value) platform::CameraShake::ShakeAll();
}

void OptionsManager::Vibration_OnChange(bool value) {
  if (_init) return;
  platform::PlayerPrefs::SetInt("Vibration", value ? 1 : 0);
  AudioCues::Play("affirm1");
}

void OptionsManager::Music_OnChange(bool value) {
  if (_init) return;
  AudioCues::SetCategoryVolume("music", value ? 1.f : kOffVolume);
  platform::PlayerPrefs::SetInt("music", value ? 1 : 0);
  AudioCues::Play("affirm1");
}

void OptionsManager::SFX_OnChange(bool value) {
  if (_init) return;
  const float volume = value ? 1.f : kOffVolume;
  AudioCues::SetCategoryVolume("sfx", volume);
  // The "3D" category follows the same switch: off puts both at 0.01, on puts both back to 1.
  // Leaving it out would keep those sounds at full volume.
  AudioCues::SetCategoryVolume("3D", volume);
  platform::PlayerPrefs::SetInt("sfx", value ? 1 : 0);
  AudioCues::Play("affirm1");
}

// ---------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------
void OptionsManager::Close_OnClick() {
  // The switch handlers only set values, so this is where they are saved, before the screen goes.
  platform::PlayerPrefs::Save();
  if (uiManager* ui = uiManager::Instance()) {
    if (fromMenu)
      ui->LaunchMainMenu(true);
    else
      ui->GameOver(false);
  }
  // Removal comes last because fromMenu is read above, and it happens even when there is no
  // uiManager to open another screen.
  gameObject().world().Destroy(&gameObject());
}

void OptionsManager::VantorTwitter_OnClick() { Utilities::OpenTwitter(); }
void OptionsManager::VantorFacebook_OnClick() { Utilities::OpenFacebook(); }
void OptionsManager::VantorInstagram_OnClick() { Utilities::OpenInstagram(); }
void OptionsManager::VantorYoutube_OnClick() { Utilities::OpenYouTube(); }

// The address is looked up by its key at each press rather than kept in this screen.
void OptionsManager::VantorGames_OnClick() { OpenURL(platform::GameSettings::Get(kDeveloperPageKey)); }
void OptionsManager::ContactUs_OnClick() { OpenURL(platform::GameSettings::Get(kSupportPageKey)); }
void OptionsManager::Rate_OnClick() { OpenURL(Constants::DownloadUrl()); }

void OptionsManager::OpenURL(const std::string& url) { engine::Application::OpenURL(url); }

void OptionsManager::TestSuite_OnClick() { Ostrel::ToolkitLibrary::Advertising::ShowTestSuite(); }

}  // namespace VantorGames
