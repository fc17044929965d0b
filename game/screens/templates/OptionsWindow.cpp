// OptionsWindow: the options screen's layout — five labelled switches, the version line,
// the maker's pages and the game's store page, and the way back.
#include <string>
#include "game/screens/OptionsManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {

// Everything sits at fixed distances from the page's centre, in a column under 940 units
// tall, so the same layout fits an upright phone and a landscape screen (966 units high).
constexpr float kRowGap = 85;

// A switch row: its label on the left, the switch (face and check mark) on the right.
// The label is its own object so the vibration row can hide it with the switch.
engine::Toggle* SwitchRow(GameObject& parent, const std::string& name, const std::string& labelName, float y,
                          const std::string& label, const std::string& handler, std::function<void(bool)> onChange,
                          GameObject** labelObject = nullptr) {
  // The label spans x from -390 to 170 and the switch from 250 to 390, so the pair is balanced
  // about the panel's centre with a gap of 80 units.
  engine::RectTransform* box = Box(parent, labelName, {0.5f, 0.5f}, {560, 76}, {-110, y});
  engine::Text* text = Label(box->gameObject(), label, 44, kInk, engine::TextAnchor::MiddleLeft);
  // Label puts the text component on the box itself, so hiding this object hides the whole label.
  // Rows that never need this leave the pointer null.
  if (labelObject) *labelObject = &text->gameObject();
  engine::RectTransform* face = Box(parent, name, {0.5f, 0.5f}, {140, 76}, {320, y});
  Fill(face->gameObject(), kButtonFace);
  auto* toggle = face->gameObject().AddComponent<engine::Toggle>();
  // The mark is a child inset within the face and becomes the toggle's graphic. It takes no
  // raycasts, so a tap on it goes to the face that carries the toggle.
  engine::RectTransform* mark = Area(face->gameObject(), "Checkmark", {0.08f, 0.12f}, {0.92f, 0.88f});
  toggle->graphic = Fill(mark->gameObject(), kInk);
  toggle->graphic->raycastTarget = false;
  toggle->AddListener(handler, std::move(onChange));
  return toggle;
}

// MakeButton takes no offset, so the button is first built on the page's centre and then moved.
// The position is therefore in canvas units from that centre, y upward.
engine::Button* Centred(GameObject& page, const char* name, engine::Vector2 at, engine::Vector2 size, const char* label,
                        int fontSize, const char* handler, std::function<void()> action, bool primary = false) {
  engine::Button* b = MakeButton(page, name, {0.5f, 0.5f}, size, label, fontSize, handler, std::move(action), primary);
  b->rectTransform()->SetAnchoredPosition(at);
  return b;
}

}  // namespace

void BuildOptions(GameObject& root) {
  MakeWindow(root, kMenuOrder);
  auto* options = root.AddComponent<OptionsManager>();
  Ref<OptionsManager> o(options);
  // Turns a member function into a button callback. The inner lambda copies both the handle and
  // the member pointer, since it is called after this builder and its locals have gone.
  auto click = [o](void (OptionsManager::*handler)()) {
    return [o, handler] {
      if (o) (o.get()->*handler)();
    };
  };
  // The same wrapper for switches, passing the toggle's new value on to the handler.
  auto change = [o](void (OptionsManager::*handler)(bool)) {
    return [o, handler](bool value) {
      if (o) (o.get()->*handler)(value);
    };
  };

  // Hangs from the root rather than the page, so the dimming reaches the screen's edges outside
  // the safe area. It is exempt from the reveal and so stays shown while the other pieces pop in.
  engine::RectTransform* back = Area(root, "Background", {0, 0}, {1, 1});
  ExemptFromReveal(back->gameObject());
  options->Background = Fill(back->gameObject(), kInk.WithAlpha(0.8f));

  GameObject& page = SafePage(root)->gameObject();
  TextBox(page, "Title", {0.5f, 0.5f}, {900, 100}, 80, "OPTIONS", kPrimaryInk)
      ->rectTransform()
      ->SetAnchoredPosition({0, 420});

  // The panel spans y from -90 to 350 on the page. Row positions are measured from its own centre:
  // the outer rows at 170 and -170 are 76 high, so they end at 208 and -208, inside its half
  // height of 220.
  engine::RectTransform* panel = Box(page, "Panel", {0.5f, 0.5f}, {860, 440}, {0, 130});
  Fill(panel->gameObject(), kPanel);
  GameObject& p = panel->gameObject();
  options->HandsToggle = SwitchRow(p, "HandsToggle", "HandsText", 2 * kRowGap, "ARMS & HANDS", "ShowHands_OnChange",
                                   change(&OptionsManager::ShowHands_OnChange));
  options->ShakeToggle = SwitchRow(p, "ShakeToggle", "ShakeText", kRowGap, "CAMERA SHAKE", "Shake_OnChange",
                                   change(&OptionsManager::Shake_OnChange));
  // SwitchRow writes the label's object here, and the manager keeps it beside the toggle so that
  // both halves of the row can be hidden.
  GameObject* vibrationLabel = nullptr;
  options->VibrationToggle = SwitchRow(p, "VibrationToggle", "VibrationText", 0, "VIBRATION", "Vibration_OnChange",
                                       change(&OptionsManager::Vibration_OnChange), &vibrationLabel);
  options->VibrationText = vibrationLabel;
  options->MusicToggle = SwitchRow(p, "MusicToggle", "MusicText", -kRowGap, "MUSIC", "Music_OnChange",
                                   change(&OptionsManager::Music_OnChange));
  options->SFXToggle = SwitchRow(p, "SFXToggle", "SFXText", -2 * kRowGap, "SOUND EFFECTS", "SFX_OnChange",
                                 change(&OptionsManager::SFX_OnChange));

  // The maker's pages: four social sites, then its games, support and this game's page.
  Centred(page, "TwitterButton", {-300, -150}, {130, 90}, "X", 40, "VantorTwitter_OnClick",
          click(&OptionsManager::VantorTwitter_OnClick));
  Centred(page, "FacebookButton", {-100, -150}, {130, 90}, "FB", 40, "VantorFacebook_OnClick",
          click(&OptionsManager::VantorFacebook_OnClick));
  Centred(page, "InstagramButton", {100, -150}, {130, 90}, "IG", 40, "VantorInstagram_OnClick",
          click(&OptionsManager::VantorInstagram_OnClick));
  Centred(page, "YoutubeButton", {300, -150}, {130, 90}, "YT", 40, "VantorYoutube_OnClick",
          click(&OptionsManager::VantorYoutube_OnClick));
  // Buttons 260 wide placed 290 apart leave gaps of 30, and the row ends at 420 either side, just
  // within the panel's half width of 430.
  Centred(page, "MoreGamesButton", {-290, -255}, {260, 90}, "MORE GAMES", 34, "VantorGames_OnClick",
          click(&OptionsManager::VantorGames_OnClick));
  Centred(page, "ContactButton", {0, -255}, {260, 90}, "SUPPORT", 34, "ContactUs_OnClick",
          click(&OptionsManager::ContactUs_OnClick));
  Centred(page, "RateButton", {290, -255}, {260, 90}, "RATE", 34, "Rate_OnClick", click(&OptionsManager::Rate_OnClick),
          true);
  Centred(page, "CloseButton", {0, -360}, {360, 90}, "CLOSE", 44, "Close_OnClick", click(&OptionsManager::Close_OnClick))
      ->isCancel = true;
  // Ends at y = -465, the lowest edge on the page. The title's top is at 470, so the column is 935
  // units tall; moving either outward soon breaks the 940 limit.
  engine::Button* suite = Centred(page, "TestSuite", {330, -440}, {200, 50}, "ADS TEST", 26, "TestSuite_OnClick",
                                  click(&OptionsManager::TestSuite_OnClick));
  options->TestSuite = &suite->gameObject();
  // Built without text; the manager reaches it through this pointer. Its right edge at 180 stays
  // clear of the test button, which starts at 230.
  options->VersionText = TextBox(page, "VersionText", {0.5f, 0.5f}, {360, 50}, 28, "", kDimInk);
  options->VersionText->rectTransform()->SetAnchoredPosition({0, -440});
}

}  // namespace VantorGames::screens
