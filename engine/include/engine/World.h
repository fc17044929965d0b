// World: owns the scene's objects, runs the frame, and is the one place objects are
// destroyed (at the end of the frame). One world is current at a time; the static facades
// (Time, Input, Tweens, Screen...) read the current world.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>
#include "engine/FrameTap.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

namespace engine {

class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  bool IsValid() const { return valid_; }
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class World;
  std::string name_;
  int buildIndex_;
  bool loaded_ = true;
  bool valid_ = true;
  World* world_ = nullptr;
};

// Engine subsystems (physics, animation, particles, UI) plug into the frame through this.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void FixedStep(float dt) {}      // in each physics step, after FixedUpdate
  virtual void AfterUpdate(float dt) {}    // after Update/LateUpdate and routines, before tweens
  virtual void LateFrame(float dt) {}      // after tweens (animation sampling, particles, UI layout)
  virtual void ObjectDestroyed(GameObject& obj) {}  // just before obj is freed
  virtual void ComponentDestroyed(Component& c) {}   // a component removed on its own, before it is freed
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the static facades use. A new world becomes current when none is.
  static World* Current();
  void MakeCurrent();

  // --- Objects ---------------------------------------------------------------------
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // Builds a fresh tree from a template; Awake/OnEnable run for its active objects.
  GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
  GameObject* Instantiate(std::string_view templatePath, Transform* parent = nullptr);
  // Deferred to the end of the frame (or after `delay` seconds of game time).
  void Destroy(GameObject* obj, float delay = 0);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* obj);
  GameObject* Find(std::string_view name) const;  // active objects only
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* o : objects_)
      if (!o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* o : objects_)
      if (!o->IsDestroying() && (includeInactive || o->activeInHierarchy()))
        for (T* c : o->GetComponents<T>()) out.push_back(c);
    return out;
  }
  const std::vector<GameObject*>& objects() const { return objects_; }
  // Changes whenever an object or a component is added to or removed from the world (not on
  // activation): a caller may keep a FindObjectsOfType(true) result while it stays the same.
  std::uint64_t structureVersion() const { return structureVersion_; }
  // Changes with structureVersion and also whenever an object changes parent: a caller may
  // keep what it found by walking parents and their components meanwhile.
  std::uint64_t hierarchyVersion() const { return structureVersion_ + reparents_; }

  // --- Scenes ----------------------------------------------------------------------
  // Unloads the current scene's objects (not the persistent ones) and builds the new one.
  Scene& LoadScene(std::string name, const std::function<void(World&)>& build);
  Scene* activeScene() const;
  int sceneCount() const;
  Scene* GetSceneAt(int index) const;

  // --- The frame ------------------------------------------------------------------
  // One frame of `unscaledDt` seconds (clamped to Time::maximumDeltaTime()):
  // input, starts, fixed steps, updates, routines, tweens, late systems, destruction.
  // While the application is paused a frame only moves the unscaled clock (and the frame
  // count) and latches input: no starts, fixed steps, updates, routines, tweens or late
  // systems, so everything on game time stands still and goes on from there on return.
  void Step(float unscaledDt);
  // Sets the pause, then tells every component (OnApplicationPause).
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const;
  void SetApplicationFocus(bool focused);
  void NotifyQuit();                       // OnApplicationQuit on every component
  // Routines waiting on outside work (AsyncResult) right now.
  int ExternalWaitsPending() const;
  // Inside Step right now.
  bool InFrame() const;

  // --- Recording and replay --------------------------------------------------------
  // The one tap that sees (and may replace) each frame's outside inputs; nullptr for none.
  // The world does not own it.
  void SetFrameTap(FrameTap* tap);
  FrameTap* frameTap() const;
  // Scaled time owed to the physics steps, carried from frame to frame.
  double fixedStepRemainder() const;
  void SetFixedStepRemainder(double seconds);

  // --- Subsystems -----------------------------------------------------------------
  template <class S>
  S& System() {
    auto it = systems_.find(std::type_index(typeid(S)));
    if (it == systems_.end()) {
      auto s = std::make_unique<S>(*this);
      S* raw = s.get();
      systemOrder_.push_back(raw);
      systems_.emplace(std::type_index(typeid(S)), std::move(s));
      return *raw;
    }
    return static_cast<S&>(*it->second);
  }
  template <class S>
  S* FindSystem() const {
    auto it = systems_.find(std::type_index(typeid(S)));
    return it == systems_.end() ? nullptr : static_cast<S*>(it->second.get());
  }

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  std::unique_ptr<Impl> impl_;
  std::vector<GameObject*> objects_;
  std::uint64_t structureVersion_ = 0;
  std::uint64_t reparents_ = 0;  // with structureVersion_, the hierarchy's version
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
};

}  // namespace engine
