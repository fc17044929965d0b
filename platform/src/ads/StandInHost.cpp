// The stand-ins' persistent host object: one per world, kept across scene changes, it runs
// posted notifications a frame later and carries the stand-ins' countdown routines.
#include "StandInHost.h"

#include <stdexcept>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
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

void StandInHost::Post(std::function<void()> fn) {
  pending_.push_back({engine::Time::frameCount(), std::move(fn)});
}

void StandInHost::Update() {
  const std::int64_t frame = engine::Time::frameCount();
  // Take the due ones out first: a delivered notification may post more, which wait for
  // the next frame like any other.
  std::vector<Pending> due;
  std::vector<Pending> later;
  for (auto& p : pending_) (p.frame < frame ? due : later).push_back(std::move(p));
  pending_ = std::move(later);
  for (auto& p : due) p.fn();
}

}  // namespace platform::ads
