// GameManager: start-up, intro, run start, loops, deaths and continues, the arena colour
// and the credit counter. The screens read its counters and call its operations.
#include "game/run/GameManager.h"
#include <charconv>
#include <string>
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "ostrel/ads/Advertising.h"
#include "ostrel/initialiser/InitialiserService.h"
#include "ostrel/reporting/ReportingService.h"
#include "game/general/AudioCues.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "game/replay/ReplaySystem.h"
#include "game/run/BestManager.h"
#include "game/run/Constants.h"
#include "game/run/Dropper.h"
#include "game/run/PlayerLunder.h"
#include "game/run/TutorialManager.h"
#include "game/run/floorBright.h"
#include "game/run/lunderGate.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using engine::Color;
using engine::Ease;
using engine::Ref;
using engine::Time;
using engine::Tweens;

namespace {
// Drives the game as a chain of states around one shared instance. StartUp waits for the services
// and leads into Intro; Initiate and StartGame both rebuild the run through ResetRun; Looped then
// advances counters, speed and colour at each gate passage. KillPlayer stops the run and leads
// either to getHighScore or to a continue offer, and Continue counts down through
// ContinueCountDown to ContinueGo. _tempTime carries the run's speed across pauses and deaths,
// while _gamePlaying decides whether an application pause matters.
Ref<GameManager> s_instance;
constexpr const char* kCredits = "credits";
constexpr const char* kLoadingMusic = "FutureWorld_Loading_Loop";
constexpr const char* kRunMusic = "FutureWorld_PressOn_Loop";

void PlayMusic(const char* track) { AudioCues::PlayMusic(track, 1, 0, 0); }
void SetShown(const Ref<engine::GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}
template <class C>
void SetShown(const Ref<C>& c, bool on) {
  if (c) c->gameObject().SetActive(on);
}
}  // namespace

const std::int32_t GameManager::ColorId = engine::Shader::PropertyToID("_color");

GameManager* GameManager::Instance() { return s_instance.get(); }

// ---------------------------------------------------------------------------------------
// Creation and start-up
// ---------------------------------------------------------------------------------------
void GameManager::Awake() {
  Ostrel::ToolkitLibrary::ReportingService::Instance()->Initialise();
  s_instance = this;
  engine::Application::SetTargetFrameRate(60);
}

void GameManager::Start() { StartCoroutine(StartUp()); }

void GameManager::OnDestroy() {
  using Ostrel::ToolkitLibrary::Advertising;
  // A token of 0 means StartUp never got as far as subscribing, so there is nothing to remove.
  if (_adAudioStartToken) Advertising::AdAudioStarting.Remove(_adAudioStartToken);
  if (_adAudioEndToken) Advertising::AdAudioEnded.Remove(_adAudioEndToken);
  _adAudioStartToken = _adAudioEndToken = 0;
  // The instance is cleared only if it is still this object, so a controller that has already
  // taken over stays reachable.
  if (s_instance.get() == this) s_instance.reset();
}

engine::Routine GameManager::StartUp() {
  using Ostrel::ToolkitLibrary::Advertising;
  ArmsOn = platform::PlayerPrefs::GetInt("ShowHands", 1) == 1;
  const bool music = platform::PlayerPrefs::GetInt("music", 1) == 1;
  const bool sfx = platform::PlayerPrefs::GetInt("sfx", 1) == 1;
  AudioCues::SetCategoryVolume("music", music ? 0.7f : 0.01f);
  AudioCues::SetCategoryVolume("sfx", sfx ? 1.f : 0.01f);
  // The "3D" category stays almost silent through loading and the intro; IntroComplete raises it
  // according to the sfx setting.
  AudioCues::SetCategoryVolume("3D", 0.01f);
  SetShown(continueObj, false);
  if (lunderGateObj) _lunderGate = lunderGateObj->GetComponent<lunderGate>();
  bestLoops = platform::PlayerPrefs::GetInt("Highscore", 0);
  SetBest();
  if (UIManager) SetShown(UIManager->UICanvasLoading, true);
  // Looped adds this step to the time scale at each passage. With 0.018, a run that starts at 1
  // moves at 1.18 after ten loops.
  _remoteTimeScale = Timing;

  // The routine suspends here and again for the adverts. The loading canvas stays up until both
  // have finished, and the intro cannot begin earlier.
  co_await Ostrel::ToolkitLibrary::InitialiserService::Instance()->InitialiseAsync();
  co_await Advertising::Initialise(std::string());

  _adAudioStartToken = Advertising::AdAudioStarting.Add([] { AudioCues::PauseAll(0); });
  _adAudioEndToken = Advertising::AdAudioEnded.Add([] { AudioCues::UnpauseAll(0); });
  engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
  if (UIManager) SetShown(UIManager->UICanvasLoading, false);
  _startupFinished = true;
  Intro();
}

// ---------------------------------------------------------------------------------------
// Shared steps
// ---------------------------------------------------------------------------------------
void GameManager::ApplyGlowColour() {
  if (GlowColors.empty()) return;
  // The modulo keeps the lookup inside the list whatever _index holds: index 5 with four colours
  // picks entry 1.
  const Color c = GlowColors[static_cast<std::size_t>(_index) % GlowColors.size()];
  if (Glow)
    if (auto* r = Glow->GetComponent<engine::Renderer>())
      if (auto m = r->sharedMaterial()) m->SetColor(ColorId, c);
  if (light_1) light_1->SetColor(ColorId, c);
  if (electric) electric->SetColor(ColorId, c);
  if (Directional) Directional->SetColor(c);
  // The runner keeps a copy because its crash particles take this colour in Dead.
  if (player) player->hitPatCol = c;
  glowCol = c;
}

void GameManager::MoveRunnerToLapStart() {
  if (!player) return;
  engine::Transform& t = player->transform();
  engine::Vector3 p = t.position();
  // Only z goes back to the start; the sideways position and the height are kept, so a runner in
  // mid-jump stays in the air.
  p.z = 0;
  t.SetPosition(p);
}

void GameManager::ShowCredits(std::int32_t balance) {
  if (creditText) creditText->SetText(std::to_string(balance));
}

std::int32_t GameManager::ShownCredits() const {
  // The counter only ever holds a whole number this controller wrote.
  std::int32_t v = 0;
  if (creditText) {
    const std::string& s = creditText->text();
    // from_chars leaves v untouched when it finds no number, so an empty counter reads as 0.
    std::from_chars(s.data(), s.data() + s.size(), v);
  }
  return v;
}

void GameManager::CreditEarned(std::int32_t balance) {
  ShowCredits(balance);
  if (creditUp) {
    engine::GameObject& badge = creditUp->gameObject();
    // The previous award left the badge at triple size and fully transparent, so both are reset
    // before the new animation. The fade waits half a second and ends together with the one-second
    // growth.
    badge.transform().SetLocalScale({1, 1, 1});
    if (auto* img = badge.GetComponent<engine::Image>()) img->color = Color::white();
    Tweens::Scale(badge, {3, 3, 3}, 1).SetEase(Ease::OutQuad);
    Tweens::Alpha(badge, 0, 0.5f).SetEase(Ease::OutQuad).SetDelay(0.5f);
  }
  AudioCues::Play("1up");
}

// ---------------------------------------------------------------------------------------
// Intro, menu preparation, run start
// ---------------------------------------------------------------------------------------
void GameManager::Intro() {
  // Ready holds the runner: PlayerLunder::Update returns while it is true, and StartGame or
  // ContinueGo clears it to let the runner move.
  if (player) player->Ready = true;
  loops = 0;
  _index = 0;
  _tempTime = 1;
  continues = 1;
  MoveRunnerToLapStart();
  if (player) {
    player->IsDead = false;
    player->PlayerIntro();
  }
  if (WorldFloor) {
    WorldFloor->transform().SetLocalPosition({-1.18f, 2.31f, -15});
    Ref<GameManager> self(this);
    // The end of this tween opens the main menu, five seconds after the intro begins: four of
    // delay and one of movement.
    Tweens::MoveLocalZ(*WorldFloor, 6.21f, 1).SetEase(Ease::InOutQuad).SetDelay(4).SetOnComplete([self] {
      if (self) self->IntroComplete();
    });
  }
  gameover = false;
  _gamePlaying = false;
  ApplyGlowColour();
  if (_lunderGate) _lunderGate->intro();
  SetShown(creditText, false);
  SetShown(creditImage, false);
  _currentrun = 0;
  jumps = 0;
  bestrun = 0;
  PlayMusic(kLoadingMusic);
}

void GameManager::IntroComplete() {
  if (UIManager) UIManager->LaunchMainMenu(false);
  AudioCues::SetCategoryVolume("3D", platform::PlayerPrefs::GetInt("sfx", 1) == 1 ? 1.f : 0.01f);
  ShowCredits(CreditWallet::GetCurrency(kCredits));
  SetShown(creditText, true);
  SetShown(creditImage, true);
  if (floorLight) floorLight->StartFloor();
}

// The order matters. The runner is moved to the lap start and the blocks are lifted before
// bringBack runs, because PlayerInt and PlayerGo record the current position and PlayerGo also
// casts a ray to look for floor. The lambdas passed in capture nothing, which is what lets them
// convert to a plain function pointer.
void GameManager::ResetRun(void (*bringBack)(PlayerLunder&)) {
  loops = 0;
  _index = 0;
  _tempTime = 1;
  continues = 1;
  MoveRunnerToLapStart();
  if (dropper) dropper->InitiateBlocks();
  if (player) {
    player->IsDead = false;
    bringBack(*player);
  }
  gameover = false;
  ApplyGlowColour();
  if (_lunderGate) _lunderGate->restart();
  _currentrun = 0;
  jumps = 0;
  bestrun = 0;
}

void GameManager::Initiate() {
  // The runner stays held behind the menu until StartGame clears the flag.
  if (player) player->Ready = true;
  _gamePlaying = false;
  ResetRun([](PlayerLunder& runner) { runner.PlayerInt(); });
  SetShown(particles, true);
  SetShown(particles50, false);
  ShowCredits(CreditWallet::GetCurrency(kCredits));
}

void GameManager::StartGame() {
  // This call precedes the reset, so it runs before InitiateBlocks draws the random layout.
  replay::ReplaySystem::RunStarting(*this);
  _gamePlaying = true;
  ShowAds = true;
  ResetRun([](PlayerLunder& runner) {
    runner.Ready = false;
    runner.PlayerGo();
  });
  ShowCredits(CreditWallet::GetCurrency(kCredits));
  if (player) {
    if (ArmsOn)
      player->ArmsBack();
    else
      player->ArmsOff();
  }
}

void GameManager::SetBest() {
  if (!Best) return;
  Best->gameObject().SetActive(bestLoops > 0);
  Best->SetBest(bestLoops);
}

void GameManager::RefreshCredit() {
  if (!creditText) return;
  const std::int32_t balance = CreditWallet::GetCurrency(kCredits);
  // The callbacks hold the text itself rather than this controller, so the count-up depends on
  // nothing but the label still existing.
  Ref<engine::Text> text = creditText;
  Tweens::Value(creditText->gameObject(), static_cast<float>(ShownCredits()), static_cast<float>(balance), 2,
                [text](float v) {
                  if (text) text->SetText(std::to_string(static_cast<std::int32_t>(v)));
                })
      .SetOnComplete([text, balance] {
        // The last write sets the exact integer, since the steps pass through float and are
        // truncated.
        if (text) text->SetText(std::to_string(balance));
      });
}

void GameManager::OnChange(float balance) { ShowCredits(static_cast<std::int32_t>(balance)); }

// ---------------------------------------------------------------------------------------
// Application pause
// ---------------------------------------------------------------------------------------
void GameManager::OnApplicationPause(bool paused) { GamePaused(paused); }

void GameManager::GamePaused(bool paused) {
  // Pauses outside a live run are ignored. That includes the countdown after a death, because
  // _gamePlaying stays false until ContinueGo.
  if (!_gamePlaying) return;
  if (paused) {
    Time::SetTimeScale(0);
    return;
  }
  // A pause can arrive while an earlier resume countdown is running. Its tween is cancelled so
  // that two chains do not both decrement _conCount.
  if (continueRing) Tweens::Cancel(continueRing->gameObject());
  SetShown(continueObj, false);
  if (player) {
    player->Ready = true;
    player->StopRunning();
    // Held means held: gravity would otherwise drop a runner paused in mid-jump onto the
    // block it was clearing while the countdown runs.
    player->HoldStill();
  }
  _conCount = 3;
  // Brings back the speed the run had before the pause, as last saved by Looped.
  Time::SetTimeScale(_tempTime);
  ContinueCountDown();
}

// ---------------------------------------------------------------------------------------
// A passage of the loop gate
// ---------------------------------------------------------------------------------------
void GameManager::Looped() {
  // The run music is not yet playing at a run's first passage, so this branch marks the real start
  // of the run and hides the best-score marker.
  if (!AudioCues::IsPlaying(kRunMusic)) {
    PlayMusic(kRunMusic);
    SetShown(Best, false);
  }
  MoveRunnerToLapStart();
  // The drop uses loops before it is incremented, so the first passage brings down block 0.
  if (dropper) dropper->dropBlock(loops);
  loops += 1;
  _currentrun += 1;
  Time::SetTimeScale(Time::timeScale() + _remoteTimeScale);
  // The speed reached is stored separately because a pause sets the live time scale to 0 and a
  // death sets it to 1.
  _tempTime = Time::timeScale();
  CreditEarned(CreditWallet::AddCurrency(kCredits, 1));
  if (TutorialManager) TutorialManager->loops = loops;
  if (loops % 5 == 0) {
    _index += 1;
    // With four colours, loops 5, 10 and 15 select entries 1, 2 and 3, and loop 20 wraps to 0. An
    // empty list also gives 0, and ApplyGlowColour then does nothing.
    if (_index >= static_cast<std::int32_t>(GlowColors.size())) _index = 0;
    ApplyGlowColour();
    AudioCues::Play("colour");
  }
  // The swap happens once, on exactly the fiftieth loop; Initiate swaps the particles back.
  if (loops == 50) {
    SetShown(particles, false);
    SetShown(particles50, true);
  }
}

// ---------------------------------------------------------------------------------------
// Death and continue
// ---------------------------------------------------------------------------------------
void GameManager::KillPlayer() {
  if (TutorialManager) TutorialManager->tutClear();
  // Further hits during the same death stop here, so the crash is not replayed and no second
  // continue is offered.
  if (gameover) return;
  _gamePlaying = false;
  gameover = true;
  // A resume countdown still running would release the dead runner when it ends.
  if (continueRing) Tweens::Cancel(continueRing->gameObject());
  SetShown(continueObj, false);
  _conCount = 3;
  // _tempTime is left alone, so ContinueGo can return to the run's speed after the crash and the
  // countdown have played at normal speed.
  Time::SetTimeScale(1);
  if (player) {
    // If a resume countdown was holding the body, it is freed first so that physics acts on the
    // dead runner.
    player->LetGo();
    player->IsDead = true;
    player->Dead();
  }
  // bestrun keeps the longest stretch, while loops keeps the total: 12 loops, a continue and 8
  // more give a bestrun of 12 and 20 loops.
  if (_currentrun > bestrun) bestrun = _currentrun;
  if (GameMode == VantorGames::GameMode::CleanScore)
    getHighScore();
  else
    ShowContinue();
}

void GameManager::ShowContinue() {
  // The price grows by 5 with each continue used, plus 5 while the advertised one is on offer. A
  // first death with ShowAds set costs 5; a death after two continues with it cleared costs 10.
  const std::int32_t price = 5 * (continues - 1 + (ShowAds ? 1 : 0));
  if (UIManager) UIManager->ShowContinue(price, ShowAds);
}

void GameManager::Continue() {
  // Leaving the value 1 also rules the run out as a clean score in getHighScore.
  continues += 1;
  MoveRunnerToLapStart();
  if (player) player->PlayerGo();
  if (creditText) {
    const std::int32_t balance = CreditWallet::GetCurrency(kCredits);
    Ref<GameManager> self(this);
    // No credits are taken here: the label just counts from what it shows to what the wallet now
    // holds.
    Tweens::Value(creditText->gameObject(), static_cast<float>(ShownCredits()), static_cast<float>(balance), 0.7f,
                  [self](float v) {
                    if (self) self->OnChange(v);
                  })
        .SetOnComplete([self, balance] {
          if (self) self->ShowCredits(balance);
        });
  }
  if (creditImage) {
    engine::GameObject& icon = creditImage->gameObject();
    if (auto* img = icon.GetComponent<engine::Image>()) img->color = Color::white();
    Tweens::Color(icon, Color::black(), 1).SetEase(Ease::Shake);
  }
  _currentrun = 0;
  ContinueCountDown();
}

// Each call shows one number and starts a one-second fade whose end calls this method again.
// Starting from 3, three calls show 3, 2 and 1, and the fourth finds 0 and releases the runner.
// Callers must have set _conCount to 3 beforehand, as KillPlayer and GamePaused do.
void GameManager::ContinueCountDown() {
  // The previous step faded the ring to transparent, so it is made opaque again before the next
  // fade.
  if (continueRing) continueRing->color = Color::white();
  if (_conCount <= 0) {
    SetShown(continueObj, false);
    _conCount = 3;
    ContinueGo();
    PlayMusic(kRunMusic);
    return;
  }
  AudioCues::Play("clock");
  SetShown(continueObj, true);
  if (continueCount) continueCount->SetText(std::to_string(_conCount));
  if (continueRing) {
    Ref<GameManager> self(this);
    Tweens::Alpha(continueRing->gameObject(), 0, 1).SetOnComplete([self] {
      if (self) self->ContinueCountDown();
    });
  }
  _conCount -= 1;
}

void GameManager::ContinueGo() {
  _gamePlaying = true;
  if (player) {
    // Serves both ways into the countdown: after a pause it gives back the velocity saved by
    // HoldStill, and after a death, where nothing is held, it does nothing.
    player->LetGo();
    player->IsDead = false;
    // Update needs both IsDead and Ready to be false before the runner moves or jumps.
    player->Ready = false;
  }
  gameover = false;
  ApplyGlowColour();
  Time::SetTimeScale(_tempTime);
}

void GameManager::getHighScore() {
  // A replayed run ends here: no game over, nothing stored.
  if (!replay::ReplaySystem::RunEnding(*this)) return;
  if (UIManager) UIManager->GameOver(true);
  const std::int32_t stored = platform::PlayerPrefs::GetInt("Highscore", 0);
  // continues starts at 1, so this test accepts only runs that used no continue.
  if (continues == 1 && _bestCleanScore < loops) {
    _bestCleanScore = loops;
    platform::PlayerPrefs::SetInt(Constants::BestCleanScorePref, loops);
  }
  if (stored < loops) {
    platform::PlayerPrefs::SetInt("Highscore", loops);
    platform::PlayerPrefs::Save();
  }
  // Reading the value back covers both cases: with 30 stored, a run of 42 gives 42 and a run of 12
  // leaves 30.
  bestLoops = platform::PlayerPrefs::GetInt("Highscore", 0);
  // The next death therefore offers a continue again unless the mode is set anew.
  GameMode = VantorGames::GameMode::None;
}

}  // namespace VantorGames
