// GameManager: the one controller of the arena and the run. It starts the game, plays the
// intro, starts runs, counts loops, handles deaths and continues, and owns the credit counter.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Rendering.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "game/run/GameMode.h"

namespace VantorGames {

class BestManager;
class Dropper;
class PlayerLunder;
class TutorialManager;
class floorBright;
class lunderGate;
class uiManager;

class GameManager : public engine::Component {
 public:
  // --- Fields, in declaration order (scene references first set by the scene) ----------
  engine::Ref<floorBright> floorLight;
  engine::Ref<PlayerLunder> player;
  engine::Ref<engine::GameObject> WorldFloor;
  engine::Ref<uiManager> UIManager;
  bool gameover = false;
  std::int32_t loops = 0;
  std::int32_t bestLoops = 0;
  engine::Color glowCol = engine::Color::white();
  std::shared_ptr<engine::Material> light_1, electric;
  engine::Ref<engine::GameObject> Glow;
  std::vector<engine::Color> GlowColors;
  engine::Ref<engine::GameObject> particles, particles50;
  engine::Ref<engine::Light> Directional;
  engine::Ref<engine::GameObject> lunderGateObj;
  engine::Ref<lunderGate> _lunderGate;
  std::int32_t _index = 0;
  engine::Ref<Dropper> dropper;
  float Timing = 0.018f;          // time scale added per loop
  float _tempTime = 1;            // time scale the run has reached
  float _remoteTimeScale = 0.018f;
  engine::Ref<engine::Text> creditText;
  std::int32_t continues = 1;     // 1 + continues used in the run
  engine::Ref<engine::RectTransform> creditUp;
  engine::Ref<engine::RectTransform> creditImage;
  engine::Ref<engine::GameObject> continueObj;
  engine::Ref<engine::Image> continueRing;
  engine::Ref<engine::Text> continueCount;
  std::int32_t _conCount = 3;
  std::int32_t tutorialInt = 0;   // drops that carried the hint marker since start-up
  engine::Ref<VantorGames::TutorialManager> TutorialManager;
  engine::Ref<BestManager> Best;
  bool ArmsOn = true;
  std::int32_t bestrun = 0;       // longest stretch of loops between continues
  std::int32_t _currentrun = 0;
  std::int32_t jumps = 0;
  bool _gamePlaying = false;
  bool ShowAds = false;           // the advertised continue is still on offer this run
  VantorGames::GameMode GameMode = VantorGames::GameMode::None;
  std::int32_t _bestCleanScore = 0;
  static const std::int32_t ColorId;

  static GameManager* Instance();

  // --- Operations -------------------------------------------------------------------------
  void Intro();
  void Initiate();
  void StartGame();
  void SetBest();
  void RefreshCredit();
  void GamePaused(bool paused);
  void Looped();
  void KillPlayer();
  void ShowContinue();
  void Continue();
  void ContinueCountDown();
  void ContinueGo();
  void getHighScore();
  // Steps of the credit counter's count-up after a continue.
  void OnChange(float balance);

  // Whether the start-up routine has reached the intro (tests and the bot wait on it).
  bool startupFinished() const { return _startupFinished; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::Routine StartUp();
  void IntroComplete();
  void ApplyGlowColour();
  void MoveRunnerToLapStart();
  // The state every run begins from; `bringBack` readies the runner after the blocks.
  void ResetRun(void (*bringBack)(PlayerLunder&));
  void ShowCredits(std::int32_t balance);
  std::int32_t ShownCredits() const;
  void CreditEarned(std::int32_t balance);

  bool _startupFinished = false;
  engine::EventToken _adAudioStartToken = 0, _adAudioEndToken = 0;
};

}  // namespace VantorGames
