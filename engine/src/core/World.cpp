// World: object ownership, the lifecycle, scenes and the frame (World::Step).
// Objects are freed at one point only, the end of the frame; every phase walks a copy.
//
//   1. Objects and components     -- create, attach, activate, destroy (marking)
//   2. Scenes                     -- load, unload, persistent objects
//   3. The frame                  -- World::Step and its phases
//   4. Destruction                -- the end-of-frame phase that really frees
#include "engine/World.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>
#include "WorldImpl.h"
#include "engine/Debug.h"
#include "engine/Exception.h"

namespace engine {

namespace {
// Runs game worlds: owns their objects, delivers component hooks and drives each frame. Attach
// files a component in its hook lists and the start queue, Awaken delivers Awake and OnEnable, and
// RunStarts delivers Start near the head of a Step. Destroying only marks and queues;
// RunDestruction later delivers the closing hooks, expires references and frees memory, which is
// what lets the phases hold raw pointers while hooks run. One world at a time is current, and Step
// and the application events make their own world current while they work.
std::atomic<World*> g_current{nullptr};
}

// The clock the trace stamps its lines with; written by the current world, read anywhere.
namespace clock_snapshot {
std::atomic<std::int64_t> frame{0};
std::atomic<double> unscaled{0};
std::atomic<double> scaled{0};
}  // namespace clock_snapshot

// The three stores are independent and relaxed, so a reader on another thread may pair a new frame
// number with an old time.
void World::Impl::PublishClock() const {
  clock_snapshot::frame.store(frame, std::memory_order_relaxed);
  clock_snapshot::unscaled.store(utime, std::memory_order_relaxed);
  clock_snapshot::scaled.store(time, std::memory_order_relaxed);
}

// Guarding each call separately means that a hook that throws does not keep the remaining
// components from theirs.
void CallHook(Component& c, void (Component::*hook)()) {
  CallGuarded([&] { (c.*hook)(); });
}

void LogCaught(std::exception_ptr e) {
  try {
    // Rethrowing is how the stored exception gets its type back for the handlers below. The
    // pointer must not be null.
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    Debug::LogException(ex);
  } catch (const std::exception& ex) {
    Debug::LogException(Exception(ex.what()));
  } catch (...) {
    Debug::LogException(Exception("Unknown exception"));
  }
}

// =======================================================================================
// 1. Objects and components

World::World() : impl_(std::make_unique<Impl>(*this)) {
  // Only the first world takes the current slot by itself; one made while another is current has
  // to wait for MakeCurrent or Step.
  World* none = nullptr;
  if (g_current.compare_exchange_strong(none, this)) impl_->PublishClock();
}

World::~World() {
  World* prev = g_current.load();
  g_current.store(this);  // teardown hooks still see this world's clock and facades
  auto& m = *impl_;
  // Routines and tweens go first, so neither acts on objects during the teardown hooks.
  m.StopAllRoutines();
  m.tweens.Clear();
  // Roots are enough, since MarkDestroy walks down to the children.
  for (GameObject* o : std::vector<GameObject*>(objects_))
    if (!o->transform().parent()) m.MarkDestroy(*o);
  // Every object is already marked, so pending timed destroys have nothing left to do.
  m.delayed.clear();
  m.RunDestruction();
  // Anything made by teardown hooks goes without ceremony.
  m.StopAllRoutines();
  // All references are expired before anything is freed, so a destructor that follows a Ref to
  // another object finds it gone rather than half destroyed.
  for (auto& [p, o] : m.owned) {
    o->ExpireLife();
    for (auto& c : o->components_) c->ExpireLife();
  }
  objects_.clear();
  for (auto& list : m.hookLists) list.clear();
  m.owned.clear();
  // Systems outlive the objects because freeing a component or object notifies them.
  systemOrder_.clear();
  systems_.clear();
  // The slot is emptied if this world held it or nobody did; otherwise the world that was current
  // gets it back.
  if (prev == this || prev == nullptr) {
    g_current.store(nullptr);
    clock_snapshot::frame = 0;
    clock_snapshot::unscaled = 0;
    clock_snapshot::scaled = 0;
  } else {
    g_current.store(prev);
  }
}

World* World::Current() { return g_current.load(std::memory_order_acquire); }

void World::MakeCurrent() {
  g_current.store(this, std::memory_order_release);
  impl_->PublishClock();
}

GameObject* World::CreateGameObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = obj.get();
  // The map holds ownership; objects_ holds plain pointers in creation order, which is the order
  // the searches follow.
  impl_->owned.emplace(raw, std::move(obj));
  objects_.push_back(raw);
  ++structureVersion_;
  raw->scene_ = impl_->active;
  if (parent) raw->transform_.SetParent(parent, false);
  return raw;
}

GameObject* World::Instantiate(const Template& t, Transform* parent) {
  auto& m = *impl_;
  // While the count is above zero, Awake is put off, so a component wakes with the whole template
  // built around it. It is a count because a build may instantiate further templates, and only the
  // outermost call flushes.
  ++m.building;
  GameObject* root = CreateGameObject(t.name, parent);
  // The guard also makes sure the count comes down again when a build throws; the partly built
  // root is still returned.
  if (t.build) CallGuarded([&] { t.build(*root); });
  if (--m.building == 0) m.FlushDeferredAwake();
  return root;
}

GameObject* World::Instantiate(std::string_view templatePath, Transform* parent) {
  const Template* t = Resources::FindTemplate(templatePath);
  if (!t) {
    Debug::LogError("No template at '" + std::string(templatePath) + "'");
    return nullptr;
  }
  Template copy = *t;  // the build may register templates and replace this one
  return Instantiate(copy, parent);
}

void World::Destroy(GameObject* obj, float delay) {
  if (!obj || obj->IsDestroying()) return;
  if (delay > 0) {
    // The deadline is in scaled time, so a pause or a time scale of 0 holds it back. At time 10 a
    // delay of 2 falls due at the end of the first frame whose time reaches 12. The Ref covers an
    // object that is destroyed sooner.
    impl_->delayed.push_back({Ref<GameObject>(obj), impl_->time + delay});
    return;
  }
  impl_->MarkDestroy(*obj);
}

void World::Destroy(Component* c) {
  if (c && !c->IsDestroying()) impl_->MarkDestroy(*c);
}

void World::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  // The whole hierarchy is moved, from the root down. With no scene it no longer matches the old
  // one when LoadScene picks what to destroy.
  impl_->AssignScene(obj->transform().root()->gameObject(), nullptr);
}

// A name with a slash is a path from a root: "A/B/C" looks for a root "A" and then "B/C" below it.
// A leading slash is dropped, so "/Hud" matches only a root, while "Hud" matches an object at any
// depth. Inactive objects and those being destroyed are not returned.
GameObject* World::Find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    std::string_view path = name;
    if (path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (GameObject* o : objects_) {
      if (o->transform().parent() || o->name != rootName || o->IsDestroying()) continue;
      Transform* t = slash == std::string_view::npos ? &o->transform() : o->transform().Find(path.substr(slash + 1));
      // A root whose path fails does not end the search, since another root may have the same
      // name.
      if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
    }
    return nullptr;
  }
  for (GameObject* o : objects_)
    if (!o->IsDestroying() && o->name == name && o->activeInHierarchy()) return o;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (GameObject* o : objects_)
    if (!o->IsDestroying() && o->tag == tag && o->activeInHierarchy()) return o;
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : objects_)
    if (!o->IsDestroying() && o->tag == tag && o->activeInHierarchy()) out.push_back(o);
  return out;
}

// Enters a new component into the world's lists and wakes it if it can be woken now. Its attach
// number is the key in pendingStart, so Start runs in attach order.
void World::Impl::Attach(GameObject& obj, Component& c) {
  // Bit h of the mask puts the component in list h: 0 is FixedUpdate, 1 is Update and 2 is
  // LateUpdate. A mask of 5 means the first and the last.
  for (std::size_t h = 0; h < hookLists.size(); ++h)
    if (c.frameHooks_ & (1u << h)) hookLists[h].push_back(&c);
  ++world.structureVersion_;
  c.attachNumber_ = ++attachCount;
  pendingStart.emplace(c.attachNumber_, Ref<Component>(&c));
  if (obj.IsDestroying()) {
    // A component added to a dying object is marked as well, so it gets no Awake.
    c.MarkDestroying();
    return;
  }
  if (!obj.activeInHierarchy()) return;  // Awake waits for the object's first activation
  if (building > 0) {
    deferredAwake.emplace_back(&c);
    return;
  }
  Awaken(c);
}

void World::Impl::Awaken(Component& c) {
  GameObject& obj = c.gameObject();
  if (!c.awoken_) {
    c.awoken_ = true;
    Unpark(c);
    CallHook(c, &Component::Awake);
  }
  // Tested again after Awake, which may have disabled or destroyed the component or deactivated
  // its object.
  if (c.enabled_ && !c.enabledCalled_ && !c.IsDestroying() && obj.activeInHierarchy()) {
    // Set before the call, so a hook that leads back here does not deliver OnEnable twice.
    c.enabledCalled_ = true;
    CallHook(c, &Component::OnEnable);
  }
}

// Goes back in under its original attach number, so it keeps its place in the Start order.
void World::Impl::Unpark(Component& c) {
  if (!c.startParked_) return;
  c.startParked_ = false;
  pendingStart.emplace(c.attachNumber_, Ref<Component>(&c));
}

void World::Impl::FlushDeferredAwake() {
  // Taken out first, because an Awake may instantiate another template and fill the list again.
  auto batch = std::move(deferredAwake);
  deferredAwake.clear();
  for (auto& ref : batch) {
    Component* c = ref.get();
    // The build may have destroyed or deactivated some of these since they were listed; an
    // inactive one waits for its object's activation.
    if (c && !c->IsDestroying() && !c->awoken_ && c->gameObject().activeInHierarchy()) Awaken(*c);
  }
}

// Delivers an activation change to one object and then to its children. Components and children
// are copied first, because a hook may add or remove some during the walk.
void World::Impl::ApplyActivation(GameObject& obj, bool nowActive) {
  if (obj.IsDestroying() && nowActive) return;
  std::vector<Component*> comps;
  for (auto& c : obj.components_) comps.push_back(c.get());
  for (Component* c : comps) {
    if (obj.activeInHierarchy() != nowActive) return;  // a hook flipped it back
    if (c->IsDestroying()) continue;
    if (nowActive) {
      // Only a first Awake is deferred; a component that is already awake gets its OnEnable at
      // once.
      if (!c->awoken_ && building > 0) {
        deferredAwake.emplace_back(c);
        continue;
      }
      Awaken(*c);
    } else {
      // OnDisable answers only an OnEnable that was delivered.
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        CallHook(*c, &Component::OnDisable);
      }
      StopRoutinesOf(*c);
    }
  }
  std::vector<GameObject*> kids;
  for (Transform* t : obj.transform_.children()) kids.push_back(&t->gameObject());
  // A child switched off by itself stays inactive whatever its parent does, so its whole branch is
  // skipped.
  for (GameObject* k : kids)
    if (k->activeSelf_) ApplyActivation(*k, nowActive);
}

// Marks the whole subtree and stops its routines now, while the closing hooks wait for
// RunDestruction. Calling it again does nothing.
void World::Impl::MarkDestroy(GameObject& root) {
  if (root.IsDestroying()) return;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->MarkDestroying();
    for (auto& c : o->components_) {
      c->MarkDestroying();
      StopRoutinesOf(*c);
    }
    for (Transform* t : o->transform_.children()) stack.push_back(&t->gameObject());
  }
  // Only the root is queued, since FreeTree collects what is below it. A child queued earlier on
  // its own is harmless: its Ref is empty if the parent went first.
  pendingDestroy.emplace_back(&root);
}

void World::Impl::MarkDestroy(Component& c) {
  c.MarkDestroying();
  StopRoutinesOf(c);
  pendingComponentDestroy.emplace_back(&c);
}

// =======================================================================================
// 2. Scenes

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  if (!world_ || !loaded_) return out;
  for (GameObject* o : world_->objects())
    if (o->scene() == this && !o->transform().parent() && !o->IsDestroying()) out.push_back(o);
  return out;
}

void World::Impl::AssignScene(GameObject& obj, Scene* s) {
  obj.scene_ = s;
  for (Transform* t : obj.transform_.children()) AssignScene(t->gameObject(), s);
}

// Replaces the active scene. Old objects are only marked here, so until the end-of-frame phase
// they still exist beside the new ones, and the searches pass over them.
Scene& World::LoadScene(std::string name, const std::function<void(World&)>& build) {
  auto& m = *impl_;
  if (Scene* old = m.active) {
    for (GameObject* o : std::vector<GameObject*>(objects_))
      if (o->scene_ == old && !o->transform().parent()) m.MarkDestroy(*o);
    old->loaded_ = false;
    old->valid_ = false;
  }
  auto it = std::find(m.buildOrder.begin(), m.buildOrder.end(), name);
  // An unknown name gets the next free index: with two names listed, a third gets 2. The index is
  // taken before the push, which may invalidate the iterator.
  int index = static_cast<int>(it - m.buildOrder.begin());
  if (it == m.buildOrder.end()) m.buildOrder.push_back(name);
  auto scene = std::make_unique<Scene>(std::move(name), index);
  scene->world_ = this;
  Scene* raw = scene.get();
  // Old Scene records stay in this list, so a pointer to one can still be asked whether it is
  // loaded.
  m.scenes.push_back(std::move(scene));
  // Set before the build, so the objects it creates belong to the new scene.
  m.active = raw;
  if (build) CallGuarded([&] { build(*this); });
  return *raw;
}

Scene* World::activeScene() const { return impl_->active; }
int World::sceneCount() const { return impl_->active ? 1 : 0; }
Scene* World::GetSceneAt(int index) const { return index == 0 ? impl_->active : nullptr; }

// =======================================================================================
// 3. The frame

namespace {
// Makes a world current for the length of its frame, so two worlds can be stepped in turn.
struct CurrentScope {
  World* prev;
  explicit CurrentScope(World* w) : prev(World::Current()) {
    // Switching also publishes this world's clock; the destructor does the same for the previous
    // world. If none was current before, this one stays current.
    if (prev != w) w->MakeCurrent();
  }
  ~CurrentScope() {
    if (prev && prev != World::Current()) prev->MakeCurrent();
  }
};
}  // namespace

void World::Impl::RunStarts() {
  // Components attached while this phase runs start next frame; one unparked by a Start
  // ahead of it in attach order is looked at in this pass, as it would have been in place.
  const std::uint64_t last = attachCount;
  std::uint64_t next = 0;
  for (auto it = pendingStart.begin(); it != pendingStart.end() && it->first <= last;
       it = pendingStart.lower_bound(next)) {
    // The search resumes from the number just handled, not from an iterator, because a Start may
    // insert or remove entries. After number 5, a returning 7 is still reached in this pass, but a
    // returning 3 waits for the next.
    next = it->first + 1;
    Component* c = it->second.get();
    // Erased before the hook, so each queue entry is handled once.
    pendingStart.erase(it);
    if (!c || c->started_ || c->IsDestroying()) continue;
    GameObject& o = c->gameObject();
    if (!c->awoken_ || !c->enabled_ || o.IsDestroying() || !o.activeInHierarchy()) {
      // Left out of the queue, so it is not looked at every frame; Unpark puts it back.
      c->startParked_ = true;
      continue;
    }
    c->started_ = true;
    CallHook(*c, &Component::Start);
  }
}

void World::Step(float unscaledDt) {
  CurrentScope scope(this);
  auto& m = *impl_;
  m.inStep = true;
  // Asked just before each hook, because an earlier hook in the same phase may have destroyed,
  // disabled or deactivated the component. A component without its Start gets no frame hooks.
  auto Runs = [](const Component* c) {
    if (c->IsDestroying() || !c->started_ || !c->enabled_) return false;
    const GameObject& o = c->gameObject();
    return !o.IsDestroying() && o.activeInHierarchy();
  };

  if (m.tap) unscaledDt = m.tap->FrameStarts(unscaledDt);

  // --- Time ------------------------------------------------------------------------
  // A paused application gets no game time: what it owed stays owed, nothing catches up.
  float udt = std::isfinite(unscaledDt) ? std::clamp(unscaledDt, 0.f, m.maxDt) : 0.f;
  m.udt = udt;
  m.dt = m.applicationPaused ? 0.f : udt * m.timeScale;
  m.utime += udt;
  m.time += m.dt;
  m.PublishClock();

  // --- Input -----------------------------------------------------------------------
  if (m.tap) {
    // A frame returned by the tap is latched in place of the real input; null keeps the real one.
    if (const InputFrame* instead = m.tap->InputFor(m.input.Pending())) m.input.Latch(*instead);
    else m.input.Latch();
    // Read again, since the tap may have been removed through SetFrameTap during the calls above.
    if (m.tap) m.tap->Latched(m.input.Current());
  } else {
    m.input.Latch();
  }

  // --- Paused: the frame ends here -----------------------------------------------------
  // A phone gives a paused application no frames at all; here the window goes on drawing,
  // so the frame runs but nothing of the game does. Realtime waits keep their deadlines on
  // the unscaled clock, so one that fell due meanwhile ends in the first frame after the
  // return. Only what was already destroyed (a script's click may close a screen) is freed.
  if (m.applicationPaused) {
    m.RunDestruction();
    ++m.frame;
    m.inStep = false;
    m.PublishClock();
    return;
  }

  // --- Starts ----------------------------------------------------------------------
  m.RunStarts();

  // --- Fixed steps: FixedUpdate, physics and triggers, per-step routines -------------
  constexpr int kMaxFixedSteps = 8;
  // Fed with scaled time, so a time scale of 0 runs no fixed steps. With fixedDt 0.02 and 0.05
  // owed, two steps run and 0.01 carries over to the next frame.
  m.accumulator += m.dt;
  int steps = 0;
  while (m.fixedDt > 0 && m.accumulator >= m.fixedDt && steps < kMaxFixedSteps) {
    m.accumulator -= m.fixedDt;
    ++steps;
    m.inFixed = true;
    // The walk uses a copy because a hook may attach components, which appends to the live list.
    for (Component* c : std::vector<Component*>(m.hookLists[0]))
      if (Runs(c)) CallHook(*c, &Component::FixedUpdate);
    for (EngineSystem* s : std::vector<EngineSystem*>(systemOrder_)) s->FixedStep(m.fixedDt);
    m.inFixed = false;
    ++m.fixedCount;
    m.RunRoutines(true);
  }
  // A frame that owes more steps than the cap drops them: physics slows down rather
  // than spiralling into ever longer frames.
  if (m.fixedDt > 0 && m.accumulator >= m.fixedDt) m.accumulator = std::fmod(m.accumulator, m.fixedDt);

  // --- Update ----------------------------------------------------------------------
  for (Component* c : std::vector<Component*>(m.hookLists[1]))
    if (Runs(c)) CallHook(*c, &Component::Update);

  // --- LateUpdate ------------------------------------------------------------------
  for (Component* c : std::vector<Component*>(m.hookLists[2]))
    if (Runs(c)) CallHook(*c, &Component::LateUpdate);

  // --- Routines --------------------------------------------------------------------
  m.RunRoutines(false);

  // --- Systems after the updates ---------------------------------------------------
  for (EngineSystem* s : std::vector<EngineSystem*>(systemOrder_)) s->AfterUpdate(m.dt);

  // --- Tweens ----------------------------------------------------------------------
  m.tweens.Advance(m.dt, m.udt);

  // --- Late systems (animation sampling, particles, UI layout) -------------------------
  for (EngineSystem* s : std::vector<EngineSystem*>(systemOrder_)) s->LateFrame(m.dt);

  // --- End-of-frame destruction ----------------------------------------------------
  m.RunDestruction();

  // --- Frame count -----------------------------------------------------------------
  ++m.frame;
  m.inStep = false;
  m.PublishClock();
}

namespace {
// Gathers the components before calling any, since a hook may create objects or attach more.
// Disabled components are included.
void ForEachAwakeComponent(const std::vector<GameObject*>& objs, void (*call)(Component&, bool), bool arg) {
  std::vector<Component*> comps;
  for (GameObject* o : objs)
    if (!o->IsDestroying() && o->activeInHierarchy())
      for (auto& c : o->components())
        if (!c->IsDestroying()) comps.push_back(c.get());
  for (Component* c : comps) call(*c, arg);
}
}  // namespace

bool World::InFrame() const { return impl_->inStep; }
void World::SetFrameTap(FrameTap* tap) { impl_->tap = tap; }
FrameTap* World::frameTap() const { return impl_->tap; }
double World::fixedStepRemainder() const { return impl_->accumulator; }
void World::SetFixedStepRemainder(double seconds) { impl_->accumulator = seconds; }

void World::SetApplicationPaused(bool paused) {
  CurrentScope scope(this);
  if (impl_->tap) {
    OutsideEvent e;
    e.kind = OutsideEvent::Kind::Pause;
    e.on = paused;
    e.duringFrame = impl_->inStep;
    // The tap can refuse the event; then neither the flag nor the hooks follow.
    if (!impl_->tap->Outside(e)) return;
  }
  // Set before the hooks, so they read the new state. If this comes from a hook in mid-frame, the
  // rest of that frame still runs, and the next Step is the first paused one.
  impl_->applicationPaused = paused;
  ForEachAwakeComponent(objects_, [](Component& c, bool p) {
    CallGuarded([&] { c.OnApplicationPause(p); });
  }, paused);
}

bool World::applicationPaused() const { return impl_->applicationPaused; }

void World::SetApplicationFocus(bool focused) {
  CurrentScope scope(this);
  ForEachAwakeComponent(objects_, [](Component& c, bool f) {
    CallGuarded([&] { c.OnApplicationFocus(f); });
  }, focused);
}

void World::NotifyQuit() {
  CurrentScope scope(this);
  ForEachAwakeComponent(objects_, [](Component& c, bool) {
    CallGuarded([&] { c.OnApplicationQuit(); });
  }, false);
}

int World::ExternalWaitsPending() const { return impl_->ExternalWaits(); }

// =======================================================================================
// 4. Destruction

void World::Impl::RunDestruction() {
  if (!delayed.empty()) {
    // Moved out so that entries not yet due can be put back in order while the rest are marked or
    // dropped.
    auto due = std::move(delayed);
    delayed.clear();
    for (auto& d : due) {
      GameObject* o = d.obj.get();
      if (!o || o->IsDestroying()) continue;
      if (time >= d.at) MarkDestroy(*o);
      else delayed.push_back(std::move(d));
    }
  }
  // OnDestroy may destroy more; those go in this same frame, within reason.
  for (int round = 0; round < 16 && (!pendingDestroy.empty() || !pendingComponentDestroy.empty()); ++round) {
    // The lists are moved out because hooks add to them. Components go before objects, so one
    // destroyed by itself is already gone when its object is freed.
    auto comps = std::move(pendingComponentDestroy);
    pendingComponentDestroy.clear();
    for (auto& ref : comps)
      if (Component* c = ref.get()) FreeComponent(*c);
    auto objs = std::move(pendingDestroy);
    pendingDestroy.clear();
    for (auto& ref : objs)
      if (GameObject* o = ref.get()) FreeTree(*o);
  }
}

// Frame hook lists hold plain pointers, so every freed component has to pass through here. The
// order of the rest is kept.
template <class Pred>
void World::Impl::ForgetComponents(Pred gone) {
  for (auto& list : hookLists) list.erase(std::remove_if(list.begin(), list.end(), gone), list.end());
}

// Frees a single component while its object lives on. OnDisable and OnDestroy are delivered only
// if OnEnable and Awake were, and systems are told while the component is still whole.
void World::Impl::FreeComponent(Component& c) {
  GameObject& owner = c.gameObject();
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    CallHook(c, &Component::OnDisable);
  }
  if (c.awoken_) CallHook(c, &Component::OnDestroy);
  for (EngineSystem* s : std::vector<EngineSystem*>(world.systemOrder_)) s->ComponentDestroyed(c);
  StopRoutinesOf(c);
  c.ExpireLife();
  ForgetComponents([&](const Component* x) { return x == &c; });
  ++world.structureVersion_;
  auto& list = owner.components_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
  if (it != list.end()) {
    // Ownership is moved to a local, so the destructor runs after the object's list is consistent
    // again.
    std::unique_ptr<Component> dying = std::move(*it);
    list.erase(it);
  }
}

// Frees an object with everything below it: hooks first, then notices to the systems, then every
// pointer to the tree is removed, and only then the memory goes.
void World::Impl::FreeTree(GameObject& root) {
  auto collect = [&] {
    std::vector<GameObject*> tree;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      tree.push_back(o);
      auto& ch = o->transform_.children();
      // Children are pushed in reverse so that they pop in order: for A and B, B goes on first and
      // A comes off first. Parents precede their children.
      for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
    return tree;
  };
  auto snapshotComponents = [](const std::vector<GameObject*>& tree) {
    std::vector<Component*> out;
    for (GameObject* o : tree)
      for (auto& c : o->components_) out.push_back(c.get());
    return out;
  };

  auto tree = collect();
  for (GameObject* o : tree) o->MarkDestroying();
  for (Component* c : snapshotComponents(tree))
    if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      CallHook(*c, &Component::OnDisable);
    }
  // A second pass, so every OnDisable in the tree comes before the first OnDestroy. The list is
  // taken anew because an OnDisable may have added components.
  for (Component* c : snapshotComponents(tree))
    if (c->awoken_) CallHook(*c, &Component::OnDestroy);

  tree = collect();  // hooks may have added children
  // Walked backwards, so systems hear of children before their parents.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it)
    for (EngineSystem* s : std::vector<EngineSystem*>(world.systemOrder_)) s->ObjectDestroyed(**it);

  // A parent that lives on must not keep a pointer to the freed root. For a top-level object there
  // is nothing to unlink.
  if (Transform* p = root.transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &root.transform_), sib.end());
    root.transform_.parent_ = nullptr;
    root.transform_.PoseChanged();
    root.RefreshActiveInHierarchy();
  }
  // Holds the addresses of objects and components alike, so each list below is cleaned in one pass
  // with a quick lookup.
  std::unordered_set<const void*> gone;
  for (GameObject* o : tree) {
    gone.insert(o);
    o->ExpireLife();
    for (auto& c : o->components_) {
      StopRoutinesOf(*c);
      c->ExpireLife();
      gone.insert(c.get());
    }
  }
  ForgetComponents([&](const Component* c) { return gone.count(c) != 0; });
  auto& objs = world.objects_;
  ++world.structureVersion_;
  objs.erase(std::remove_if(objs.begin(), objs.end(), [&](GameObject* o) { return gone.count(o) != 0; }),
             objs.end());
  for (GameObject* o : tree) {
    // The entry leaves the map before the object is destroyed, so a destructor that reaches the
    // map does not find it half erased.
    auto node = owned.extract(o);
    node.mapped().reset();
  }
}

}  // namespace engine
