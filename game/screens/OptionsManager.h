// OptionsManager: the options screen — five switches stored and applied at once, the
// version line, and the links to the maker's pages and the game's store page.
#pragma once
#include <string>
#include "engine/GameObject.h"
#include "engine/UI.h"

namespace VantorGames {

class OptionsManager : public engine::Component {
 public:
  engine::Ref<engine::Image> Background;
  engine::Ref<engine::Toggle> HandsToggle, ShakeToggle, VibrationToggle, MusicToggle, SFXToggle;
  engine::Ref<engine::GameObject> VibrationText;
  engine::Ref<engine::Text> VersionText;
  engine::Ref<engine::GameObject> TestSuite;

  bool fromMenu = false;  // opened from the main menu (else from the game-over screen)
  bool _init = false;     // the switches are being loaded: their change events are ignored

  // Switch handlers.
  void ShowHands_OnChange(bool value);
  void Shake_OnChange(bool value);
  void Vibration_OnChange(bool value);
  void Music_OnChange(bool value);
  void SFX_OnChange(bool value);

  // Button handlers.
  void Close_OnClick();
  void VantorTwitter_OnClick();
  void VantorFacebook_OnClick();
  void VantorInstagram_OnClick();
  void VantorYoutube_OnClick();
  void VantorGames_OnClick();
  void ContactUs_OnClick();
  void Rate_OnClick();
  void OpenURL(const std::string& url);
  void TestSuite_OnClick();

  // Where the maker's pages live: deployment values of the game's settings.
  static constexpr const char* kDeveloperPageKey = "DeveloperPageUrl";
  static constexpr const char* kSupportPageKey = "SupportUrl";

  void Awake() override;
  void Start() override;
};

}  // namespace VantorGames
