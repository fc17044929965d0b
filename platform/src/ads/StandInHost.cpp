// The stand-ins' persistent host object: one per world, kept across scene changes, it runs
// posted notifications a frame later and carries the stand-ins' countdown routines.
#include "StandInHost.h"

#include <stdexcept>
#include <utility>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace platform::ads {

StandInHost& StandInHost::Get() {
  static engine::Ref<StandInHost> host;
  static engine::World* hostWorld = nullptr;
  engine::World* world = engine::World::Current();
  if (!world) throw std::logic_error("The advertising stand-ins need a current engine world.");
  if (!host || hostWorld != world) {
    engine::GameObject* obj = world->CreateGameObject("AdvertisingStandIns");
    world->DontDestroyOnLoad(obj);
    host = obj->AddComponent<StandInHost>();
    hostWorld = world;
  }
  return *host;
}

void StandInHost::Post(std::function<void()> fn) { pending_.push_back(std::move(fn)); }

void StandInHost::Update() {
  // Take the list first: a delivered notification may post more, which wait for the next
  // frame like any other. One that fails is logged; the rest are still delivered.
  std::vector<std::function<void()>> due = std::exchange(pending_, {});
  for (auto& fn : due) engine::CallGuarded(fn);
}

}  // namespace platform::ads
