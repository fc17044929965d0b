// GameOverUIManager: fills both layouts with the run's figures, blinks a new best, keeps
// the layout matching the device's orientation, and sends the buttons on.
#include "game/screens/GameOverUIManager.h"
#include "game/replay/ReplaySystem.h"
#include "game/replay/RunRanks.h"
#include <cstdio>
#include "engine/Animation.h"
#include "engine/Device.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "game/general/CreditWallet.h"
#include "platform/Localisation.h"
#include "platform/PlayerPrefs.h"
#include "game/run/GameManager.h"
#include "game/screens/Reveal.h"
#include "game/screens/ShopUIManager.h"
#include "game/screens/iOSReviewRequest.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using platform::Localisation;

namespace {
// The limit itself counts: 50 loops bring the congratulations, 49 do not.
constexpr std::int32_t kCongratsLoops = 50;

void SetShown(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}
template <class C>
void SetShown(const Ref<C>& c, bool on) {
  // Switches the object that owns the component, so everything else on that object appears or
  // vanishes with it.
  if (c) c->gameObject().SetActive(on);
}
// Most figures exist once per layout, and both copies are written in one pass. The hidden layout
// is therefore up to date when the device is turned. Unset entries are skipped.
template <class T, class F>
void ForEach(const std::vector<Ref<T>>& items, F&& f) {
  for (const Ref<T>& item : items)
    if (item) f(*item);
}
// Gives null both for an index past the end and for an unset entry, so callers need a single
// check.
template <class T>
T* At(const std::vector<Ref<T>>& items, std::size_t i) {
  return i < items.size() ? items[i].get() : nullptr;
}

// A setting that was never stored counts as on. Any stored value other than 1 counts as off.
bool IsOn(const char* key) { return platform::PlayerPrefs::GetInt(key, 1) == 1; }
}  // namespace

std::string GameOverUIManager::VelocityText(std::int32_t loops) {
  // Single precision on purpose: the figure is the one the game has always shown.
  const float speed = (static_cast<float>(loops) * 0.14f + 1.f) * 10.f;
  char buf[32];
  // Seven significant digits hide the rounding tail of single precision, and %g drops trailing
  // zeros: 80 prints as "80" and 14.2 as "14.2".
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(speed));
  return Localisation::FormatText("{0} mph", {buf});
}

// ---------------------------------------------------------------------------------------
// Filling the screen
// ---------------------------------------------------------------------------------------
void GameOverUIManager::GameOver(bool withAnimation, std::int32_t previousBest) {
  // The previous best comes from the caller and is compared with the loops of the run just ended.
  // Without a game manager the run counts as 0 loops and the colour is white.
  GameManager* gm = GameManager::Instance();
  _bestLoops = previousBest;
  _currentLoops = gm ? gm->loops : 0;
  const Color c = gm ? gm->glowCol : Color::white();

  if (_currentLoops >= kCongratsLoops) {
    AudioCues::Play("wobble_alert");
    if (CongratsMessage)
      if (auto* img = CongratsMessage->GetComponent<engine::Image>()) img->color = c;
    if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
      // Stopped before playing so that the clip starts from its beginning even if it was already
      // running.
      anim->Stop("congrats");
      anim->Play("congrats", 1);
    }
    _50Beat = true;
    CreditWallet::AddPlayerData("lunder", 1);
  }

  ForEach(background, [&](engine::Image& img) { img.color = c.WithAlpha(0.8f); });
  ForEach(Loops, [&](engine::Text& t) { t.SetText(std::to_string(_currentLoops)); });

  // Only a strictly better run is a new best. With a best of 40, a run of 40 shows the ordinary
  // best line and neither blinks nor asks for a rating.
  if (_currentLoops > _bestLoops) {
    ForEach(Bestobj, [](GameObject& obj) { engine::Tweens::Alpha(obj, 0, 0.5f).SetLoopPingPong(6); });
    const std::string line = Localisation::Get("Highscore");
    ForEach(Best, [&](engine::Text& t) { t.SetText(line); });
    AudioCues::Play("highscore");
    iOSReviewRequest::Request();
  } else {
    const std::string line = Localisation::Format("Best", _bestLoops);
    ForEach(Best, [&](engine::Text& t) { t.SetText(line); });
  }

  // The run was kept in the run store just before this screen was asked for.
  const auto* replays = gameObject().world().FindSystem<replay::ReplaySystem>();
  // Without a replay system the rank passed on is 0.
  const std::string rank = replay::RankLine(replays ? replays->lastRank() : 0);
  ForEach(RunRank, [&](engine::Text& t) { t.SetText(rank); });

  // The layout must be chosen before the reveal, because IntroReveal works on ActiveUI and does
  // nothing while that is unset.
  ChooseLayout();
  if (withAnimation) IntroReveal();
}

void GameOverUIManager::Awake() {
  // These handlers are found by name, so the strings must match what the sender uses.
  OnMessage("TottleCongrats", [this] { TottleCongrats(); });
  OnMessage("HideAudio", [this] { HideAudio(); });
}

void GameOverUIManager::Start() {
  ForEach(stats, [](GameObject& obj) { obj.SetActive(true); });

  GameManager* gm = GameManager::Instance();
  // Without a game manager these three figures keep the text they already have.
  if (gm) {
    const std::string continues = std::to_string(gm->continues);
    const std::string streak = std::to_string(gm->bestrun);
    const std::string jumps = std::to_string(gm->jumps);
    ForEach(ContinuesStat, [&](engine::Text& t) { t.SetText(continues); });
    ForEach(LoopStreakStat, [&](engine::Text& t) { t.SetText(streak); });
    ForEach(JumpsStat, [&](engine::Text& t) { t.SetText(jumps); });
  }
  // Reads the loop count that GameOver stored, so GameOver has to run before Start for the speed
  // to be that of the run.
  const std::string velocity = VelocityText(_currentLoops);
  ForEach(VelocityStat, [&](engine::Text& t) { t.SetText(velocity); });

  AudioCues::Play("load");

  // Moves the tutorial on to step 3 once the player holds at least 5 credits. A stored step of 3
  // or more is left alone, so progress never goes back.
  if (CreditWallet::GetCurrency(CreditWallet::kCredits) >= 5 && platform::PlayerPrefs::GetInt("Tutorial", 0) <= 2) {
    platform::PlayerPrefs::SetInt("Tutorial", 3);
    platform::PlayerPrefs::Save();
  }

  // Switched off means a volume of 0.01, not 0. The "sfx" setting also governs the "3D" category.
  AudioCues::SetCategoryVolume("music", IsOn("music") ? 1.f : 0.01f);
  const float sfx = IsOn("sfx") ? 1.f : 0.01f;
  AudioCues::SetCategoryVolume("sfx", sfx);
  AudioCues::SetCategoryVolume("3D", sfx);
  audioButtonControl();

  SetShown(darken, false);
  SetShown(audioWindowObj, false);
  ForEach(ButtonHolder, [](engine::RectTransform& r) { r.SetOffsetMin({0, 0}); });
  ChooseLayout();
}

// Orientation is polled every frame. That stays cheap because ChooseLayout switches only when the
// orientation differs from the layout shown.
void GameOverUIManager::Update() { ChooseLayout(); }

void GameOverUIManager::audioButtonControl() {
  const bool music = IsOn("music");
  const bool sfx = IsOn("sfx");
  if (musicText) musicText->SetText(Localisation::ToUpper(Localisation::Get(music ? "On" : "Off")));
  if (fxText) fxText->SetText(Localisation::ToUpper(Localisation::Get(sfx ? "On" : "Off")));
  // One icon stands for both settings. With music off and effects on, the "on" icon shows; the
  // "off" icon needs both to be off.
  ForEach(AudioOn, [&](engine::Image& img) { img.gameObject().SetActive(music || sfx); });
  ForEach(AudioOff, [&](engine::Image& img) { img.gameObject().SetActive(!music && !sfx); });
}

// ---------------------------------------------------------------------------------------
// Layouts
// ---------------------------------------------------------------------------------------
void GameOverUIManager::ChooseLayout() {
  switch (engine::Screen::orientation()) {
    case engine::ScreenOrientation::Portrait:
    case engine::ScreenOrientation::PortraitUpsideDown:
      // The first pass switches even if `_portrait` already matches, since until then neither
      // layout has been shown or hidden and no pulse is running.
      if (_firstTime || !_portrait) SwitchLayout(true);
      break;
    case engine::ScreenOrientation::LandscapeLeft:
    case engine::ScreenOrientation::LandscapeRight:
      if (_firstTime || _portrait) SwitchLayout(false);
      break;
    default:
      break;  // lying flat or unknown: keep what is shown
  }
}

void GameOverUIManager::SwitchLayout(bool portrait) {
  // RatePulse holds the portrait entry at index 0 and the landscape entry at index 1.
  const std::size_t shown = portrait ? 0 : 1;
  const std::size_t other = portrait ? 1 : 0;
  ActiveUI = portrait ? Vertical : Horizontal;
  _portrait = portrait;
  _firstTime = false;
  SetShown(portrait ? Vertical : Horizontal, true);
  SetShown(portrait ? Horizontal : Vertical, false);

  // The pulse loops without end, so the one in the layout being hidden has to be cancelled
  // explicitly.
  if (engine::RectTransform* idle = At(RatePulse, other)) engine::Tweens::Cancel(idle->gameObject());
  if (engine::RectTransform* pulse = At(RatePulse, shown)) {
    GameObject& obj = pulse->gameObject();
    // A pulse cancelled earlier may have stopped half grown and half faded. Scale and colour are
    // reset first, or the new loop would start from those values.
    obj.transform().SetLocalScale({1, 1, 1});
    if (auto* img = obj.GetComponent<engine::Image>()) img->color = Color::white();
    // Each round grows to one and a half times the size while fading out over the same 0.7
    // seconds, then jumps back to the start.
    engine::Tweens::Scale(obj, {1.5f, 1.5f, 1.5f}, 0.7f).SetLoopRestart(-1);
    engine::Tweens::Color(obj, Color(1, 1, 1, 0), 0.7f).SetLoopRestart(-1);
  }
}

void GameOverUIManager::IntroReveal() {
  if (!ActiveUI) return;
  // The list must be taken before anything is hidden, as it records what was visible. The
  // coroutine then brings back just those objects, and parts that were already hidden stay so.
  std::vector<Ref<GameObject>> listed = ShownObjects(*ActiveUI);
  for (const Ref<GameObject>& obj : listed) obj->SetActive(false);
  StartCoroutine(RevealOneByOne(std::move(listed), kRevealGapMin, kRevealGapMax));
}

// ---------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------
void GameOverUIManager::Close() { gameObject().world().Destroy(&gameObject()); }

void GameOverUIManager::Rerun() {
  if (uiManager* ui = uiManager::Instance()) ui->StartGame();
  Close();
  AudioCues::Play("Vwoom");
  AudioCues::Play("colour");
}

void GameOverUIManager::HomeGo() {
  AudioCues::Play("affirm1");
  Home();
}

void GameOverUIManager::Home() {
  AudioCues::Play("affirm1");
  if (uiManager* ui = uiManager::Instance()) ui->LaunchMainMenu(true);
  Close();
}

// Goes on with the run without charging credits; the paid way is in ContinueUIManager.
void GameOverUIManager::ContinueNow() {
  if (uiManager* ui = uiManager::Instance()) ui->Continue();
  Close();
}

void GameOverUIManager::Options_OnClick() {
  Close();
  if (uiManager* ui = uiManager::Instance()) ui->ShowOptions(false);
}

// No callback is passed because nothing here waits for the shop: this screen stays open and has no
// countdown to resume.
void GameOverUIManager::OpenShop_OnClick() { ShopUIManager::OpenShop(nullptr); }

void GameOverUIManager::Leader_OnClick() { AudioCues::Play("affirm1"); }

void GameOverUIManager::CloseCongrats() {
  AudioCues::Play("wobble_alert");
  // Every press slides out from the full length, also one while a closing is under way.
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop("congrats");
    // Speed -1 plays backwards the same clip that GameOver plays forwards, so one clip serves for
    // opening and closing.
    anim->Play("congrats", -1);
  }
}

// Each object flips from its own current state, so two calls in a row cancel out. It has to be
// called exactly once per opening and once per closing.
void GameOverUIManager::TottleCongrats() {
  if (CongratsMessage) CongratsMessage->SetActive(!CongratsMessage->activeSelf());
  if (CongratsDarken) CongratsDarken->SetActive(!CongratsDarken->activeSelf());
}

}  // namespace VantorGames
