// uiManager: window creation on demand and the two waits after a crash. The waits run on
// this object, so a screen that asks for the next one and destroys itself in the same step
// does not cancel the request.
#include "game/screens/uiManager.h"
#include "engine/Debug.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "game/run/GameManager.h"
#include "game/screens/BaseMenuManager.h"
#include "game/screens/ContinueUIManager.h"
#include "game/screens/GameOverUIManager.h"

namespace VantorGames {

namespace {
engine::Ref<uiManager> s_instance;
constexpr float kContinueDelay = 1.f;
constexpr float kGameOverDelay = 0.1f;
}  // namespace

uiManager* uiManager::Instance() { return s_instance.get(); }

void uiManager::Awake() { s_instance = this; }

void uiManager::OnDestroy() {
  if (s_instance.get() == this) s_instance.reset();
}

engine::GameObject* uiManager::Create(const engine::Template& t) {
  if (!t.build) {
    engine::Debug::LogWarning("uiManager: no window template '" + t.name + "' in this build");
    return nullptr;
  }
  return gameObject().world().Instantiate(t);
}

void uiManager::LaunchMainMenu(bool initiate) {
  Create(UICanvasMenuTemplate);
  if (initiate)
    if (GameManager* gm = GameManager::Instance()) gm->Initiate();
}

void uiManager::SetBest() {
  if (GameManager* gm = GameManager::Instance()) gm->SetBest();
}

void uiManager::DestroyMenu() {
  engine::World& w = gameObject().world();
  for (BaseMenuManager* menu : w.FindObjectsOfType<BaseMenuManager>()) w.Destroy(&menu->gameObject());
}

void uiManager::StartGame() {
  DestroyMenu();
  if (GameManager* gm = GameManager::Instance()) gm->StartGame();
}

void uiManager::Continue() {
  if (GameManager* gm = GameManager::Instance()) gm->Continue();
  AudioCues::PlayMusic("FutureWorld_Loading_Loop", 1);
}

void uiManager::Leaderboard() { Create(UICanvasLeaderTemplate); }

void uiManager::GameOver(bool withAnimation) {
  GameManager* gm = GameManager::Instance();
  const std::int32_t previousBest = gm ? gm->bestLoops : 0;
  StartCoroutine(WaitAndShowGameOver(withAnimation, previousBest));
}

engine::Routine uiManager::WaitAndShowGameOver(bool withAnimation, std::int32_t previousBest) {
  co_await engine::WaitForSeconds{kGameOverDelay};
  if (engine::GameObject* screen = Create(UICanvasGameOverTemplate))
    if (auto* gameOver = screen->GetComponent<GameOverUIManager>()) gameOver->GameOver(withAnimation, previousBest);
}

void uiManager::ShowContinue(std::int32_t continueCost, bool withAds) {
  StartCoroutine(WaitAndShowContinue(continueCost, withAds));
}

engine::Routine uiManager::WaitAndShowContinue(std::int32_t continueCost, bool withAds) {
  co_await engine::WaitForSeconds{kContinueDelay};
  if (engine::GameObject* screen = Create(UICanvasContinueTemplate))
    if (auto* offer = screen->GetComponent<ContinueUIManager>()) offer->Show(continueCost, withAds);
}

void uiManager::ShowOptions(bool fromMenu) {
  // The flag is in place before the screen's first frame, which is when it reads it.
  _optionsFromMenu = fromMenu;
  Create(UICanvasOptionsTemplate);
}

}  // namespace VantorGames
