// Singleton components of the native plug-in bridge: one instance of a component per
// application, found in the loaded scenes or created on a persistent object of its own.
//
//   class RoutineRunner : public platform::SingletonBehaviour<RoutineRunner> { ... };
//   RoutineRunner* r = RoutineRunner::Instance();
//
// The instances belong to the current engine::World: a new world (a new run, a new test)
// starts without any. Requests from any thread are serialised by one lock.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace platform {

// Editor-facing visibility of an object. The engine has no editor; the flags are recorded
// so that tools and tests can tell hidden service objects from the game's own.
enum class HideFlags : unsigned {
  None = 0,
  HideInHierarchy = 1,
  HideInInspector = 2,
  DontSaveInEditor = 4,
  NotEditable = 8,
  DontSaveInBuild = 16,
  DontUnloadUnusedAsset = 32,
  DontSave = 52,
  HideAndDontSave = 61,
};
constexpr HideFlags operator|(HideFlags a, HideFlags b) {
  return static_cast<HideFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasFlag(HideFlags set, HideFlags flag) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

struct ObjectFlags {
  static void SetHideFlags(const engine::GameObject& obj, HideFlags flags);
  static HideFlags GetHideFlags(const engine::GameObject& obj);
};

// "Ostrel::ToolkitLibrary::RoutineRunner" -> "Ostrel.ToolkitLibrary.RoutineRunner".
std::string DottedTypeName(const std::type_info& type);
// The last part of the dotted name: "RoutineRunner".
std::string ShortTypeName(const std::type_info& type);

namespace detail {
// What the bridge knows about one singleton type in one world.
struct SingletonSlot {
  engine::Ref<engine::Component> instance;
  bool destroyed = false;
};
// Per-world table of singleton slots; dies with its world.
class SingletonRegistry : public engine::EngineSystem {
 public:
  explicit SingletonRegistry(engine::World&) {}
  std::shared_ptr<SingletonSlot> SlotFor(std::type_index type);

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<SingletonSlot>> slots_;
};
// One lock for every singleton request: a creation hook may ask for another singleton.
std::recursive_mutex& SingletonLock();
void LogDestroyed(const std::type_info& type);
void LogNoWorld(const std::type_info& type);
}  // namespace detail

// One instance per application, reachable only from inside the class (GetSingleton).
template <class T>
class PrivateSingletonBehaviour : public engine::Component {
 public:
  ~PrivateSingletonBehaviour() override {
    if (auto slot = slot_.lock()) slot->destroyed = true;
  }

 protected:
  PrivateSingletonBehaviour() = default;

  // Finds or creates the instance; nullptr (and a log line) once it has been destroyed.
  static T* GetSingleton() {
    std::lock_guard lock(detail::SingletonLock());
    engine::World* world = engine::World::Current();
    if (!world) {
      detail::LogNoWorld(typeid(T));
      return nullptr;
    }
    auto slot = world->System<detail::SingletonRegistry>().SlotFor(std::type_index(typeid(T)));
    if (slot->destroyed) {
      detail::LogDestroyed(typeid(T));
      return nullptr;
    }
    if (auto* live = slot->instance.get()) return static_cast<T*>(live);

    T* chosen = nullptr;
    std::vector<T*> found = world->FindObjectsOfType<T>();
    for (T* candidate : found) {
      if (!chosen) chosen = candidate;
      else if (&candidate->gameObject() != &chosen->gameObject()) world->Destroy(&candidate->gameObject());
    }
    if (!chosen) {
      engine::GameObject* obj = world->CreateGameObject(ShortTypeName(typeid(T)));
      chosen = obj->AddComponent<T>();
    }
    slot->instance = engine::Ref<engine::Component>(chosen);
    static_cast<PrivateSingletonBehaviour*>(chosen)->slot_ = slot;
    static_cast<PrivateSingletonBehaviour*>(chosen)->Initialise();
    return chosen;
  }

  // Runs once, when this component becomes the instance.
  virtual void OnSingletonAwake() {}
  // Instances survive scene changes unless a class says otherwise.
  virtual bool IsPersistent() const { return true; }

 private:
  void Initialise() {
    OnSingletonAwake();
    if (IsPersistent()) gameObject().world().DontDestroyOnLoad(&gameObject());
  }

  std::weak_ptr<detail::SingletonSlot> slot_;
};

// The same, with a public Instance().
template <class T>
class SingletonBehaviour : public PrivateSingletonBehaviour<T> {
 public:
  static T* Instance() { return PrivateSingletonBehaviour<T>::GetSingleton(); }
};

}  // namespace platform
