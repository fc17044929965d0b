// OptionsWindow: the options screen's layout — five labelled switches, the version line,
// the maker's pages and the game's store page, and the way back.
#include <string>
#include "screens/OptionsManager.h"
#include "screens/templates/WindowKit.h"
#include "screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {

// A switch row: its label on the left, the switch (face and check mark) on the right.
// The label is its own object so the vibration row can hide it with the switch.
engine::Toggle* SwitchRow(GameObject& parent, const std::string& name, const std::string& labelName, float y,
                          const std::string& label, const std::string& handler, std::function<void(bool)> onChange,
                          GameObject** labelObject = nullptr) {
  engine::Text* text = TextBox(parent, labelName, {0.36f, y}, {600, 90}, 48, label);
  text->alignment = engine::TextAnchor::MiddleLeft;
  if (labelObject) *labelObject = &text->gameObject();
  engine::RectTransform* face = Box(parent, name, {0.8f, y}, {150, 90});
  Fill(face->gameObject(), kButtonFace);
  auto* toggle = face->gameObject().AddComponent<engine::Toggle>();
  engine::RectTransform* mark = Area(face->gameObject(), "Checkmark", {0.08f, 0.12f}, {0.92f, 0.88f});
  toggle->graphic = Fill(mark->gameObject(), kInk);
  toggle->graphic->raycastTarget = false;
  toggle->AddListener(handler, std::move(onChange));
  return toggle;
}

}  // namespace

void BuildOptions(GameObject& root) {
  MakeWindow(root, kMenuOrder);
  auto* options = root.AddComponent<OptionsManager>();
  Ref<OptionsManager> o(options);
  auto click = [o](void (OptionsManager::*handler)()) {
    return [o, handler] {
      if (o) (o.get()->*handler)();
    };
  };
  auto change = [o](void (OptionsManager::*handler)(bool)) {
    return [o, handler](bool value) {
      if (o) (o.get()->*handler)(value);
    };
  };

  engine::RectTransform* back = Area(root, "Background", {0, 0}, {1, 1});
  Structural(back->gameObject());
  options->Background = Fill(back->gameObject(), kInk.WithAlpha(0.8f));

  GameObject& page = SafePage(root)->gameObject();
  TextBox(page, "Title", {0.5f, 0.92f}, {900, 130}, 96, "OPTIONS", kPrimaryInk);

  engine::RectTransform* panel = Area(page, "Panel", {0.06f, 0.42f}, {0.94f, 0.85f});
  Fill(panel->gameObject(), kPanel);
  GameObject& p = panel->gameObject();
  options->HandsToggle =
      SwitchRow(p, "HandsToggle", "HandsText", 0.88f, "ARMS & HANDS", "ShowHands_OnChange",
                change(&OptionsManager::ShowHands_OnChange));
  options->ShakeToggle = SwitchRow(p, "ShakeToggle", "ShakeText", 0.69f, "CAMERA SHAKE", "Shake_OnChange",
                                   change(&OptionsManager::Shake_OnChange));
  GameObject* vibrationLabel = nullptr;
  options->VibrationToggle = SwitchRow(p, "VibrationToggle", "VibrationText", 0.5f, "VIBRATION", "Vibration_OnChange",
                                       change(&OptionsManager::Vibration_OnChange), &vibrationLabel);
  options->VibrationText = vibrationLabel;
  options->MusicToggle = SwitchRow(p, "MusicToggle", "MusicText", 0.31f, "MUSIC", "Music_OnChange",
                                   change(&OptionsManager::Music_OnChange));
  options->SFXToggle = SwitchRow(p, "SFXToggle", "SFXText", 0.12f, "SOUND EFFECTS", "SFX_OnChange",
                                 change(&OptionsManager::SFX_OnChange));

  // The maker's pages: four social sites, then its games, support and this game's page.
  struct Link {
    const char* name;
    const char* label;
    const char* handler;
    void (OptionsManager::*action)();
    engine::Vector2 at;
  };
  const Link links[] = {
      {"TwitterButton", "X", "VantorTwitter_OnClick", &OptionsManager::VantorTwitter_OnClick, {0.2f, 0.34f}},
      {"FacebookButton", "FB", "VantorFacebook_OnClick", &OptionsManager::VantorFacebook_OnClick, {0.4f, 0.34f}},
      {"InstagramButton", "IG", "VantorInstagram_OnClick", &OptionsManager::VantorInstagram_OnClick, {0.6f, 0.34f}},
      {"YoutubeButton", "YT", "VantorYoutube_OnClick", &OptionsManager::VantorYoutube_OnClick, {0.8f, 0.34f}},
  };
  for (const Link& l : links) MakeButton(page, l.name, l.at, {150, 110}, l.label, 44, l.handler, click(l.action));
  MakeButton(page, "MoreGamesButton", {0.27f, 0.25f}, {420, 110}, "MORE GAMES", 40, "VantorGames_OnClick",
             click(&OptionsManager::VantorGames_OnClick));
  MakeButton(page, "ContactButton", {0.73f, 0.25f}, {420, 110}, "SUPPORT", 40, "ContactUs_OnClick",
             click(&OptionsManager::ContactUs_OnClick));
  MakeButton(page, "RateButton", {0.5f, 0.16f}, {560, 110}, "RATE LUNDER", 44, "Rate_OnClick",
             click(&OptionsManager::Rate_OnClick), true);
  engine::Button* suite = MakeButton(page, "TestSuite", {0.85f, 0.06f}, {200, 80}, "ADS TEST", 28, "TestSuite_OnClick",
                                     click(&OptionsManager::TestSuite_OnClick));
  options->TestSuite = &suite->gameObject();

  MakeButton(page, "CloseButton", {0.5f, 0.06f}, {400, 110}, "CLOSE", 48, "Close_OnClick",
             click(&OptionsManager::Close_OnClick))
      ->isCancel = true;
  options->VersionText = TextBox(page, "VersionText", {0.15f, 0.02f}, {360, 60}, 30, "", kDimInk);
}

}  // namespace VantorGames::screens
