// LeaderUIManager: the one clip event tells an opening that has just begun from a closing
// that has come back to the first frame; only the second removes the window.
#include "screens/LeaderUIManager.h"
#include "engine/Animation.h"
#include "engine/World.h"
#include "run/GameManager.h"
#include "screens/uiManager.h"

namespace VantorGames {

void LeaderUIManager::Awake() {
  OnMessage("Home", [this] { Home(); });
  if (!UIManager) UIManager = uiManager::Instance();
}

void LeaderUIManager::Start() {
  GameManager* gm = GameManager::Instance();
  const engine::Color c = gm ? gm->glowCol : engine::Color::white();
  if (header) header->color = c;
  if (background) background->color = c.WithAlpha(0.6f);
}

void LeaderUIManager::close() {
  // Every press slides out from the full length, also one while a closing is under way.
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop(kClip);
    anim->Play(kClip, -1);
  }
}

void LeaderUIManager::Home() {
  if (!showing) {
    showing = true;
    return;
  }
  gameObject().world().Destroy(&gameObject());
}

}  // namespace VantorGames
