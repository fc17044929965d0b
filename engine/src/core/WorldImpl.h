// The inside of World: object ownership, the routine scheduler, the tween runner, the
// clock and the input latch. Private to the engine's sources; game code sees World only.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "engine/Debug.h"
#include "engine/Input.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace engine {

// ---------------------------------------------------------------------------------------
// Tweens
class TweenRunner {
 public:
  Tween& Add(std::unique_ptr<Tween> t);
  void Advance(float scaledDt, float unscaledDt);
  void Cancel(const GameObject& obj);
  void Cancel(TweenId id);
  bool IsTweening(const GameObject& obj) const;
  bool IsTweening(TweenId id) const;
  int Count() const;
  void Clear();

 private:
  void Sweep();
  std::vector<std::unique_ptr<Tween>> tweens_;
  bool advancing_ = false;
};

// ---------------------------------------------------------------------------------------
// Input: what the feed set (pending) becomes this frame's state in the input phase.
struct InputState {
  static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
  std::array<bool, kKeys> pendingKeys{}, keys{}, prevKeys{};
  std::array<bool, 3> pendingMouse{}, mouse{}, prevMouse{};
  std::map<std::string, bool, std::less<>> pendingButtons, buttons, prevButtons;
  Vector2 pendingMousePos{}, mousePos{};
  int pendingTouches = 0, touches = 0, prevTouches = 0;

  void Latch();
  void Latch(const InputFrame& frame);  // a frame handed in instead of the feed's
  InputFrame Pending() const;
  InputFrame Current() const;
  bool Key(KeyCode k, bool previous) const;
  bool Mouse(int button, bool previous) const;
  bool Button(std::string_view name, bool previous) const;
};

// ---------------------------------------------------------------------------------------
// Routines
struct RoutineRecord {
  std::uint64_t id = 0;
  Component* owner = nullptr;
  std::weak_ptr<const void> ownerLife;
  std::vector<Routine::Handle> stack;  // the started routine first; back() is driven
  std::int64_t armedFrame = 0;         // frame its current wait began in
  bool stopped = false;                // stopped or finished; freed once not running
  bool running = false;                // inside a resume right now
};

// ---------------------------------------------------------------------------------------
struct World::Impl {
  explicit Impl(World& w) : world(w) {}

  World& world;

  // --- Objects
  std::unordered_map<const GameObject*, std::unique_ptr<GameObject>> owned;
  // The components whose class has FixedUpdate, Update, LateUpdate (by Component::FrameHook
  // bit), each in attach order; the per-frame phases walk copies.
  std::array<std::vector<Component*>, 3> hookLists;
  // Components not started yet, by attach number. One the start phase finds not ready is
  // parked (left out) until it is awoken, enabled or its object becomes active, and then goes
  // back in its place, so starts come in attach order as if every waiting one were looked at.
  std::map<std::uint64_t, Ref<Component>> pendingStart;
  std::uint64_t attachCount = 0;
  std::vector<Ref<GameObject>> pendingDestroy;
  std::vector<Ref<Component>> pendingComponentDestroy;
  struct Delayed { Ref<GameObject> obj; double at; };
  std::vector<Delayed> delayed;
  int building = 0;  // inside Instantiate: Awake waits until the whole tree is built
  std::vector<Ref<Component>> deferredAwake;

  // --- Scenes
  std::vector<std::unique_ptr<Scene>> scenes;  // every scene ever loaded; handles stay valid
  std::vector<std::string> buildOrder;         // scene names by build index
  Scene* active = nullptr;

  // --- Clock
  float timeScale = 1.f, fixedDt = 0.02f, maxDt = 1.f / 3.f;
  float dt = 0, udt = 0;
  double time = 0, utime = 0, accumulator = 0;
  std::int64_t frame = 0, fixedCount = 0;
  bool inFixed = false, inStep = false;
  bool applicationPaused = false;  // frames still come, game time does not move

  // --- Routines, tweens, input
  std::map<std::uint64_t, std::unique_ptr<RoutineRecord>> routines;
  TweenRunner tweens;
  InputState input;
  FrameTap* tap = nullptr;

  // Lifecycle helpers (World.cpp)
  void Attach(GameObject& obj, Component& c);
  void Awaken(Component& c);
  void Unpark(Component& c);  // back among the starts to look at, if parked  // Awake then OnEnable, as far as the component's state allows
  void ApplyActivation(GameObject& obj, bool nowActive);
  void FlushDeferredAwake();
  void MarkDestroy(GameObject& obj);
  void MarkDestroy(Component& c);
  void RunStarts();
  void RunDestruction();
  void FreeComponent(Component& c);
  template <class Pred>
  void ForgetComponents(Pred gone);  // drops them from the hook lists
  void FreeTree(GameObject& root);
  void AssignScene(GameObject& obj, Scene* s);
  void PublishClock() const;

  // Routine scheduler (Routines.cpp)
  RoutineHandle StartRoutine(Component& owner, Routine r);
  void StopRoutine(std::uint64_t id);
  void StopRoutinesOf(const Component& owner);
  void StopAllRoutines();
  void RunRoutines(bool fixedPhase);
  bool RoutineAlive(std::uint64_t id) const;
  int ExternalWaits() const;
  void Drive(RoutineRecord& r);
  void Arm(RoutineRecord& r);
  bool Ready(RoutineRecord& r, bool fixedPhase);
  void Free(std::uint64_t id);
};

// Runs one lifecycle hook; an exception escaping it is logged and does not stop the frame.
void CallHook(Component& c, void (Component::*hook)());

}  // namespace engine
