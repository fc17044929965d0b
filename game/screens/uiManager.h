// uiManager: the one screen manager. The game controller and the screens open each other
// only through it: it creates the windows from their templates and runs the short waits
// between a crash and the continue or game-over screen.
#pragma once
#include <cstdint>
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"
#include "engine/Routine.h"

namespace VantorGames {

class uiManager : public engine::Component {
 public:
  // Window templates, set by the scene. An empty template (no build) creates nothing.
  engine::Template UICanvasMenuTemplate;
  engine::Template UICanvasGameOverTemplate;
  engine::Template UICanvasLeaderTemplate;
  engine::Template UICanvasContinueTemplate;
  engine::Template UICanvasOptionsTemplate;
  // The loading overlay; the game controller shows it during start-up.
  engine::Ref<engine::GameObject> UICanvasLoading;

  static uiManager* Instance();

  void LaunchMainMenu(bool initiate);
  void SetBest();
  void DestroyMenu();
  void StartGame();
  void Continue();
  void Leaderboard();
  void GameOver(bool withAnimation);
  void ShowContinue(std::int32_t continueCost, bool withAds);
  void ShowOptions(bool fromMenu);

  // Whether the options screen being created was opened from the main menu; the options
  // screen reads it before its first frame.
  bool optionsFromMenu() const { return _optionsFromMenu; }

  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine WaitAndShowGameOver(bool withAnimation, std::int32_t previousBest);
  engine::Routine WaitAndShowContinue(std::int32_t continueCost, bool withAds);
  engine::GameObject* Create(const engine::Template& t);

  bool _optionsFromMenu = false;
};

}  // namespace VantorGames
