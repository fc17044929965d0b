// The animation state machine: named parameters drive transitions between the states of
// a rig; the renderer reads the resulting pose (state, time, blend). And the system that
// advances animators and clip players after tweens.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/Animation.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace engine {

// Runs a state machine per rig: names are hashed to integer ids, a controller holds the shared
// definitions, and each Animator holds its own parameter values and place in time. Game code sets
// parameters at will; they take effect when AnimationSystem::LateFrame calls Advance, which picks
// a transition, moves time, updates pose_ and then sends the events it passed. current_ points
// into the controller that controller_ keeps alive, so both change together in SetController.
// Enabling an Animator registers it with the system and sets its system_ back pointer, which
// either side clears when it goes away.
int Animator::StringToHash(std::string_view name) {
  // FNV-1a, 32 bits: stable across runs and builds.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// --- Controller ------------------------------------------------------------------------------

AnimatorController& AnimatorController::AddParameter(std::string name, AnimatorControllerParameterType type,
                                                     float defaultValue) {
  // The hash is taken before the name is moved away. Adding a known name again replaces the entry
  // in place, so the order of parameters, which Restore compares, does not change.
  const int id = Animator::StringToHash(name);
  for (Parameter& p : parameters_)
    if (p.id == id) {
      p = {std::move(name), id, type, defaultValue};
      return *this;
    }
  parameters_.push_back({std::move(name), id, type, defaultValue});
  return *this;
}

// The first state added is the one SetController enters. Duplicate names are kept, but FindState
// returns the earliest.
AnimatorController& AnimatorController::AddState(AnimatorStateDef state) {
  states_.push_back(std::move(state));
  return *this;
}

AnimatorController& AnimatorController::AddState(std::string name, float length, bool loop) {
  AnimatorStateDef s;
  s.name = std::move(name);
  s.length = length;
  s.loop = loop;
  return AddState(std::move(s));
}

// Order matters: among transitions that could fire in the same pass of Advance, the one added
// first wins.
AnimatorController& AnimatorController::AddTransition(AnimatorTransitionDef transition) {
  transitions_.push_back(std::move(transition));
  return *this;
}

AnimatorController& AnimatorController::AddTransition(std::string from, std::string to,
                                                      std::vector<AnimatorCondition> conditions, float duration) {
  AnimatorTransitionDef t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.conditions = std::move(conditions);
  t.duration = duration;
  return AddTransition(std::move(t));
}

// An empty source name is what marks a transition as leaving from any state.
AnimatorController& AnimatorController::AddAnyStateTransition(std::string to, std::vector<AnimatorCondition> conditions,
                                                              float duration) {
  return AddTransition("", std::move(to), std::move(conditions), duration);
}

const AnimatorStateDef* AnimatorController::FindState(std::string_view name) const {
  for (const AnimatorStateDef& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool AnimatorStateInfo::IsName(std::string_view name) const { return Animator::StringToHash(name) == shortNameHash; }

// --- Animator --------------------------------------------------------------------------------

namespace {
const char* TypeName(AnimatorControllerParameterType t) {
  switch (t) {
    case AnimatorControllerParameterType::Float: return "float";
    case AnimatorControllerParameterType::Int: return "int";
    case AnimatorControllerParameterType::Bool: return "bool";
    case AnimatorControllerParameterType::Trigger: return "trigger";
  }
  return "?";
}
}  // namespace

// system_ is null when the animator is not registered or the system was destroyed first, so
// neither order of destruction touches a dead object.
Animator::~Animator() {
  if (system_) system_->Remove(*this);
}

void Animator::OnEnable() { gameObject().world().System<AnimationSystem>().Add(*this); }
void Animator::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Animator::OnDestroy() { OnDisable(); }

// Parameter values return to their defaults and the pose is cleared. With a null controller or one
// without states, current_ stays null and Advance does nothing.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  current_ = nullptr;
  pose_ = {};
  if (!controller_) return;
  for (const auto& p : controller_->parameters()) values_.push_back({p.id, p.type, p.defaultValue});
  if (!controller_->states().empty()) Enter(controller_->states().front(), 0);
}

// Finds a value by id and exact type. A missing id or another type logs a warning and gives
// nullptr, which makes setters do nothing and getters return false or zero. values_ has entries
// only while controller_ is set, so the name lookup needs no null test.
const Animator::Value* Animator::Find(int id, AnimatorControllerParameterType type, const char* op) const {
  for (const Value& v : values_) {
    if (v.id != id) continue;
    if (v.type == type) return &v;
    std::string name = "Hash " + std::to_string(id);
    for (const auto& p : controller_->parameters())
      if (p.id == id) name = p.name;
    Debug::LogWarning(std::string("Animator on '") + gameObject().name + "': " + op + " on " + TypeName(v.type) +
                      " parameter '" + name + "'");
    return nullptr;
  }
  Debug::LogWarning(std::string("Animator on '") + gameObject().name + "': parameter 'Hash " + std::to_string(id) +
                    "' does not exist");
  return nullptr;
}

Animator::Value* Animator::Find(int id, AnimatorControllerParameterType type, const char* op) {
  return const_cast<Value*>(static_cast<const Animator*>(this)->Find(id, type, op));
}

// Ignores the type and logs nothing, so it can probe for a parameter without the warnings of Find.
bool Animator::HasParameter(int id) const {
  return std::any_of(values_.begin(), values_.end(), [&](const Value& v) { return v.id == id; });
}

void Animator::SetBool(int id, bool value) {
  if (Value* v = Find(id, AnimatorControllerParameterType::Bool, "SetBool")) v->value = value ? 1.f : 0.f;
}
bool Animator::GetBool(int id) const {
  const Value* v = Find(id, AnimatorControllerParameterType::Bool, "GetBool");
  return v && v->value != 0;
}
// The trigger stays set until a transition that tests it is taken, or until ResetTrigger.
void Animator::SetTrigger(int id) {
  if (Value* v = Find(id, AnimatorControllerParameterType::Trigger, "SetTrigger")) v->value = 1;
}
void Animator::ResetTrigger(int id) {
  if (Value* v = Find(id, AnimatorControllerParameterType::Trigger, "ResetTrigger")) v->value = 0;
}
void Animator::SetInteger(int id, int value) {
  // All parameter types share float storage, which holds whole numbers exactly up to 16,777,216 in
  // magnitude.
  if (Value* v = Find(id, AnimatorControllerParameterType::Int, "SetInteger")) v->value = static_cast<float>(value);
}
int Animator::GetInteger(int id) const {
  const Value* v = Find(id, AnimatorControllerParameterType::Int, "GetInteger");
  return v ? static_cast<int>(v->value) : 0;
}
void Animator::SetFloat(int id, float value) {
  if (Value* v = Find(id, AnimatorControllerParameterType::Float, "SetFloat")) v->value = value;
}
float Animator::GetFloat(int id) const {
  const Value* v = Find(id, AnimatorControllerParameterType::Float, "GetFloat");
  return v ? v->value : 0.f;
}

// Makes a state current from time zero. With a blend, the state being left and its pose time are
// saved before being overwritten; if a blend was already running, its older source is dropped.
// fresh_ lets events at time 0 fire on the next Advance.
void Animator::Enter(const AnimatorStateDef& state, float blendDuration) {
  if (current_ && blendDuration > 0) {
    pose_.previousState = current_->name;
    pose_.previousTime = pose_.time;
  } else {
    pose_.previousState.clear();
    pose_.previousTime = 0;
  }
  current_ = &state;
  stateTime_ = 0;
  fresh_ = true;
  blendDuration_ = blendDuration;
  blendElapsed_ = 0;
  pose_.state = state.name;
  pose_.time = 0;
  pose_.normalizedTime = 0;
  pose_.blend = blendDuration > 0 ? 0.f : 1.f;
}

// Switches at once without a blend, and restarts the state if it is already current. An unknown
// name is ignored.
void Animator::Play(std::string_view stateName) {
  if (!controller_) return;
  if (const AnimatorStateDef* s = controller_->FindState(stateName)) Enter(*s, 0);
}

// The state is stored by name rather than by pointer, so Restore can look it up again in whatever
// controller is set then.
Animator::Memory Animator::Remember() const {
  Memory m;
  if (current_) m.state = current_->name;
  m.stateTime = stateTime_;
  m.blendDuration = blendDuration_;
  m.blendElapsed = blendElapsed_;
  m.fresh = fresh_;
  m.pose = pose_;
  for (const Value& v : values_) m.values.emplace_back(v.id, v.value);
  return m;
}

// Every check comes before the first assignment, so a false result leaves the animator as it was.
// Parameters must match in number, ids and order.
bool Animator::Restore(const Memory& m) {
  if (!controller_) return m.state.empty();
  const AnimatorStateDef* state = m.state.empty() ? nullptr : controller_->FindState(m.state);
  if (!m.state.empty() && !state) return false;
  if (m.values.size() != values_.size()) return false;
  for (std::size_t i = 0; i < values_.size(); ++i)
    if (values_[i].id != m.values[i].first) return false;
  for (std::size_t i = 0; i < values_.size(); ++i) values_[i].value = m.values[i].second;
  current_ = state;
  stateTime_ = m.stateTime;
  blendDuration_ = m.blendDuration;
  blendElapsed_ = m.blendElapsed;
  fresh_ = m.fresh;
  pose_ = m.pose;
  return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
  AnimatorStateInfo info;
  if (!current_) return info;
  info.shortNameHash = StringToHash(current_->name);
  info.length = current_->length;
  info.loop = current_->loop;
  // Not wrapped: 2.5 seconds into a 1 second loop gives 2.5, while the pose's normalizedTime gives
  // 0.5. A state without length counts as finished.
  info.normalizedTime = current_->length > 0 ? stateTime_ / current_->length : 1.f;
  return info;
}

void Animator::Advance(float dt) {
  if (!controller_ || !current_) return;

  // --- One transition at most, "any state" ones first -------------------------------
  auto holds = [&](const AnimatorCondition& c) {
    const int id = StringToHash(c.parameter);
    for (const Value& v : values_) {
      if (v.id != id) continue;
      switch (c.mode) {
        case AnimatorConditionMode::If: return v.value != 0;
        case AnimatorConditionMode::IfNot: return v.value == 0;
        case AnimatorConditionMode::Greater: return v.value > c.threshold;
        case AnimatorConditionMode::Less: return v.value < c.threshold;
        case AnimatorConditionMode::Equals: return v.value == c.threshold;
        case AnimatorConditionMode::NotEqual: return v.value != c.threshold;
      }
    }
    return false;  // an unknown parameter never holds
  };
  // Measured before this frame's dt is added. With length 1, exitTime 1 and dt 0.1, a state at
  // 0.95 moves to 1.05 now and leaves on the next frame.
  const float cycles = current_->length > 0 ? stateTime_ / current_->length : 1.f;
  const AnimatorTransitionDef* chosen = nullptr;
  for (int pass = 0; pass < 2 && !chosen; ++pass)
    for (const AnimatorTransitionDef& t : controller_->transitions()) {
      const bool any = t.from.empty();
      if (any != (pass == 0)) continue;
      if (!any && t.from != current_->name) continue;
      // Without this, a condition that stays true would re-enter the current state every frame and
      // hold it near its start.
      if (any && t.to == current_->name && !t.canTransitionToSelf) continue;
      if (t.exitTime >= 0 && cycles < t.exitTime) continue;
      if (t.conditions.empty() && t.exitTime < 0) continue;  // would fire every frame
      if (!std::all_of(t.conditions.begin(), t.conditions.end(), holds)) continue;
      // A transition to an unknown state is passed over, so later ones still get a chance and the
      // lookup after the loop cannot return null.
      if (!controller_->FindState(t.to)) continue;
      chosen = &t;
      break;
    }
  if (chosen) {
    // The transition uses up the triggers it tested.
    for (const AnimatorCondition& c : chosen->conditions) {
      const int id = StringToHash(c.parameter);
      for (Value& v : values_)
        if (v.id == id && v.type == AnimatorControllerParameterType::Trigger) v.value = 0;
    }
    Enter(*controller_->FindState(chosen->to), chosen->duration);
  }

  // --- Time and the state's events ------------------------------------------------------
  const AnimatorStateDef& s = *current_;
  const float len = s.length;
  const float before = stateTime_;
  // The step is never negative, so a negative speed holds the state still.
  stateTime_ += std::max(0.f, dt * speed * s.speed);
  std::vector<std::string> fired;
  if (len > 0) {
    // An event exactly at `before` normally fired in the previous frame; only a newly entered
    // state still owes it.
    const bool includeStart = fresh_;
    const float end = s.loop ? stateTime_ : std::min(stateTime_, len);
    // Each cycle between `before` and `end`, its events in time order.
    const auto firstCycle = static_cast<long>(std::floor(before / len));
    const auto lastCycle = static_cast<long>(std::floor(end / len));
    // With length 1, before 0.9 and end 2.1, cycles 0 to 2 are scanned; an event at 0.5 gives 0.5,
    // 1.5 and 2.5, and only 1.5 fires. The cap bounds the work when a step spans a great many
    // cycles.
    for (long c = firstCycle; c <= lastCycle && c - firstCycle < 1000; ++c)
      for (const AnimationEvent& e : s.events) {
        const float at = static_cast<float>(c) * len + e.time;
        const bool after = at > before || (includeStart && at == before);
        // The cycle test keeps a one-shot from repeating its start: at length 2 with end 2,
        // lastCycle is 1, and an event at 0 would otherwise fire again at 2.
        if (after && at <= end && (s.loop || c == 0)) fired.push_back(e.functionName);
      }
  }
  fresh_ = false;
  // Blending runs on plain dt, unaffected by the speed of the animator or state. A 0.25 second
  // blend after 0.1 seconds stands at 0.4.
  if (blendDuration_ > 0) blendElapsed_ += dt;
  pose_.state = s.name;
  if (len > 0) {
    pose_.time = s.loop ? std::fmod(stateTime_, len) : std::min(stateTime_, len);
    pose_.normalizedTime = pose_.time / len;
    if (!s.loop && stateTime_ >= len) pose_.normalizedTime = 1;
  }
  pose_.blend = blendDuration_ > 0 ? std::min(1.f, blendElapsed_ / blendDuration_) : 1.f;
  if (pose_.blend >= 1) pose_.previousState.clear();

  GameObject& o = gameObject();
  // Events go out last, from copied names, because a handler may call Play or SetController and
  // replace the state used above. The rest are dropped once the object is being destroyed.
  for (const std::string& name : fired) {
    if (o.IsDestroying()) break;
    if (!o.SendMessage(name)) Debug::LogWarning("Animator event '" + name + "' on '" + o.name + "' has no receiver");
  }
}

// --- AnimationSystem -------------------------------------------------------------------------

AnimationSystem::AnimationSystem(World& world) : world_(world) {}

AnimationSystem::~AnimationSystem() {
  // Clears the back pointers so that components outliving the system do not call Remove on it.
  for (Animation* a : animations_) a->system_ = nullptr;
  for (Animator* a : animators_) a->system_ = nullptr;
}

void AnimationSystem::Add(Animation& a) {
  // A second entry would advance the same player twice per frame, so adding again has no effect.
  if (std::find(animations_.begin(), animations_.end(), &a) == animations_.end()) animations_.push_back(&a);
  a.system_ = this;
}
void AnimationSystem::Remove(Animation& a) {
  animations_.erase(std::remove(animations_.begin(), animations_.end(), &a), animations_.end());
  a.system_ = nullptr;
}
void AnimationSystem::Add(Animator& a) {
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
  a.system_ = this;
}
void AnimationSystem::Remove(Animator& a) {
  animators_.erase(std::remove(animators_.begin(), animators_.end(), &a), animators_.end());
  // LateFrame tests this pointer, so an animator disabled by an earlier handler is skipped even
  // though it is still in the copied list.
  a.system_ = nullptr;
}

void AnimationSystem::LateFrame(float dt) {
  // From copies: handlers of events may enable, disable or destroy any of them.
  std::vector<Ref<Animator>> rigs(animators_.begin(), animators_.end());
  for (auto& r : rigs)
    if (Animator* a = r.get(); a && a->system_ && !a->IsDestroying()) a->Advance(dt);
  // Copied only after the rigs have run, so a clip player enabled by a rig's event advances in
  // this same frame. An animator enabled during the rig pass waits for the next one.
  std::vector<Ref<Animation>> players(animations_.begin(), animations_.end());
  for (auto& r : players)
    if (Animation* a = r.get(); a && a->system_ && !a->IsDestroying()) a->Advance(dt);
}

}  // namespace engine
