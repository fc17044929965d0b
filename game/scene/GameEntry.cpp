// GameEntry: what the lunder program calls to set up the game — resources, the scene, and
// the built-in bot — so headless and windowed runs start the game the same way.
#include "game/scene/GameEntry.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/scene/GameScene.h"

namespace VantorGames {

namespace {
AutoplayBot& Bot(engine::World& world) {
  if (auto* bot = world.FindObjectOfType<AutoplayBot>(true)) return *bot;
  engine::GameObject* obj = world.CreateGameObject("AutoplayBot");
  world.DontDestroyOnLoad(obj);
  return *obj->AddComponent<AutoplayBot>();
}
}  // namespace

void RegisterGameResources() {
  scene::RegisterSceneTemplates();
  AudioCues::UseSoundDevice();
}

void BuildGameScene(engine::World& world) { scene::BuildArena(world); }

void SetBotJumping(engine::World& world, bool on) { Bot(world).jumping = on; }

void StartAutoplay(engine::World& world, int runs, std::function<void(const std::string&)> print,
                   std::function<void()> finished) {
  Bot(world).Autoplay(runs, std::move(print), std::move(finished));
}

}  // namespace VantorGames
