// The clip player: named keyframed clips played forward or backward, with events fired as
// play passes their time, in both directions. Windows slide in and out with these.
#include <algorithm>
#include <cmath>

#include "engine/Animation.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace engine {

// --- Curves and clips --------------------------------------------------------------------------

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> k, CurveInterpolation i) : keys(k), interpolation(i) {
  // The stable sort keeps keys of equal time in the order they were written, which makes a jump
  // possible. With (0,0), (1,5), (1,9), (2,9) the value climbs towards 5 just before time 1 and is
  // 9 from time 1 on.
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(float time, float value) {
  // upper_bound puts the new key after others of the same time, the same order the constructor
  // keeps, so the sort that Evaluate searches by still holds.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  keys.insert(it, {time, value});
}

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The returns above leave t strictly between the first and last key, so hi is neither begin nor
  // end and hi - 1 is a real key. At a time shared by several keys, lo is the last of them.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
  auto lo = hi - 1;
  if (interpolation == CurveInterpolation::Constant) return lo->value;
  const float span = hi->time - lo->time;
  float u = span > 0 ? (t - lo->time) / span : 1.f;
  // Eases in and out: the slope is zero at both keys. A quarter of the way gives 0.0625 * 2.5 =
  // 0.156, and halfway stays 0.5.
  if (interpolation == CurveInterpolation::Smooth) u = u * u * (3 - 2 * u);
  return lo->value + (hi->value - lo->value) * u;
}

AnimationClip& AnimationClip::SetCurve(std::string path, ClipProperty property, AnimationCurve curve) {
  // Path and property together name a binding, so a second curve for the same pair replaces the
  // first instead of competing with it.
  for (ClipBinding& b : bindings)
    if (b.path == path && b.property == property) {
      b.curve = std::move(curve);
      return *this;
    }
  bindings.push_back({std::move(path), property, std::move(curve)});
  return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string functionName) {
  // Passed relies on events being sorted. Those at the same time keep the order they were added in
  // and fire in that order going forward, in reverse going backward.
  auto it = std::upper_bound(events.begin(), events.end(), time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events.insert(it, {time, std::move(functionName)});
  return *this;
}

// --- Playing ---------------------------------------------------------------------------------

namespace {

// Events of `events` (sorted by time) met when play goes from `from` to `to` inside one
// pass over [0, length]: the far end is included, the near end only on a fresh start.
void Passed(const std::vector<AnimationEvent>& events, float from, float to, bool includeFrom,
            std::vector<std::string>& out) {
  // Equal ends take this branch and can match only an event exactly at that time, and only with
  // includeFrom. With events at 0, 0.5 and 1, a fresh step 0 to 0.5 fires the first two; the next
  // step, 0.5 to 1, fires just the last.
  if (to >= from) {
    for (const AnimationEvent& e : events)
      if ((e.time > from || (includeFrom && e.time == from)) && e.time <= to) out.push_back(e.functionName);
  } else {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if ((it->time < from || (includeFrom && it->time == from)) && it->time >= to) out.push_back(it->functionName);
  }
}

// Advances `time` by `delta` within [0, length] as the wrap mode says, collecting the
// events passed. Returns false when a play that wraps once has reached its end.
bool Travel(const std::vector<AnimationEvent>& events, float length, WrapMode wrap, float& time, float delta,
            bool fresh, std::vector<std::string>& fired) {
  // Written as a negation so a NaN length lands here too. Without a length there is nothing to
  // travel: events at the current time fire on a fresh start only, and a Once play ends at once.
  if (!(length > 0)) {
    Passed(events, time, time, fresh, fired);
    time = 0;
    return wrap != WrapMode::Once;
  }
  const bool forward = delta >= 0;
  if (wrap != WrapMode::Loop) {
    // Clamping makes an overshoot land on the end exactly. With length 1, time 0.9 and delta 0.2
    // the target is 1, and events after 0.9 up to and including 1 fire.
    const float target = std::clamp(time + delta, 0.f, length);
    // A held end pose is not passed again.
    if (target != time || fresh) Passed(events, time, target, fresh, fired);
    time = target;
    if (wrap == WrapMode::Once && (forward ? time >= length : time <= 0)) return false;
    return true;
  }
  float left = std::fabs(delta);
  bool includeFrom = fresh;
  // Bounded: a frame longer than many cycles fires each cycle's events, up to a limit.
  for (int cycle = 0; cycle < 1000; ++cycle) {
    // Distance to the end being travelled to. With length 1, time 0.75 and delta 0.5, room is
    // 0.25: the first pass covers 0.75 to 1, time wraps to 0 and the remaining 0.25 is spent in
    // the second pass.
    const float room = forward ? length - time : time;
    if (left < room) {
      const float to = forward ? time + left : time - left;
      Passed(events, time, to, includeFrom, fired);
      time = to;
      break;
    }
    Passed(events, time, forward ? length : 0.f, includeFrom, fired);
    left -= room;
    // Wrapped: the other end is passed at the same moment.
    time = forward ? 0.f : length;
    // An event at the start of the new cycle has not been met yet, so the next pass must include
    // its near end.
    includeFrom = true;
    // Play landed exactly on the end and has already wrapped. The event waiting at the other end
    // fires now, because the next frame is not fresh and would leave it out.
    if (left <= 0) {
      Passed(events, time, time, true, fired);
      break;
    }
  }
  return true;
}

// Values one play sets, gathered per object so rotations are rebuilt once.
struct Pose {
  GameObject* target = nullptr;
  // Indexed by the ClipProperty value, which is also the bit number in mask. An entry means
  // something only when its bit is set; a property numbered 18 or above needs a larger array.
  float v[18] = {};
  unsigned mask = 0;
};

unsigned Bit(ClipProperty p) { return 1u << static_cast<unsigned>(p); }

void Write(Pose& p) {
  // Each group below reads the current value, replaces the channels the clip drives and writes the
  // whole back. A clip that drives only LocalPositionX therefore leaves y and z as other code set
  // them.
  GameObject& o = *p.target;
  Transform& t = o.transform();
  auto has = [&](ClipProperty q) { return (p.mask & Bit(q)) != 0; };
  auto val = [&](ClipProperty q) { return p.v[static_cast<int>(q)]; };
  using C = ClipProperty;
  if (p.mask & (Bit(C::LocalPositionX) | Bit(C::LocalPositionY) | Bit(C::LocalPositionZ))) {
    Vector3 v = t.localPosition();
    if (has(C::LocalPositionX)) v.x = val(C::LocalPositionX);
    if (has(C::LocalPositionY)) v.y = val(C::LocalPositionY);
    if (has(C::LocalPositionZ)) v.z = val(C::LocalPositionZ);
    t.SetLocalPosition(v);
  }
  if (p.mask & (Bit(C::LocalEulerX) | Bit(C::LocalEulerY) | Bit(C::LocalEulerZ))) {
    Vector3 e = t.localEulerAngles();
    if (has(C::LocalEulerX)) e.x = val(C::LocalEulerX);
    if (has(C::LocalEulerY)) e.y = val(C::LocalEulerY);
    if (has(C::LocalEulerZ)) e.z = val(C::LocalEulerZ);
    t.SetLocalEulerAngles(e);
  }
  if (p.mask & (Bit(C::LocalScaleX) | Bit(C::LocalScaleY) | Bit(C::LocalScaleZ))) {
    Vector3 s = t.localScale();
    if (has(C::LocalScaleX)) s.x = val(C::LocalScaleX);
    if (has(C::LocalScaleY)) s.y = val(C::LocalScaleY);
    if (has(C::LocalScaleZ)) s.z = val(C::LocalScaleZ);
    t.SetLocalScale(s);
  }
  if (p.mask & (Bit(C::AnchoredPositionX) | Bit(C::AnchoredPositionY) | Bit(C::SizeDeltaX) | Bit(C::SizeDeltaY))) {
    // An object without a RectTransform skips these channels silently.
    if (RectTransform* rt = o.GetComponent<RectTransform>()) {
      Vector2 a = rt->anchoredPosition(), s = rt->sizeDelta();
      if (has(C::AnchoredPositionX)) a.x = val(C::AnchoredPositionX);
      if (has(C::AnchoredPositionY)) a.y = val(C::AnchoredPositionY);
      if (has(C::SizeDeltaX)) s.x = val(C::SizeDeltaX);
      if (has(C::SizeDeltaY)) s.y = val(C::SizeDeltaY);
      rt->SetAnchoredPosition(a);
      rt->SetSizeDelta(s);
    }
  }
  if (p.mask & (Bit(C::ColorR) | Bit(C::ColorG) | Bit(C::ColorB) | Bit(C::ColorA))) {
    // Only the first component that is a ColorTarget takes the colour; later ones on the same
    // object are left alone.
    for (auto& comp : o.components())
      if (auto* ct = dynamic_cast<ColorTarget*>(comp.get())) {
        Color c = ct->GetTweenColor();
        if (has(C::ColorR)) c.r = val(C::ColorR);
        if (has(C::ColorG)) c.g = val(C::ColorG);
        if (has(C::ColorB)) c.b = val(C::ColorB);
        if (has(C::ColorA)) c.a = val(C::ColorA);
        ct->SetTweenColor(c);
        break;
      }
  }
  if (has(C::FieldOfView))
    if (Camera* cam = o.GetComponent<Camera>()) cam->SetFieldOfView(val(C::FieldOfView));
}

}  // namespace

Animation::~Animation() {
  // Add was given this object by reference, so it has to be taken out of the system before its
  // memory goes.
  if (system_) system_->Remove(*this);
}

void Animation::OnEnable() {
  gameObject().world().System<AnimationSystem>().Add(*this);
  // Disabling does not clear the playing flags. A clip interrupted by it carries on from its old
  // time here, unless Play picks another clip or turns the direction.
  if (playAutomatically) Play();
}

void Animation::OnDisable() {
  if (system_) system_->Remove(*this);
}

void Animation::OnDestroy() { OnDisable(); }

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  // Copied before the call because clip is moved from in the same argument list.
  std::string name = clip->name;
  AddClip(std::move(clip), std::move(name));
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  if (!clip) return;
  // A known name has its clip swapped in place: time, speed and playing are kept, while the wrap
  // mode comes from the new clip.
  if (AnimationState* s = State(name)) {
    s->clip = std::move(clip);
    s->wrapMode = s->clip->wrapMode;
    return;
  }
  AnimationState s;
  s.wrapMode = clip->wrapMode;
  s.clip = std::move(clip);
  s.name = std::move(name);
  states_.push_back(std::move(s));
}

void Animation::RemoveClip(std::string_view name) {
  states_.erase(std::remove_if(states_.begin(), states_.end(), [&](auto& s) { return s.name == name; }), states_.end());
}

AnimationState* Animation::State(std::string_view name) {
  for (AnimationState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

const AnimationState* Animation::State(std::string_view name) const {
  for (const AnimationState& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animation::Play(std::string_view name, float speed) {
  AnimationState* s = State(name);
  // An unknown name returns before the loop below, so whatever is playing goes on.
  if (!s) return false;
  for (AnimationState& o : states_)
    if (&o != s) o.playing = false;
  const bool forward = speed >= 0;
  // Asking again in the same direction changes only the speed. Turning round restarts from the
  // opposite end: at 0.5 of a 2 second clip, a speed of -1 jumps to 2.
  if (s->playing && (s->speed >= 0) == forward) {
    s->speed = speed;
    return true;
  }
  s->speed = speed;
  s->time = forward ? 0.f : s->length();
  s->playing = true;
  // Lets the next Advance fire events that sit exactly on the starting time.
  s->fresh = true;
  return true;
}

bool Animation::Play() {
  // A default name that matches no state returns false; the first state is tried only when clip is
  // empty.
  if (!clip.empty()) return Play(clip);
  return !states_.empty() && Play(states_.front().name);
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = State(name)) {
    // The start depends on direction, so a backward play rewinds to its length. Whether it is
    // playing does not change.
    s->time = s->speed >= 0 ? 0.f : s->length();
    s->fresh = true;
  }
}

void Animation::Stop() {
  for (AnimationState& s : states_) s.playing = false;
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = State(name)) s->playing = false;
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = State(name);
  return s && s->playing;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing; });
}

void Animation::Apply(const AnimationState& s) {
  if (!s.clip) return;
  std::vector<Pose> poses;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  const float t = std::clamp(s.time, 0.f, std::max(0.f, s.clip->length));
  for (const ClipBinding& b : s.clip->bindings) {
    Transform* tr = b.path.empty() ? &transform() : transform().Find(b.path);
    if (!tr) continue;  // a clip may outlive a part of the layout
    GameObject* target = &tr->gameObject();
    // Bindings that reach the same object share one Pose, even through different paths, so all its
    // channels are written together.
    auto it = std::find_if(poses.begin(), poses.end(), [&](const Pose& p) { return p.target == target; });
    if (it == poses.end()) {
      poses.push_back({});
      // push_back may have moved the poses, so the iterator is taken anew.
      it = poses.end() - 1;
      it->target = target;
    }
    it->v[static_cast<int>(b.property)] = b.curve.Evaluate(t);
    it->mask |= Bit(b.property);
  }
  for (Pose& p : poses) Write(p);
}

void Animation::Sample() {
  for (const AnimationState& s : states_)
    if (s.playing) Apply(s);
}

void Animation::Advance(float dt) {
  std::vector<std::string> fired;
  for (AnimationState& s : states_) {
    if (!s.playing || !s.clip) continue;
    const bool fresh = s.fresh;
    // Cleared before travelling, so one start counts as fresh for a single Advance.
    s.fresh = false;
    const bool goesOn = Travel(s.clip->events, s.clip->length, s.wrapMode, s.time, dt * s.speed, fresh, fired);
    // The pose is applied before playing is cleared, so the final frame of a Once clip is still
    // shown.
    Apply(s);
    if (!goesOn) s.playing = false;
  }
  // Handlers run last: they may play, stop, hide or destroy this very object.
  GameObject& o = gameObject();
  // The names are copies held in a local list, so a handler that adds or removes clips does not
  // disturb this loop.
  for (const std::string& name : fired) {
    if (o.IsDestroying()) break;
    if (!o.SendMessage(name))
      Debug::LogWarning("Animation event '" + name + "' on '" + o.name + "' has no receiver");
  }
}

}  // namespace engine
