// The routine scheduler: starts coroutines on components, parks them on their waits and
// resumes them in the routine phase (or after a physics step). Frames are freed only when
// no resume of theirs is on the stack, so a routine may stop itself or its owner.
#include <atomic>
#include "WorldImpl.h"
#include "engine/Debug.h"
#include "engine/Exception.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextRoutine{0};
using Kind = detail::RoutineWait::Kind;
}  // namespace

RoutineHandle World::Impl::StartRoutine(Component& owner, Routine routine) {
  if (!routine) return {};
  GameObject& obj = owner.gameObject();
  if (owner.IsDestroying() || obj.IsDestroying()) return {};
  if (!obj.activeInHierarchy()) {
    Debug::LogWarning("Coroutine couldn't be started because the game object '" + obj.name + "' is inactive!");
    return {};
  }
  auto rec = std::make_unique<RoutineRecord>();
  rec->id = ++g_nextRoutine;
  rec->owner = &owner;
  rec->ownerLife = owner.LifeToken();
  rec->stack.push_back(routine.Release());
  RoutineRecord& r = *rec;
  routines.emplace(r.id, std::move(rec));
  std::uint64_t id = r.id;
  Drive(r);
  if (r.stopped) Free(id);
  return RoutineHandle{id};
}

void World::Impl::Drive(RoutineRecord& r) {
  r.running = true;
  while (!r.stopped) {
    Routine::Handle h = r.stack.back();
    h.resume();
    if (r.stopped) break;
    auto& p = h.promise();
    if (p.error) {
      r.stopped = true;
      LogCaught(p.error);
      break;
    }
    if (h.done()) {
      if (r.stack.size() == 1) {
        r.stopped = true;  // finished
        break;
      }
      // A nested routine ended: its parent goes on in this same phase.
      r.stack.pop_back();
      h.destroy();
      r.stack.back().promise().child = {};
      continue;
    }
    if (p.child) {
      r.stack.push_back(p.child);  // nested: runs at once up to its first wait
      continue;
    }
    Arm(r);
    break;
  }
  r.running = false;
}

void World::Impl::Arm(RoutineRecord& r) {
  auto& w = r.stack.back().promise().wait;
  // A wait begun between frames (set-up code, tests) belongs to the frame before the next.
  r.armedFrame = inStep ? frame : frame - 1;
  switch (w.kind) {
    case Kind::Seconds: w.deadline = time + w.seconds; break;
    case Kind::Realtime: w.deadline = utime + w.seconds; break;
    case Kind::Fixed: w.deadline = static_cast<double>(fixedCount); break;
    default: break;
  }
}

bool World::Impl::Ready(RoutineRecord& r, bool fixedPhase) {
  auto& w = r.stack.back().promise().wait;
  if (fixedPhase) return w.kind == Kind::Fixed && static_cast<double>(fixedCount) > w.deadline;
  if (w.kind == Kind::Fixed) return false;
  // Every wait lasts at least until the next frame, so a routine cannot spin in one phase.
  if (frame <= r.armedFrame) return false;
  switch (w.kind) {
    case Kind::Seconds: return time >= w.deadline;
    case Kind::Realtime: return utime >= w.deadline;
    case Kind::Frame: return true;
    case Kind::Until: return !w.condition || w.condition();
    case Kind::While: return !w.condition || !w.condition();
    case Kind::Handle: return !RoutineAlive(w.handle);
    case Kind::External: return !w.condition || w.condition();
    default: return true;
  }
}

void World::Impl::RunRoutines(bool fixedPhase) {
  if (routines.empty()) return;
  std::vector<std::uint64_t> ids;
  ids.reserve(routines.size());
  for (auto& [id, r] : routines) ids.push_back(id);
  for (std::uint64_t id : ids) {
    auto it = routines.find(id);
    if (it == routines.end()) continue;
    RoutineRecord& r = *it->second;
    if (r.stopped || r.running) continue;
    if (r.ownerLife.expired()) {
      Free(id);
      continue;
    }
    bool ready;
    try {
      ready = Ready(r, fixedPhase);
    } catch (...) {
      LogCaught(std::current_exception());
      Free(id);
      continue;
    }
    if (!ready) continue;
    Drive(r);
    if (r.stopped) Free(id);
  }
}

void World::Impl::Free(std::uint64_t id) {
  auto node = routines.extract(id);
  if (node.empty()) return;
  auto& stack = node.mapped()->stack;
  // Innermost first: a parent frame does not own the child it awaits.
  while (!stack.empty()) {
    Routine::Handle h = stack.back();
    stack.pop_back();
    if (h) h.destroy();
  }
}

void World::Impl::StopRoutine(std::uint64_t id) {
  auto it = routines.find(id);
  if (it == routines.end()) return;
  it->second->stopped = true;
  if (!it->second->running) Free(id);
}

void World::Impl::StopRoutinesOf(const Component& owner) {
  if (routines.empty()) return;
  std::vector<std::uint64_t> ids;
  for (auto& [id, r] : routines)
    if (r->owner == &owner) ids.push_back(id);
  for (std::uint64_t id : ids) StopRoutine(id);
}

void World::Impl::StopAllRoutines() {
  std::vector<std::uint64_t> ids;
  for (auto& [id, r] : routines) ids.push_back(id);
  for (std::uint64_t id : ids) StopRoutine(id);
}

bool World::Impl::RoutineAlive(std::uint64_t id) const {
  auto it = routines.find(id);
  return it != routines.end() && !it->second->stopped;
}

int World::Impl::ExternalWaits() const {
  int n = 0;
  for (auto& [id, r] : routines) {
    if (r->stopped || r->stack.empty()) continue;
    auto& w = r->stack.back().promise().wait;
    if (w.kind == Kind::External && w.condition && !w.condition()) ++n;
  }
  return n;
}

}  // namespace engine
