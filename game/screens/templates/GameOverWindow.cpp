// GameOverWindow: the game-over screen's two complete layouts (portrait and landscape),
// the 50-loop congratulation with its clip "congrats", and the audio window's pieces.
#include "engine/Animation.h"
#include "game/screens/GameOverUIManager.h"
#include "game/screens/uiManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;
using engine::Vector2;

namespace {

// Where one layout puts its pieces, in fractions of the page.
struct LayoutPlan {
  const char* name;
  Vector2 loopsTitle, loops, best, rank, stats;
  Vector2 statsSize;
  // Fractions of the button holder, not of the page. The holder spans the lowest 0.3 of the
  // layout, so the portrait rerun button at 0.7 sits at 0.7 * 0.3 = 0.21 of the layout's height.
  Vector2 rerun, home, shop, leader;
  Vector2 rerunSize;
  Vector2 rate, share, options, audio;  // the small round controls, in fractions of the layout
};

// The values are matched to the fields of LayoutPlan by position alone. Since most of them are
// pairs of the same type, a swapped or inserted field would compile and move the wrong piece.
constexpr LayoutPlan kPortrait{"Vertical",
                               {0.5f, 0.88f}, {0.5f, 0.8f}, {0.5f, 0.71f}, {0.5f, 0.655f}, {0.5f, 0.5f}, {860, 360},
                               {0.5f, 0.7f}, {0.2f, 0.28f}, {0.5f, 0.28f}, {0.8f, 0.28f}, {620, 160},
                               // a column in the top left corner, clear of the figures
                               {0.1f, 0.95f}, {0.1f, 0.89f}, {0.1f, 0.83f}, {0.1f, 0.77f}};
constexpr LayoutPlan kLandscape{"Horizontal",
                                {0.27f, 0.88f}, {0.27f, 0.7f}, {0.27f, 0.5f}, {0.27f, 0.4f}, {0.72f, 0.62f}, {860, 330},
                                {0.5f, 0.5f}, {0.16f, 0.5f}, {0.78f, 0.5f}, {0.92f, 0.5f}, {520, 140},
                                // a row above the statistics
                                {0.5f, 0.9f}, {0.6f, 0.9f}, {0.7f, 0.9f}, {0.8f, 0.9f}};

// In the same order as the two arrays in BuildLayout, values and valueNames; the row number
// indexes all three.
constexpr const char* kStatNames[] = {"CONTINUES", "LOOP STREAK", "JUMPS", "TOP SPEED"};

// Builds one full layout and appends its pieces to the screen's lists. Each call adds one entry to
// every list it touches, so the same index in any of these lists belongs to the same layout. A
// piece left out of one layout would break that pairing.
GameObject& BuildLayout(GameOverUIManager& screen, GameObject& page, const LayoutPlan& plan) {
  // The button handlers capture this reference and test it before the call, so a press that
  // arrives after the screen is gone does nothing.
  Ref<GameOverUIManager> s(&screen);
  // The containers are exempted while the pieces inside them are not: a hidden container would
  // keep its children out of sight even after their own turn in the cascade.
  GameObject& layout = ExemptFromReveal(Area(page, plan.name, {0, 0}, {1, 1})->gameObject());

  engine::RectTransform* back = Area(layout, "background", {0, 0}, {1, 1});
  ExemptFromReveal(back->gameObject());
  screen.background.emplace_back(Fill(back->gameObject(), kInk.WithAlpha(0.8f)));

  TextBox(layout, "LoopsTitle", plan.loopsTitle, {600, 80}, 56, "LOOPS", kPrimaryInk);
  screen.Loops.emplace_back(TextBox(layout, "Loops", plan.loops, {600, 220}, 200, "", kInk));
  engine::Text* best = TextBox(layout, "Best", plan.best, {860, 80}, 52, "", kInk);
  screen.Best.emplace_back(best);
  screen.Bestobj.emplace_back(&best->gameObject());
  screen.RunRank.emplace_back(TextBox(layout, "RunRank", plan.rank, {860, 64}, 40, "", kDimInk));

  // The statistics panel stays hidden until the screen's first frame fills it.
  engine::RectTransform* panel = Box(layout, "stats", plan.stats, plan.statsSize);
  Fill(panel->gameObject(), kPanel);
  // Pointers to the screen's own lists, so the loop below appends to those lists and not to
  // copies.
  std::vector<Ref<engine::Text>>* values[] = {&screen.ContinuesStat, &screen.LoopStreakStat, &screen.JumpsStat,
                                              &screen.VelocityStat};
  const char* valueNames[] = {"ContinuesStat", "LoopStreakStat", "JumpsStat", "VelocityStat"};
  for (int row = 0; row < 4; ++row) {
    // Rows run downwards from 0.83 in steps of 0.22: 0.83, 0.61, 0.39 and 0.17. That centres the
    // four rows on the middle of the panel; a fifth would land at -0.05, below its lower edge.
    const float y = 0.83f - 0.22f * static_cast<float>(row);
    engine::RectTransform* name = Box(panel->gameObject(), std::string("Name") + valueNames[row], {0.32f, y}, {460, 70});
    Label(name->gameObject(), kStatNames[row], 40, kDimInk, engine::TextAnchor::MiddleLeft);
    engine::RectTransform* value = Box(panel->gameObject(), valueNames[row], {0.78f, y}, {300, 70});
    values[row]->emplace_back(Label(value->gameObject(), "", 48, kInk, engine::TextAnchor::MiddleRight));
  }
  screen.stats.emplace_back(&panel->gameObject());
  panel->gameObject().SetActive(false);

  // Spans the full width and the lowest 0.3 of the layout. The buttons placed in it take their
  // fractions from this strip, so changing its height moves them too.
  engine::RectTransform* buttons = Area(layout, "ButtonHolder", {0, 0}, {1, 0.3f});
  ExemptFromReveal(buttons->gameObject());
  screen.ButtonHolder.emplace_back(buttons);
  GameObject& b = buttons->gameObject();
  MakeButton(b, "RerunButton", plan.rerun, plan.rerunSize, "RUN AGAIN", 64, "Rerun", [s] { if (s) s->Rerun(); }, true);
  MakeButton(b, "HomeButton", plan.home, {250, 110}, "HOME", 40, "HomeGo", [s] { if (s) s->HomeGo(); })->isCancel = true;
  MakeButton(b, "ShopButton", plan.shop, {250, 110}, "CREDITS", 40, "OpenShop_OnClick",
             [s] { if (s) s->OpenShop_OnClick(); });
  engine::Button* leader = MakeButton(b, "LeaderButton", plan.leader, {250, 110}, "RANKS", 40, "Leader_OnClick",
                                      [s] { if (s) s->Leader_OnClick(); });
  // The scene binds the leaderboard window to the same button.
  leader->AddListener("Leaderboard", [] { if (uiManager* ui = uiManager::Instance()) ui->Leaderboard(); });

  GameObject& later = ExemptFromReveal(Area(layout, "RoundControls", {0, 0}, {1, 1})->gameObject());
  const Vector2 small{130, 96};
  engine::RectTransform* pulse = Box(later, "RatePulse", plan.rate, {100, 100});
  // The ring shares its centre with the RATE button, so it is taken out of hit testing and cannot
  // catch the button's presses.
  Fill(pulse->gameObject(), kInk, "ring")->raycastTarget = false;
  screen.RatePulse.emplace_back(pulse);
  MakeButton(later, "RateButton", plan.rate, small, "RATE", 26, "Rate_OnClick", [s] { if (s) s->Rate_OnClick(); });
  MakeButton(later, "ShareButton", plan.share, small, "SHARE", 26, "Share_OnClick",
             [s] { if (s) s->Share_OnClick(); });
  MakeButton(later, "OptionsButton", plan.options, small, "OPTIONS", 26, "Options_OnClick",
             [s] { if (s) s->Options_OnClick(); });
  // Put together by hand because it carries two icons instead of a label. Both icons are left
  // active here; the screen gets them through AudioOn and AudioOff to switch between them.
  engine::RectTransform* audio = Box(later, "AudioButton", plan.audio, small);
  Fill(audio->gameObject(), kButtonFace);
  audio->gameObject().AddComponent<engine::Button>()->AddListener("AudioWindow", [s] { if (s) s->AudioWindow(); });
  screen.AudioOn.emplace_back(Fill(Area(audio->gameObject(), "AudioOn", {0, 0}, {1, 1})->gameObject(), kInk, "audio_on"));
  screen.AudioOff.emplace_back(
      Fill(Area(audio->gameObject(), "AudioOff", {0, 0}, {1, 1})->gameObject(), kDimInk, "audio_off"));
  return layout;
}

// Builds the dimmer and the message panel, hands both to the screen and leaves them hidden. The
// object names matter: the curves of the clip "congrats" find their targets by them.
void BuildCongrats(GameOverUIManager& screen, GameObject& page) {
  Ref<GameOverUIManager> s(&screen);
  engine::RectTransform* dim = Area(page, "CongratsDarken", {0, 0}, {1, 1});
  Fill(dim->gameObject(), kShade);
  screen.CongratsDarken = &dim->gameObject();
  engine::RectTransform* message = Box(page, "CongratsMessage", {0.5f, 0.5f}, {820, 620});
  Fill(message->gameObject(), kInk);
  screen.CongratsMessage = &message->gameObject();
  GameObject& m = message->gameObject();
  TextBox(m, "Heading", {0.5f, 0.82f}, {760, 120}, 96, "50 LOOPS!", kPrimaryInk);
  TextBox(m, "Message", {0.5f, 0.56f}, {760, 120}, 48, "You beat Lunder", kPrimaryInk);
  MakeButton(m, "CloseCongratsButton", {0.5f, 0.2f}, {420, 120}, "GREAT", 52, "CloseCongrats",
             [s] { if (s) s->CloseCongrats(); });
  dim->gameObject().SetActive(false);
  m.SetActive(false);
}

// Like the congratulation, built once for both layouts and left hidden. The names "darken" and
// "audioWindowObj" are the ones the clip "audiocontrol" addresses.
void BuildAudioWindow(GameOverUIManager& screen, GameObject& page) {
  engine::RectTransform* dim = Area(page, "darken", {0, 0}, {1, 1});
  Fill(dim->gameObject(), kShade);
  screen.darken = &dim->gameObject();
  engine::RectTransform* window = Box(page, "audioWindowObj", {0.5f, 0.5f}, {760, 520});
  Fill(window->gameObject(), kInk);
  screen.audioWindowObj = window;
  GameObject& w = window->gameObject();
  TextBox(w, "MusicLabel", {0.3f, 0.66f}, {360, 90}, 48, "MUSIC", kPrimaryInk);
  screen.musicText = TextBox(w, "musicText", {0.74f, 0.66f}, {260, 90}, 48, "", kPrimaryInk);
  TextBox(w, "FxLabel", {0.3f, 0.34f}, {360, 90}, 48, "SOUND", kPrimaryInk);
  screen.fxText = TextBox(w, "fxText", {0.74f, 0.34f}, {260, 90}, 48, "", kPrimaryInk);
  // The two switches share their handler; their object names tell them apart.
  Ref<GameOverUIManager> s(&screen);
  // The switch has the place and size of musicText and no label of its own; the sound switch is
  // paired with fxText in the same way. The handler learns which one was pressed from its
  // argument, 0 for music and 1 for sound.
  MakeButton(w, "MusicButton", {0.74f, 0.66f}, {260, 90}, "", 48, "ToggleAudio", [s] { if (s) s->ToggleAudio(0); });
  MakeButton(w, "FxButton", {0.74f, 0.34f}, {260, 90}, "", 48, "ToggleAudio", [s] { if (s) s->ToggleAudio(1); });
  MakeButton(w, "CloseAudioButton", {0.5f, 0.1f}, {320, 90}, "CLOSE", 40, "CloseAudio", [s] { if (s) s->CloseAudio(); },
             true)
      ->isCancel = true;
  dim->gameObject().SetActive(false);
  w.SetActive(false);
}

}  // namespace

// The component is added before the pieces are built, because the builders write their references
// into it. Both layouts are built up front and stay loaded; the portrait one starts active and the
// landscape one hidden.
void BuildGameOver(GameObject& root) {
  MakeWindow(root, kMenuOrder);
  auto* screen = root.AddComponent<GameOverUIManager>();
  GameObject& page = SafePage(root)->gameObject();

  // Portrait goes first, which gives it index 0 in the screen's lists and landscape index 1.
  // Swapping the two calls would swap the entries without any error.
  screen->Vertical = &BuildLayout(*screen, page, kPortrait);
  GameObject& landscape = BuildLayout(*screen, page, kLandscape);
  screen->Horizontal = &landscape;
  landscape.SetActive(false);

  BuildCongrats(*screen, page);
  BuildAudioWindow(*screen, page);

  // The congratulation pops in and back out; its first frame flips the panel.
  auto congrats = std::make_shared<engine::AnimationClip>("congrats", 0.5f);
  // The paths start below the root, which holds the Animation, and have to match the object names
  // given in BuildCongrats. The last keys sit at 0.5, the length of the clip, so the panel is at
  // full size just as the clip ends.
  congrats->SetCurve("Page/CongratsMessage", engine::ClipProperty::LocalScaleX, {{0, 0.6f}, {0.5f, 1}});
  congrats->SetCurve("Page/CongratsMessage", engine::ClipProperty::LocalScaleY, {{0, 0.6f}, {0.5f, 1}});
  // Ends at the alpha of kShade itself, so the finished fade looks the same as the fill the dimmer
  // was built with.
  congrats->SetCurve("Page/CongratsDarken", engine::ClipProperty::ColorA, {{0, 0}, {0.5f, kShade.a}});
  // Time 0 is where the clip starts when played forwards and where it ends when played backwards,
  // so one event serves both the opening and the closing. The text is a message name and has to
  // match its receiver letter for letter.
  congrats->AddEvent(0, "TottleCongrats");
  auto* anim = root.AddComponent<engine::Animation>();
  anim->AddClip(congrats);

  // The audio window pops in the same way; its first frame flips the window and its dimmer.
  auto audio = std::make_shared<engine::AnimationClip>("audiocontrol", 0.3f);
  // Shorter than the congratulation: the keys end at 0.3, the length of this clip. Changing the
  // length means moving the last keys of all three curves with it.
  audio->SetCurve("Page/audioWindowObj", engine::ClipProperty::LocalScaleX, {{0, 0.6f}, {0.3f, 1}});
  audio->SetCurve("Page/audioWindowObj", engine::ClipProperty::LocalScaleY, {{0, 0.6f}, {0.3f, 1}});
  audio->SetCurve("Page/darken", engine::ClipProperty::ColorA, {{0, 0}, {0.3f, kShade.a}});
  audio->AddEvent(0, "HideAudio");
  // Both clips share the one Animation on the root and are told apart by their names.
  anim->AddClip(audio);
}

}  // namespace VantorGames::screens
