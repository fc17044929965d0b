// Component: behaviour attached to a scene object, with the engine's lifecycle hooks.
// The order the hooks run in is written down in docs/ARCHITECTURE.md ("Lifecycle").
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;  // the object's name

  // A disabled component gets no Start/Update/FixedUpdate; its routines keep running
  // (as in the engines this mirrors) until the object is deactivated or destroyed.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // --- Lifecycle hooks -------------------------------------------------------------
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnCollisionExit(const Collision& collision) {}
  virtual void OnApplicationPause(bool paused) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationQuit() {}

  // --- Routines ----------------------------------------------------------------------
  // Runs the routine at once up to its first wait, then from the routine phase of each
  // frame. It stops when stopped by handle, when this object is deactivated or destroyed.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  // --- Named messages (clip events, SendMessage) ----------------------------------
  // Registers a handler that GameObject::SendMessage(name) will call on this component.
  void OnMessage(std::string name, std::function<void()> handler);
  bool HandleMessage(std::string_view name);

  // The per-frame hooks a component's class overrides: the world visits a component in the
  // FixedUpdate, Update and LateUpdate phases only if it has that hook. Found from the type
  // when the component is added (GameObject::AddComponent).
  enum FrameHook : std::uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4 };
  template <class T>
  static constexpr std::uint8_t FrameHooksOf();

 private:
  friend class GameObject;
  friend class World;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool started_ = false;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  std::uint8_t frameHooks_ = kFixedUpdateHook | kUpdateHook | kLateUpdateHook;
  bool startParked_ = false;  // waits for Start and is not looked at until it may be ready
  std::uint64_t attachNumber_ = 0;
  std::vector<std::pair<std::string, std::function<void()>>> messages_;
};

// A hook counts as overridden unless &T::hook names Component's own empty one; a hook that
// T's class hides from here (private, overloaded) counts as overridden, as visiting is safe.
template <class T>
constexpr std::uint8_t Component::FrameHooksOf() {
  std::uint8_t m = 0;
  if constexpr (requires { &T::FixedUpdate; }) {
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) m |= kFixedUpdateHook;
  } else {
    m |= kFixedUpdateHook;
  }
  if constexpr (requires { &T::Update; }) {
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) m |= kUpdateHook;
  } else {
    m |= kUpdateHook;
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) m |= kLateUpdateHook;
  } else {
    m |= kLateUpdateHook;
  }
  return m;
}

}  // namespace engine
