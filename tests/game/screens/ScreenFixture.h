// ScreenFixture: the real game scene with the helpers the screen tests share — reaching a
// window, clicking by handler, crashing the runner, and reading a screen's parts.
#pragma once
#include <string>
#include <vector>
#include "../run/GameSceneFixture.h"
#include "engine/Tween.h"
#include "game/screens/ContinueUIManager.h"
#include "game/screens/GameOverUIManager.h"
#include "game/screens/MenuUIManager.h"
#include "game/screens/ShopUIManager.h"
#include "game/screens/uiManager.h"

namespace VantorGames::testing {

class ScreenFixture : public GameSceneFixture {
 protected:
  // No tutorial message in the way of the screens.
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 3); }

  bool WaitWindow(const std::string& name, float seconds = 5) {
    return RunUntil([&] { return WindowOpen(name); }, seconds);
  }
  bool WaitClosed(const std::string& name, float seconds = 5) {
    return RunUntil([&] { return !WindowOpen(name); }, seconds);
  }
  // Clicks as soon as the control can be pressed (a reveal may still be hiding it).
  void Click(const std::string& name, float seconds = 3) {
    std::string error;
    ASSERT_TRUE(RunUntil([&] { return engine::UI::ClickByName(name, &error); }, seconds)) << name << ": " << error;
  }
  bool CanClick(const std::string& name) {
    for (engine::Button* b : world().FindObjectsOfType<engine::Button>())
      if (b->IsInteractable() && (b->HasHandler(name) || b->gameObject().name == name)) return true;
    return false;
  }

  // A run that ends at once with `loops` loops counted; the continue screen follows.
  void CrashWithLoops(int loops = 0) {
    StartRun();
    gm().loops = loops;
    gm()._currentrun = loops;
    crashedAt_ = engine::Time::time();
    gm().KillPlayer();
  }
  // From a crash to the game-over screen, without touching the continue screen.
  void ReachGameOver(int loops = 0) {
    CrashWithLoops(loops);
    ASSERT_TRUE(WaitWindow("Continue", 2));
    ASSERT_TRUE(WaitWindow("GameOver", 5));
    Frame();  // the screen's first frame fills the statistics
  }

  template <class T>
  T* Screen() { return world().FindObjectOfType<T>(); }
  ContinueUIManager& Offer() { return *Screen<ContinueUIManager>(); }
  GameOverUIManager& Over() { return *Screen<GameOverUIManager>(); }
  ShopUIManager& Shop() { return *ShopUIManager::_instance(); }

  double GameTimeOfWindow(const std::string& name, const std::string& op = "open") {
    for (const Json& e : Events("window"))
      if (e["name"] == name && e["op"] == op) return e["gt"].get<double>();
    return -1;
  }
  void SetScreen(int w, int h) {
    engine::Screen::SetSize(w, h);
    Frame();
  }

  double crashedAt_ = 0;
};

}  // namespace VantorGames::testing
