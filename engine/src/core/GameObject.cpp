// Scene objects and their components: attachment, active flags, messages, routines.
// The lifecycle rules themselves live in World.cpp so they are written down once.
#include "engine/GameObject.h"
#include "WorldImpl.h"
#include "engine/Debug.h"
#include "engine/World.h"

namespace engine {

// --- GameObject ------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name_)
    : name(std::move(name_)), world_(&world), transform_(*this) {}

GameObject::~GameObject() = default;

// Recomputes the cached flag from this object's own switch and its parent's cached flag, so a
// parent must be up to date before its children are visited; the recursion at the end keeps that
// order.
void GameObject::RefreshActiveInHierarchy() {
  const Transform* p = transform_.parent_;
  bool now = activeSelf_ && (!p || p->owner_->activeInHierarchy_);
  // An unchanged flag ends the walk here: descendants depend on it and on their own switches, so
  // nothing below can have changed either.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (now)
    for (auto& c : components_) world_->impl().Unpark(*c);
  for (Transform* ch : transform_.children_) ch->owner_->RefreshActiveInHierarchy();
}

// Flags for the whole subtree settle before ApplyActivation runs. Under an inactive parent only
// activeSelf_ changes, and ApplyActivation is not called.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  if (activeInHierarchy_ != was) world_->impl().ApplyActivation(*this, activeInHierarchy_);
}

void GameObject::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // The owner must be set before Attach, because the component's accessors dereference owner_.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  world_->impl().Attach(*this, *raw);
}

bool GameObject::SendMessage(std::string_view messageName) {
  bool any = false;
  // Handlers may add components, which could reallocate components_ during the loop, so the walk
  // uses a copy. IsDestroying is tested just before each call, to skip a component that an earlier
  // handler destroyed.
  std::vector<Component*> snapshot;
  for (auto& c : components_) snapshot.push_back(c.get());
  for (Component* c : snapshot)
    if (!c->IsDestroying() && c->HandleMessage(messageName)) any = true;
  return any;
}

// --- Component -------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::name() const { return owner_->name; }

bool Component::isActiveAndEnabled() const {
  return owner_ && enabled_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Unparking comes before the awoken_ test, so it also happens for a component that has not
  // awoken yet.
  if (on && owner_) owner_->world().impl().Unpark(*this);
  if (!owner_ || !awoken_ || IsDestroying()) return;
  if (on) {
    if (!enabledCalled_ && owner_->activeInHierarchy()) {
      // The flag changes before the hook runs, so a SetEnabled(false) made inside OnEnable finds
      // it set and still gets its matching OnDisable. It also keeps the two hooks strictly
      // alternating here.
      enabledCalled_ = true;
      CallHook(*this, &Component::OnEnable);
    }
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    CallHook(*this, &Component::OnDisable);
  }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  if (!owner_) return {};
  return owner_->world().impl().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle handle) {
  if (owner_ && handle) owner_->world().impl().StopRoutine(handle.id);
}

void Component::StopAllCoroutines() {
  if (owner_) owner_->world().impl().StopRoutinesOf(*this);
}

void Component::OnMessage(std::string messageName, std::function<void()> handler) {
  messages_.emplace_back(std::move(messageName), std::move(handler));
}

bool Component::HandleMessage(std::string_view messageName) {
  // Copy first: a handler may register more handlers.
  std::vector<std::function<void()>> hit;
  for (auto& [n, h] : messages_)
    if (n == messageName && h) hit.push_back(h);
  for (auto& h : hit) CallGuarded(h);
  return !hit.empty();
}

}  // namespace engine
