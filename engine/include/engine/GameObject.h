// GameObject: a named node of the scene with a transform, a tag, a layer, an active flag
// and the components it owns. Created and destroyed only through World.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

class World;
class Scene;

class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Kept up to date by SetActive and SetParent, so asking costs nothing.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs OnEnable/OnDisable on every component whose effective state changes, children included.
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // The scene the object belongs to; nullptr for objects kept across scene changes.
  Scene* scene() const { return scene_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    raw->frameHooks_ = Component::FrameHooksOf<T>();
    AttachComponent(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_.children())
      if (auto* t = ch->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls every handler registered under name on this object's components; false if none.
  bool SendMessage(std::string_view messageName);

 private:
  friend class World;
  friend class Component;
  friend class Transform;
  void AttachComponent(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* ch : transform_.children())
      ch->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  // Recomputes activeInHierarchy from activeSelf and the parent's; a change goes on to the
  // children. Called whenever activeSelf or the parent changes.
  void RefreshActiveInHierarchy();

  World* world_;
  Scene* scene_ = nullptr;
  Transform transform_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;  // activeSelf of this object and of every ancestor
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
